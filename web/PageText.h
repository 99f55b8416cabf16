#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace Shutterhoard {

// Raised when a downloaded page file cannot be opened or read.
class PageLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Decodes page bytes: a UTF-16 LE, UTF-16 BE or UTF-8 byte-order mark picks that encoding and
// is skipped; without one the bytes are Windows-1252. A NUL character ends the text.
QString decodePageText(const QByteArray &bytes);

// Splits at CR, LF and CR LF; a break at the very end adds no empty line.
QStringList splitPageLines(const QString &text);

// Reads a page file into lines; throws PageLoadError when the file cannot be read.
QStringList loadPageFile(const QString &path);

} // namespace Shutterhoard
