#pragma once

#include "ListedPhoto.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

namespace Shutterhoard {

// One answer of the site's REST API, read as outside input: whatever its shape, it is either a
// success with bounded values, the site's own failure, or unreadable.
struct ApiAnswer
{
    enum class Stat {
        Ok,
        Fail,       // "stat": "fail", with the site's code and message
        Unreadable, // not JSON, or not in the shape of its method's answer
    };
    Stat stat = Stat::Unreadable;
    int code = 0;   // a failure's code
    QString reason; // a failure's message, or what made the answer unreadable

    // A listing's page.
    qint64 page = 0;
    qint64 pages = 0;
    qint64 perPage = 0; // 0 when the answer gives none in 1 to 500
    qint64 total = 0;
    QList<ListedPhoto> photos; // in the answer's order, each with its sizes, largest first

    QString nsid; // the member a lookup found
};

// The extras a listing asks for: every size's address and pixels, the original's format, the
// kind of media.
QString apiListingExtras();

// An answer of a listing method ({"photoset"|"photos": {"page", "pages", "total", "photo":
// [...]}}). A long answer asks goOn every few dozen milliseconds; when it says no, the answer is
// unreadable.
ApiAnswer readListingAnswer(QByteArrayView bytes, const std::function<bool()> &goOn = {});

// An answer of flickr.urls.lookupUser ({"user": {"id": "<NSID>"}}).
ApiAnswer readLookupAnswer(QByteArrayView bytes);

} // namespace Shutterhoard
