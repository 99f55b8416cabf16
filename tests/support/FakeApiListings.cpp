// The fake API's listings: a method's photos for its subject, a page at a time, a search's by
// its upload times; the lookups of subjects and a member's lists of albums and galleries.
#include "FakeApi.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

namespace {

// The text that, behind the method's name, selects a listing in listed(), so a listing must be
// stored under exactly this form. A method without a branch of its own is keyed by user_id alone,
// which is empty when the query has none.
QString baseSubjectOf(const QUrlQuery &query)
{
    const QString method = query.queryItemValue(u"method"_s);
    const QString user = query.queryItemValue(u"user_id"_s, QUrl::FullyDecoded);
    if (method == u"flickr.photosets.getPhotos")
        return query.queryItemValue(u"photoset_id"_s);
    // The space is added even when one side is empty: user "U" without tags gives "U " with a
    // trailing space, and tags "sea" without a user give " sea".
    if (method == u"flickr.photos.search")
        return user + u' ' + query.queryItemValue(u"tags"_s, QUrl::FullyDecoded);
    if (method == u"flickr.galleries.getPhotos")
        return query.queryItemValue(u"gallery_id"_s, QUrl::FullyDecoded);
    // The user is named only when given, so pool "G" is keyed "G" and one member's photos in it "G
    // user_id=U".
    if (method == u"flickr.groups.pools.getPhotos")
        return query.queryItemValue(u"group_id"_s, QUrl::FullyDecoded) +
               (user.isEmpty() ? QString() : u" user_id="_s + user);
    return user;
}

bool isSearch(const QUrlQuery &query)
{
    return query.queryItemValue(u"method"_s) == u"flickr.photos.search";
}

// The subject, and after it " name=value" for each of the search's and spans' parameters given;
// a search selects by its upload times instead.
QString subjectOf(const QUrlQuery &query)
{
    QString subject = baseSubjectOf(query);
    // Names are added in this list's order, not the query's, so license=4 and text=sea give "
    // text=sea license=4" whichever came first.
    for (const QString &name : {u"text"_s, u"license"_s, u"min_taken_date"_s, u"max_taken_date"_s,
                                u"min_upload_date"_s, u"max_upload_date"_s, u"date"_s}) {
        // With the upload bounds kept out of the key, one stored listing answers a search for
        // every span, and uploadedWithin() narrows it afterwards. For other methods the bounds
        // stay in the key.
        if (isSearch(query) && name.contains(u"upload"))
            continue;
        // Presence counts, not content: a parameter given with an empty value still adds " text="
        // and so selects another listing.
        if (query.hasQueryItem(name))
            subject += u' ' + name + u'=' + query.queryItemValue(name, QUrl::FullyDecoded);
    }
    return subject;
}

// The photos a search's span of upload times holds.
QList<SitePhoto> uploadedWithin(const QUrlQuery &query, const QList<SitePhoto> &photos)
{
    if (!isSearch(query))
        return photos;
    const QString first = query.queryItemValue(u"min_upload_date"_s);
    const QString last = query.queryItemValue(u"max_upload_date"_s);
    QList<SitePhoto> within;
    for (const SitePhoto &photo : photos) {
        // Both ends are inclusive, and a missing or empty bound leaves its side open. With 100 and
        // 200, uploads at 100 and 200 are kept and 201 is not; spans that share an end both hold a
        // photo uploaded at it.
        if ((first.isEmpty() || photo.uploaded >= first.toLongLong()) &&
            (last.isEmpty() || photo.uploaded <= last.toLongLong()))
            within.append(photo);
    }
    return within;
}

} // namespace

Route FakeApi::listed(const RecordedRequest &request, const QUrlQuery &query) const
{
    const QString subject = query.queryItemValue(u"method"_s) + u' ' + subjectOf(query);
    const auto found = m_listings.constFind(subject);
    // Only an absent key fails. A subject stored with an empty list goes on and gets an ordinary
    // answer without photos. Restricted photos alone do not make a subject known.
    if (found == m_listings.cend())
        return failure(1, u"Not found"_s);
    const QList<SitePhoto> photos = uploadedWithin(query, *found);
    const QList<SitePhoto> restricted = uploadedWithin(query, m_restricted.value(subject));
    // The total counts restricted photos even for a caller who is not signed in: with 3 open and 2
    // restricted photos it is 5, while only 3 can be listed. A positive m_searchTotal replaces the
    // count for searches.
    qint64 total = isSearch(query) && m_searchTotal > 0 ? m_searchTotal
                                                        : qint64(photos.size() + restricted.size());
    // Checked last, so for a search with a lower upload bound this total wins over both the count
    // and m_searchTotal.
    if (isSearch(query) && m_spanTotal && query.hasQueryItem(u"min_upload_date"_s))
        total = *m_spanTotal;
    // Restricted photos come after the open ones, so signing in does not shift the positions of
    // the open ones.
    return listing(query, isSignedIn(request, query) ? photos + restricted : photos, total);
}

// Cuts one page out of the photos. The total only feeds the reported figures, so when it exceeds
// the list, the later pages it promises come out empty.
Route FakeApi::listing(const QUrlQuery &query, const QList<SitePhoto> &photos, qint64 total) const
{
    // The cap applies before the bounds: 500 asked with a cap of 100 gives 100, and a missing or
    // unreadable per_page counts as 0 and becomes 1.
    const int perPage =
        qBound(1, qMin(query.queryItemValue(u"per_page"_s).toInt(), m_perPageCap), 500);
    const int page = qMax(1, query.queryItemValue(u"page"_s).toInt());
    // The limit is measured with the page size asked for, not the capped one. At 500 a page, page
    // 8 starts at 3500 and is answered; page 9 starts at 4000 and is refused.
    if (isSearch(query) &&
        qsizetype(page - 1) * query.queryItemValue(u"per_page"_s).toInt() >= 4000)
        return failure(20, u"Search limit exceeded"_s);
    // Rounds up: 101 photos at 50 a page give 150 / 50 = 3 pages, and a total of 0 gives 0.
    const qint64 pages = (total + perPage - 1) / perPage;
    QJsonArray listed;
    // Page 3 at 50 a page covers indexes 100 to 149, cut at the list's end. A page past the end
    // runs no step and still answers "ok" with an empty array.
    for (qsizetype i = qsizetype(page - 1) * perPage;
         i < qMin(photos.size(), qsizetype(page) * perPage); ++i)
        listed.append(apiPhotoEntry(m_photoHost, photos[i],
                                    query.queryItemValue(u"extras"_s).contains(u"date_taken"_s)));
    const bool album = query.queryItemValue(u"method"_s) == u"flickr.photosets.getPhotos";
    // Albums give their total as a text and their pages as a number; the others the other way.
    QJsonObject body{{u"page"_s, page},
                     {u"perpage"_s, perPage},
                     {u"photo"_s, listed},
                     {u"pages"_s, album ? QJsonValue(pages) : QJsonValue(QString::number(pages))},
                     {u"total"_s, album ? QJsonValue(QString::number(total)) : QJsonValue(total)}};
    if (album) {
        body.insert(u"id"_s, query.queryItemValue(u"photoset_id"_s));
        body.insert(u"per_page"_s, perPage);
        body.insert(u"owner"_s, QString::fromLatin1(Nsid));
    }
    return json({{album ? u"photoset"_s : u"photos"_s, body}, {u"stat"_s, u"ok"_s}});
}

Route FakeApi::lookup(const QUrlQuery &query, const QHash<QString, QString> &known,
                      const QString &member) const
{
    // The decoded address must equal a stored key exactly, so even a trailing slash makes a
    // difference. An unknown address yields an empty id, which is answered as not found.
    const QString id = known.value(query.queryItemValue(u"url"_s, QUrl::FullyDecoded));
    if (id.isEmpty())
        return failure(1, u"Not found"_s);
    return json(
        {{member, QJsonObject{{u"id"_s, id}, {u"name"_s, QJsonObject{}}}}, {u"stat"_s, u"ok"_s}});
}

Route FakeApi::albumList(const QUrlQuery &query) const
{
    const auto albums = m_albums.constFind(query.queryItemValue(u"user_id"_s, QUrl::FullyDecoded));
    // A user stored with no albums is still known, and gets an empty list with 0 pages.
    if (albums == m_albums.cend())
        return failure(2, u"Unknown user"_s);
    // The page size comes from the cap alone; the query's per_page is not read. With a cap of 2
    // and 5 albums, page 3 holds only index 4, and the page count is (5 + 1) / 2 = 3.
    const int perPage = qBound(1, m_perPageCap, 500);
    const int page = qMax(1, query.queryItemValue(u"page"_s).toInt());
    QJsonArray listed;
    for (qsizetype i = qsizetype(page - 1) * perPage;
         i < qMin(albums->size(), qsizetype(page) * perPage); ++i)
        listed.append(QJsonObject{{u"id"_s, albums->at(i).first},
                                  {u"title"_s, QJsonObject{{u"_content"_s, albums->at(i).second}}},
                                  {u"photos"_s, u"12"_s},
                                  {u"videos"_s, 0}});
    const int pages = int((albums->size() + perPage - 1) / perPage);
    return json({{u"photosets"_s, QJsonObject{{u"page"_s, page},
                                              {u"pages"_s, pages},
                                              {u"perpage"_s, perPage},
                                              {u"total"_s, int(albums->size())},
                                              {u"photoset"_s, listed}}},
                 {u"stat"_s, u"ok"_s}});
}

// Pages like albumList(), but the answer's shape differs: the page size is named "per_page" and
// the total is a text, where albums use "perpage" and a number.
Route FakeApi::galleryList(const QUrlQuery &query) const
{
    const auto galleries =
        m_galleryLists.constFind(query.queryItemValue(u"user_id"_s, QUrl::FullyDecoded));
    if (galleries == m_galleryLists.cend())
        return failure(2, u"Unknown user"_s);
    const int perPage = qBound(1, m_perPageCap, 500);
    const int page = qMax(1, query.queryItemValue(u"page"_s).toInt());
    QJsonArray listed;
    for (qsizetype i = qsizetype(page - 1) * perPage;
         i < qMin(galleries->size(), qsizetype(page) * perPage); ++i)
        listed.append(
            QJsonObject{{u"id"_s, galleries->at(i).first},
                        {u"title"_s, QJsonObject{{u"_content"_s, galleries->at(i).second}}},
                        {u"count_photos"_s, 12}});
    const int pages = int((galleries->size() + perPage - 1) / perPage);
    return json({{u"galleries"_s, QJsonObject{{u"page"_s, page},
                                              {u"pages"_s, pages},
                                              {u"per_page"_s, perPage},
                                              {u"total"_s, QString::number(galleries->size())},
                                              {u"gallery"_s, listed}}},
                 {u"stat"_s, u"ok"_s}});
}

} // namespace Shutterhoard::Testing
