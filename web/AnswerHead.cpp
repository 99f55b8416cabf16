/*
 * Reads an answer's header lines one at a time into an AnswerHead, with small parsers for the
 * values a transfer depends on. Values that cannot be read become empty optionals instead of
 * errors. The head gathers state from line to line, so each answer needs a fresh one.
 */
#include "AnswerHead.h"

#include <QString>

#include <algorithm>

namespace Shutterhoard {

void readHeadLine(AnswerHead &head, const QByteArray &line, const QDateTime &now)
{
    if (const auto encoding = headerValue(line, "Content-Encoding")) {
        // "identity" means the body is sent as it is, so its length still holds.
        head.encoded = encoding->compare("identity", Qt::CaseInsensitive) != 0;
    } else if (const auto retryAfter = headerValue(line, "Retry-After")) {
        head.retryAfterSeconds = retryAfterSeconds(*retryAfter, now);
    } else if (const auto modified = headerValue(line, "Last-Modified")) {
        head.lastModifiedYear = writtenYear(*modified);
    } else if (const auto type = headerValue(line, "Content-Type")) {
        head.charset = charsetOf(*type);
        head.textual = namesTextDocument(*type);
    } else if (const auto value = headerValue(line, "Content-Length")) {
        const std::optional<qint64> length = contentLength(*value);
        // The flag stays set once raised. Two lines of 500 are accepted, 500 and then 600 are not,
        // and a good line after an unreadable one does not clear it.
        head.lengthBroken |= !length || (head.length && *head.length != *length);
        head.length = length;
    }
}

QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        // "charset=" is 8 bytes long; with nothing after it the parameter is passed over.
        if (trimmed.size() > 8 && trimmed.first(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArray value = trimmed.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value.left(40);
        }
    }
    return QByteArray();
}

bool namesTextDocument(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type.startsWith("text/") || type.contains("html");
}

std::optional<QByteArray> headerValue(const QByteArray &line, QByteArrayView name)
{
    // The size is checked before the colon is looked up at the name's end. The colon's place also
    // keeps a longer name that starts alike from matching.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        QByteArrayView(line).first(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return line.mid(name.size() + 1).trimmed();
}

std::optional<qint64> retryAfterSeconds(const QByteArray &value, const QDateTime &now)
{
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    // A negative number gives nothing, while a date already passed gives 0 below.
    if (number)
        return seconds >= 0 ? std::optional<qint64>(seconds) : std::nullopt;
    QString date = QString::fromLatin1(value);
    if (date.endsWith(u" GMT"))
        date.replace(date.size() - 3, 3, QStringLiteral("+0000")); // HTTP's form of the zone
    const QDateTime when = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    return qMax<qint64>(0, now.secsTo(when));
}

std::optional<int> writtenYear(const QByteArray &date)
{
    for (const QByteArray &part : date.split(' ')) {
        // "Sun, 01 Jan 0001 00:00:00 GMT" gives 1: the day is too short and the time has colons.
        // More than six digits become 999999, so toInt() cannot overflow.
        const QByteArray digits = part.trimmed();
        if (digits.size() >= 4 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return digits.size() > 6 ? 999999 : digits.toInt();
    }
    return std::nullopt;
}

std::optional<qint64> contentLength(const QByteArray &value)
{
    bool number = false;
    const qint64 length = value.toLongLong(&number);
    // toLongLong() alone would accept a sign, as in "+5"; its own flag is still needed for digits
    // too large for a qint64.
    const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    return number && digits ? std::optional<qint64>(length) : std::nullopt;
}

bool isSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

bool isFollowedRedirect(long status)
{
    // 300 and 304 are left out and so are not followed.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace Shutterhoard
