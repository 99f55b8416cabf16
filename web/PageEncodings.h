#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

namespace Shutterhoard {

// The encodings a page may come in: a byte-order mark names UTF-8 or UTF-16; without one the
// bytes are Windows-1252.
enum class Encoding { Windows1252, Utf8, Utf16LE, Utf16BE };

// The encoding a byte-order mark at the start names, and the mark's length.
std::pair<Encoding, qsizetype> encodingOf(QByteArrayView start);

// The byte encoding a charset's name stands for (UTF-8, or Windows-1252 for the names the web
// reads as it); nothing for others.
std::optional<Encoding> byteEncodingNamed(QByteArrayView name);

// The charset a page declares in a <meta charset> or http-equiv Content-Type tag of its first
// bytes; empty when none.
QByteArray metaCharset(QByteArrayView start);

// The text of bytes in the encoding; an odd last byte of UTF-16 is no character, and a mark
// after the first one is a character (U+FEFF).
QString decodeBytes(Encoding encoding, QByteArrayView bytes);

} // namespace Shutterhoard
