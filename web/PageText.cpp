#include "PageText.h"

#include <QFile>

#include <array>

namespace Shutterhoard {

namespace {

// 0x80 to 0x9F of Windows-1252; the five bytes it leaves undefined keep their own code point.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeWindows1252(const char *data, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out[i] = byte >= 0x80 && byte <= 0x9F ? Windows1252High[byte - 0x80] : char16_t(byte);
    }
    return text;
}

QString decodeUtf16(const char *data, qsizetype size, bool bigEndian)
{
    const qsizetype count = size / 2; // an odd last byte is no character
    QString text(count, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned first = bytes[2 * i];
        const unsigned second = bytes[2 * i + 1];
        out[i] = char16_t(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

bool startsWith(const QByteArray &bytes, const char *mark)
{
    return bytes.startsWith(QByteArrayView(mark));
}

} // namespace

QString decodePageText(const QByteArray &bytes)
{
    QString text;
    if (startsWith(bytes, "\xFF\xFE"))
        text = decodeUtf16(bytes.constData() + 2, bytes.size() - 2, false);
    else if (startsWith(bytes, "\xFE\xFF"))
        text = decodeUtf16(bytes.constData() + 2, bytes.size() - 2, true);
    else if (startsWith(bytes, "\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    else
        text = decodeWindows1252(bytes.constData(), bytes.size());
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

QStringList splitPageLines(const QString &text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.append(text.mid(start, end - start));
        // One CR and then one LF end a line, so LF CR and CR CR leave an empty line.
        if (end < size && text[end] == u'\r')
            ++end;
        if (end < size && text[end] == u'\n')
            ++end;
        start = end;
    }
    return lines;
}

QStringList loadPageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PageLoadError("Cannot open file \"" + path.toStdString() + "\". " +
                            file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PageLoadError("Cannot read file \"" + path.toStdString() + "\". " +
                            file.errorString().toStdString());
    return splitPageLines(decodePageText(bytes));
}

} // namespace Shutterhoard
