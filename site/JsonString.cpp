#include "JsonString.h"

#include <cstring>

namespace Shutterhoard {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr char32_t NoCode = 0xFFFFFFFF;

// The code of four hexadecimal digits; NoCode when they are not.
char32_t hexCode(const char *digits, qsizetype available)
{
    if (available < 4)
        return NoCode;
    char32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(digits[i]);
        if (digit < 0)
            return NoCode;
        code = code * 16 + char32_t(digit);
    }
    return code;
}

// At most as many bytes as the escape that stood for the code (six, or twelve for a pair).
char *writeUtf8(char *out, char32_t code)
{
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

// The character a one-letter escape stands for; 0 for a letter that is no escape.
char shortEscape(char letter)
{
    switch (letter) {
    case '"':
    case '\\':
    case '/':
        return letter;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

// Decodes the \uXXXX escape whose hex digits start at json[at] (and the low surrogate's
// escape after it), moving at past what it read; false for digits that are no code.
bool decodeUnicodeEscape(const char *json, qsizetype end, qsizetype &at, char *&out)
{
    const char32_t code = hexCode(json + at, end - at);
    if (code == NoCode)
        return false;
    at += 4;
    char32_t written = code;
    if (code >= 0xD800 && code <= 0xDBFF && end - at >= 6 && json[at] == '\\' &&
        json[at + 1] == 'u') {
        const char32_t low = hexCode(json + at + 2, end - at - 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            written = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            at += 6;
        }
    }
    // A lone surrogate cannot be written in UTF-8: it becomes U+FFFD, as Qt's reader has it.
    if (written >= 0xD800 && written <= 0xDFFF)
        written = 0xFFFD;
    out = writeUtf8(out, written);
    return true;
}

} // namespace

bool decodeJsonEscapes(QByteArrayView content, QByteArray &buffer, QByteArrayView &text)
{
    // Decoded text is never longer than its escaped form.
    const char *const json = content.data();
    const qsizetype end = content.size();
    buffer.resize(end);
    char *out = buffer.data();
    for (qsizetype at = 0; at < end;) {
        if (json[at] != '\\') {
            const char *run = json + at;
            const auto *stop =
                static_cast<const char *>(std::memchr(run, '\\', std::size_t(end - at)));
            const qsizetype length = stop ? stop - run : end - at;
            std::memcpy(out, run, std::size_t(length));
            out += length;
            at += length;
            continue;
        }
        if (at + 1 == end)
            return false; // a backslash that escapes the closing quote
        const char letter = json[at + 1];
        at += 2;
        if (letter == 'u') {
            if (!decodeUnicodeEscape(json, end, at, out))
                return false;
        } else if (const char decoded = shortEscape(letter)) {
            *out++ = decoded;
        } else {
            return false;
        }
    }
    text = QByteArrayView(buffer.constData(), out - buffer.constData());
    return true;
}

} // namespace Shutterhoard
