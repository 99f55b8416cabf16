#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <optional>

namespace Shutterhoard {

// What the head of one answer said, line by line.
struct AnswerHead
{
    bool encoded = false; // a content encoding: its length is not the body's
    std::optional<qint64> length;
    bool lengthBroken = false; // unreadable, or two lengths that differ
    std::optional<qint64> retryAfterSeconds;
    // The year of Last-Modified as written: libcurl reads "0001" as 2001.
    std::optional<int> lastModifiedYear;
    QByteArray charset;   // Content-Type's, as written
    bool textual = false; // Content-Type names a text or an HTML document
};

// Takes the head line (without its break) into the head; other headers change nothing.
void readHeadLine(AnswerHead &head, const QByteArray &line,
                  const QDateTime &now = QDateTime::currentDateTimeUtc());

// The value of a header line "Name: value", or nothing when the line is another header.
std::optional<QByteArray> headerValue(const QByteArray &line, QByteArrayView name);

// Retry-After as a number of seconds or as an HTTP date (a date passed is 0 seconds).
std::optional<qint64> retryAfterSeconds(const QByteArray &value, const QDateTime &now);

// The year a date is written with: its first part of four or more digits; nothing without one.
std::optional<int> writtenYear(const QByteArray &date);

// The charset parameter of a Content-Type ("text/html; charset=utf-8"), unquoted; empty when
// it names none.
QByteArray charsetOf(const QByteArray &contentType);

// Whether a Content-Type names a text or an HTML document ("text/html", "text/plain",
// "application/xhtml+xml").
bool namesTextDocument(const QByteArray &contentType);

// Content-Length: digits only.
std::optional<qint64> contentLength(const QByteArray &value);

bool isSuccessStatus(long status);

// The answers that name another address for the same resource.
bool isFollowedRedirect(long status);

} // namespace Shutterhoard
