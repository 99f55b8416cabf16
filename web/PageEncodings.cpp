#include "PageEncodings.h"

#include <QStringDecoder>

#include <array>
#include <cctype>
#include <cstring>

namespace Shutterhoard {

namespace {

// 0x80 to 0x9F of Windows-1252; the five bytes it leaves undefined keep their own code point.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isAscii(const unsigned char *eight)
{
    quint64 word = 0;
    std::memcpy(&word, eight, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// Above 0x9F Windows-1252 is Latin-1, whose fast decoder takes the text; the few bytes of
// 0x80 to 0x9F are put right after it.
QString decodeWindows1252(const char *data, qsizetype size)
{
    QString text = QString::fromLatin1(data, size);
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    char16_t *out = nullptr;
    for (qsizetype i = 0; i < size; ++i) {
        // Eight ASCII bytes at a time: most of a page is ASCII.
        while (size - i >= 8 && isAscii(bytes + i))
            i += 8;
        if (i < size && bytes[i] >= 0x80 && bytes[i] <= 0x9F) {
            if (!out)
                out = reinterpret_cast<char16_t *>(text.data());
            out[i] = Windows1252High[bytes[i] - 0x80];
        }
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

} // namespace

std::pair<Encoding, qsizetype> encodingOf(QByteArrayView start)
{
    if (start.startsWith("\xFF\xFE"))
        return {Encoding::Utf16LE, 2};
    if (start.startsWith("\xFE\xFF"))
        return {Encoding::Utf16BE, 2};
    if (start.startsWith("\xEF\xBB\xBF"))
        return {Encoding::Utf8, 3};
    return {Encoding::Windows1252, 0};
}

QString decodeBytes(Encoding encoding, QByteArrayView bytes)
{
    switch (encoding) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        return decodeUtf16(bytes.data(), bytes.size(), encoding == Encoding::Utf16BE);
    case Encoding::Utf8: {
        // A mark after the first one is a character (U+FEFF), wherever the bytes start.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(bytes);
    }
    case Encoding::Windows1252:
        break;
    }
    return decodeWindows1252(bytes.data(), bytes.size());
}

std::optional<Encoding> byteEncodingNamed(QByteArrayView name)
{
    const QByteArray folded = name.toByteArray().trimmed().toLower();
    if (folded == "utf-8" || folded == "utf8")
        return Encoding::Utf8;
    // The web reads these as Windows-1252.
    for (const char *western : {"windows-1252", "cp1252", "iso-8859-1", "iso8859-1", "latin1", "l1",
                                "us-ascii", "ascii"}) {
        if (folded == western)
            return Encoding::Windows1252;
    }
    return std::nullopt;
}

QByteArray metaCharset(QByteArrayView start)
{
    const QByteArray head =
        start.first(qMin<qsizetype>(start.size(), 1024)).toByteArray().toLower();
    for (qsizetype tag = head.indexOf("<meta"); tag >= 0; tag = head.indexOf("<meta", tag + 5)) {
        const qsizetype end = head.indexOf('>', tag);
        const QByteArray meta = head.mid(tag, end < 0 ? -1 : end - tag);
        const qsizetype at = meta.indexOf("charset=");
        if (at < 0)
            continue;
        qsizetype from = at + 8;
        while (from < meta.size() && (meta[from] == '"' || meta[from] == '\'' || meta[from] == ' '))
            ++from;
        qsizetype to = from;
        while (to < meta.size() && (std::isalnum(static_cast<unsigned char>(meta[to])) ||
                                    meta[to] == '-' || meta[to] == '_'))
            ++to;
        if (to > from)
            return meta.mid(from, to - from);
    }
    return QByteArray();
}

} // namespace Shutterhoard
