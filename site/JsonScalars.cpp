/*
 * Reads the scalars of the cursor: strings, numbers and the words true, false and null. The
 * scanners readString(), scanNumber() and scanWord() move the position and report a mismatch by
 * returning false; the public readers above them turn that into fail(). Strings stay views for as
 * long as possible and become QString at the last step.
 */
#include "JsonCursor.h"

#include "JsonString.h"

#include <QString>

#include <array>
#include <charconv>
#include <cmath>

namespace Shutterhoard {

namespace {

// What ends a run of plain characters in a string: its quote, an escape or a control character.
constexpr std::array<bool, 256> StringStops = [] {
    // Bytes from 0x80 up are not stops, so UTF-8 sequences run through as plain characters.
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[std::size_t(c)] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whole numbers of up to 15 digits, most of what listings hold, are exact as doubles: read
// without the general parse, to the same value.
bool readDigits(const char *first, const char *last, double &number)
{
    // The largest such number, 999999999999999, lies below 2^53, up to which a double holds whole
    // numbers exactly. A sign, point or exponent makes this return false, and the caller parses in
    // full.
    if (first == last || last - first > 15)
        return false;
    qint64 value = 0;
    for (const char *at = first; at != last; ++at) {
        if (!isDigit(*at))
            return false;
        value = value * 10 + (*at - '0');
    }
    number = double(value);
    return true;
}

} // namespace

// The string's text: a view of the JSON text itself when it holds no escape, else decoded into
// the buffer.
bool JsonCursor::readString(QByteArrayView &text, QByteArray &buffer)
{
    // Expects blanks to be skipped already. The view it gives points into the JSON text or into
    // the buffer, so it lasts no longer than that text or the buffer's next use.
    if (m_at == m_text.size() || m_text[m_at] != '"')
        return false;
    const char *const json = m_text.data();
    const qsizetype begin = ++m_at;
    bool escaped = false;
    for (;; ++m_at) {
        while (m_at < m_text.size() && !StringStops[static_cast<unsigned char>(json[m_at])])
            ++m_at;
        if (m_at == m_text.size() || static_cast<unsigned char>(json[m_at]) < 0x20)
            return false;
        if (json[m_at] == '"')
            break;
        if (json[m_at] == '\\') {
            escaped = true;
            // Steps onto the escaped character, and the loop's own step then passes it, so an
            // escaped quote does not end the string. In "a\"b" the backslash is at 2, the scan
            // resumes at 4 and the string ends at 5. Whether the escape is a valid one is left to
            // decodeJsonEscapes().
            if (++m_at == m_text.size())
                return false;
        }
    }
    const qsizetype end = m_at++;
    if (!escaped) {
        text = m_text.sliced(begin, end - begin);
        return true;
    }
    return decodeJsonEscapes(m_text.sliced(begin, end - begin), buffer, text);
}

bool JsonCursor::scanNumber(double &number)
{
    // The JSON grammar is checked before converting, because from_chars is more lenient and would
    // take "1." or "01".
    const qsizetype begin = m_at;
    const auto digits = [this] {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && isDigit(m_text[m_at]))
            ++m_at;
        return m_at > from;
    };
    if (m_at < m_text.size() && m_text[m_at] == '-')
        ++m_at;
    // Nothing may follow a leading zero but a point or an exponent. For 012 the scan stops after
    // the 0, and the remaining "12" fails as a missing separator.
    if (m_at < m_text.size() && m_text[m_at] == '0')
        ++m_at;
    else if (!digits())
        return false;
    if (m_at < m_text.size() && m_text[m_at] == '.') {
        ++m_at;
        if (!digits())
            return false;
    }
    if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
        ++m_at;
        if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
            ++m_at;
        if (!digits())
            return false;
    }
    const char *first = m_text.data() + begin;
    if (readDigits(first, m_text.data() + m_at, number))
        return true;
    const std::from_chars_result result = std::from_chars(first, m_text.data() + m_at, number);
    // A number such as 1e400 is well formed but fits no double; it becomes infinite here and is
    // refused below.
    if (result.ec == std::errc::result_out_of_range)
        number = first[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    else if (result.ec != std::errc())
        return false;
    return std::isfinite(number);
}

bool JsonCursor::scanWord(QByteArrayView word)
{
    // Only the word's own letters are compared: in "trueish" the rest stays unread and fails at
    // the next separator or in endsWell().
    if (m_text.sliced(m_at).startsWith(word)) {
        m_at += word.size();
        return true;
    }
    return false;
}

QJsonValue JsonCursor::readValue()
{
    skipBlanks();
    // Undefined stands both for a fault and for a skipped container; failed() tells them apart.
    if (m_failed || m_at == m_text.size()) {
        fail();
        return QJsonValue(QJsonValue::Undefined);
    }
    switch (m_text[m_at]) {
    case '{':
    case '[':
        skipValue();
        return QJsonValue(QJsonValue::Undefined);
    case '"': {
        QByteArrayView text;
        // The breaks in this switch lead to the fail() after it, so a scanner that stopped halfway
        // leaves no half-read position behind.
        if (!readString(text, m_scratch))
            break;
        return QJsonValue(QString::fromUtf8(text));
    }
    case 't':
        if (scanWord("true"))
            return QJsonValue(true);
        break;
    case 'f':
        if (scanWord("false"))
            return QJsonValue(false);
        break;
    case 'n':
        if (scanWord("null"))
            return QJsonValue(QJsonValue::Null);
        break;
    default: {
        double number = 0;
        if (scanNumber(number))
            return QJsonValue(number);
    }
    }
    fail();
    return QJsonValue(QJsonValue::Undefined);
}

QString JsonCursor::readText()
{
    skipBlanks();
    // Another kind of value is skipped without a fault, so an empty answer may mean an empty
    // string or, say, a number.
    if (m_failed || m_at == m_text.size() || m_text[m_at] != '"') {
        skipValue();
        return QString();
    }
    QByteArrayView text;
    if (!readString(text, m_scratch)) {
        fail();
        return QString();
    }
    return QString::fromUtf8(text);
}

std::optional<double> JsonCursor::readNumber()
{
    skipBlanks();
    if (m_failed || m_at == m_text.size())
        return std::nullopt;
    double number = 0;
    if (m_text[m_at] != '"') {
        // A bad bare number breaks the JSON itself and fails the cursor. A string that holds no
        // number is still valid JSON, so it gives nullopt and reading goes on.
        if (m_text[m_at] == '-' || isDigit(m_text[m_at])) {
            if (scanNumber(number))
                return number;
            fail();
            return std::nullopt;
        }
        skipValue();
        return std::nullopt;
    }
    QByteArrayView text;
    if (!readString(text, m_scratch)) {
        fail();
        return std::nullopt;
    }
    // A number in a string is read as listings write it: plain ASCII, nothing around it.
    if (readDigits(text.data(), text.data() + text.size(), number))
        return number;
    const std::from_chars_result read =
        std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first character it cannot use, so the end is compared as well: "12"
    // gives 12, while "12 " and "12px" give nothing.
    if (text.isEmpty() || read.ec != std::errc() || read.ptr != text.data() + text.size() ||
        !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace Shutterhoard
