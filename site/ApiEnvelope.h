#pragma once

#include "ApiAnswer.h"
#include "GoOnAsker.h"
#include "JsonCursor.h"

#include <QByteArrayView>
#include <QJsonValue>

#include <functional>
#include <optional>

namespace Shutterhoard {

// What every answer of the API holds around its method's own member: the stat, a failure's code
// and message. readWrapped reads the member named wrapper when it is an object; the answer's
// stat is Ok only when the whole text is one JSON object of stat "ok".
ApiAnswer readEnvelope(QByteArrayView bytes, QByteArrayView wrapper,
                       const std::function<void(JsonCursor &)> &readWrapped, GoOnAsker &asker);

ApiAnswer unreadable(ApiAnswer answer, const QString &reason);

struct Paging;

// The member of an answer that holds what its method answers, as readWrappedAnswer reads it.
struct WrappedMember
{
    QByteArrayView name;
    // Reads the member (an object), afresh each time it comes; false when it does not hold what
    // the method answers.
    std::function<bool(JsonCursor &)> read;
    QString missing;                // the reason of an answer without it
    const Paging *paging = nullptr; // a list's paging, read beside it: an answer needs it whole
};

// An answer of stat "ok" whose member is there (with its paging, when it is a page of a list);
// unreadable otherwise. asker: the one the member's reading asks, if any.
ApiAnswer readWrappedAnswer(QByteArrayView bytes, const WrappedMember &member,
                            GoOnAsker *asker = nullptr);

// The text of a member that the site writes as {"_content": "..."}, or as a plain string.
QString contentText(JsonCursor &json);
// A gallery's long id, "<owner part>-<id>": letters, digits, "@" and "-" only.
bool isGalleryId(const QString &text);
// An album of a list: {"id": digits, "title"}; nothing when its id is no number.
std::optional<ListedAlbum> readAlbum(JsonCursor &json);

// A count of an answer: a whole, bounded number, or nothing.
std::optional<qint64> countOf(const QJsonValue &value);

// The paging of a list ("page", "pages", "perpage", "total"), as a listing answers it.
struct Paging
{
    QJsonValue page;
    QJsonValue pages;
    QJsonValue perPage;
    QJsonValue total;

    // Takes the key's value when it is one of the paging's; false otherwise.
    bool take(QByteArrayView key, JsonCursor &json);
    // Puts the paging into the answer; false when page, pages or total is missing.
    bool into(ApiAnswer &answer) const;
};

} // namespace Shutterhoard
