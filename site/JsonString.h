#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace Shutterhoard {

// Decodes the escapes of a JSON string's content (the bytes between its quotes) into the buffer,
// as UTF-8; text then views the decoded bytes. False when an escape is not one of JSON's.
bool decodeJsonEscapes(QByteArrayView content, QByteArray &buffer, QByteArrayView &text);

} // namespace Shutterhoard
