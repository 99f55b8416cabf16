#include "FakeApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

namespace {

Route json(const QJsonObject &object)
{
    Route route;
    route.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    route.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return route;
}

QString baseSubjectOf(const QUrlQuery &query)
{
    const QString method = query.queryItemValue(u"method"_s);
    const QString user = query.queryItemValue(u"user_id"_s, QUrl::FullyDecoded);
    if (method == u"flickr.photosets.getPhotos")
        return query.queryItemValue(u"photoset_id"_s);
    if (method == u"flickr.photos.search")
        return user + u' ' + query.queryItemValue(u"tags"_s, QUrl::FullyDecoded);
    if (method == u"flickr.galleries.getPhotos")
        return query.queryItemValue(u"gallery_id"_s, QUrl::FullyDecoded);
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
    for (const QString &name : {u"text"_s, u"license"_s, u"min_taken_date"_s, u"max_taken_date"_s,
                                u"min_upload_date"_s, u"max_upload_date"_s, u"date"_s}) {
        if (isSearch(query) && name.contains(u"upload"))
            continue;
        if (query.hasQueryItem(name))
            subject += u' ' + name + u'=' + query.queryItemValue(name, QUrl::FullyDecoded);
    }
    return subject;
}

// getInfo's word on the kind of media and, for a video, whether the site has finished it.
QJsonObject withMedia(QJsonObject photo, const SitePhoto &listed)
{
    photo.insert(u"media"_s, listed.media);
    if (listed.media == u"video")
        photo.insert(u"video"_s, QJsonObject{{u"ready"_s, listed.ready ? 1 : 0},
                                             {u"failed"_s, 0},
                                             {u"pending"_s, listed.ready ? 0 : 1},
                                             {u"duration"_s, u"38"_s},
                                             {u"width"_s, u"1920"_s},
                                             {u"height"_s, u"1080"_s}});
    return photo;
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
        if ((first.isEmpty() || photo.uploaded >= first.toLongLong()) &&
            (last.isEmpty() || photo.uploaded <= last.toLongLong()))
            within.append(photo);
    }
    return within;
}

} // namespace

FakeApi::FakeApi(TestHttpServer &server, QString photoHost, QString key)
    : m_photoHost(std::move(photoHost))
    , m_key(std::move(key))
{
    server.setHandler(Path, [this](const RecordedRequest &request) { return answer(request); });
}

void FakeApi::setListing(const QString &method, const QString &subject,
                         const QList<SitePhoto> &photos)
{
    m_listings.insert(method + u' ' + subject, photos);
}

void FakeApi::setMember(const QString &memberPage, const QString &nsid)
{
    m_members.insert(memberPage, nsid);
}

void FakeApi::setGroup(const QString &groupPage, const QString &nsid)
{
    m_groups.insert(groupPage, nsid);
}

void FakeApi::setGallery(const QString &galleryPage, const QString &id)
{
    m_galleries.insert(galleryPage, id);
}

void FakeApi::setAlbums(const QString &nsid, const QList<std::pair<QString, QString>> &albums)
{
    m_albums.insert(nsid, albums);
}

void FakeApi::setGalleries(const QString &nsid, const QList<std::pair<QString, QString>> &galleries)
{
    m_galleryLists.insert(nsid, galleries);
}

void FakeApi::setCollections(const QString &nsid, const QJsonArray &tree)
{
    m_collections.insert(nsid, tree);
}

void FakeApi::setSizes(const SitePhoto &photo)
{
    m_sizes.insert(photo.id, photo);
}

void FakeApi::setVideo(const SitePhoto &video)
{
    m_videos.insert(video.id, video);
}

void FakeApi::failNext(const Route &answer, int times)
{
    for (int i = 0; i < times; ++i)
        m_failures.append(answer);
}

QStringList FakeApi::methods() const
{
    QStringList methods;
    for (const QUrlQuery &call : m_calls)
        methods.append(call.queryItemValue(u"method"_s));
    return methods;
}

Route FakeApi::failure(int code, const QString &message)
{
    return json({{u"stat"_s, u"fail"_s}, {u"code"_s, code}, {u"message"_s, message}});
}

Route FakeApi::answer(const RecordedRequest &request)
{
    const QUrlQuery query(QUrl::fromEncoded(request.path).query(QUrl::FullyEncoded));
    m_calls.append(query);
    m_callTimes.append(request.atMs);
    if (!m_failures.isEmpty())
        return m_failures.takeFirst();
    if (query.queryItemValue(u"api_key"_s) != m_key) {
        if (m_onKeyRefused)
            m_onKeyRefused();
        return failure(100, u"Invalid API Key (Key has expired)"_s);
    }
    Route route;
    const QString method = query.queryItemValue(u"method"_s);
    if (method == u"flickr.urls.lookupUser") {
        route = lookup(query, m_members, u"user"_s);
    } else if (method == u"flickr.urls.lookupGroup") {
        route = lookup(query, m_groups, u"group"_s);
    } else if (method == u"flickr.urls.lookupGallery") {
        route = lookup(query, m_galleries, u"gallery"_s);
    } else if (method == u"flickr.photosets.getList") {
        route = albumList(query);
    } else if (method == u"flickr.galleries.getList") {
        route = galleryList(query);
    } else if (method == u"flickr.collections.getTree") {
        route = collectionTree(query);
    } else if (method == u"flickr.photos.getSizes") {
        route = sizes(query);
    } else if (method == u"flickr.photos.getInfo") {
        route = info(query);
    } else if (method == u"flickr.video.getStreamInfo") {
        route = streams(query);
    } else {
        route = listed(request, query);
    }
    // Without nojsoncallback the site wraps its answer in a call of its callback.
    if (query.queryItemValue(u"nojsoncallback"_s) != u"1" ||
        query.queryItemValue(u"format"_s) != u"json")
        route.body = "jsonFlickrApi(" + route.body + ")";
    return route;
}

// The photo's details as flickr.photos.getInfo nests them.
Route FakeApi::info(const QUrlQuery &query) const
{
    using namespace PhotoFixtureDetails;
    const QString id = query.queryItemValue(u"photo_id"_s);
    if (!m_sizes.contains(id))
        return failure(1, u"Photo not found"_s);
    QJsonArray tags;
    for (const QString &tag : Tags)
        tags.append(QJsonObject{{u"raw"_s, tag}, {u"_content"_s, tag.toLower()}});
    const QJsonObject photo{{u"id"_s, id},
                            {u"secret"_s, m_sizes.value(id).secret},
                            {u"license"_s, Licence},
                            {u"title"_s, QJsonObject{{u"_content"_s, u"A photo \u00E9t\u00E9"_s}}},
                            {u"description"_s, QJsonObject{{u"_content"_s, Description}}},
                            {u"owner"_s, QJsonObject{{u"nsid"_s, QString::fromLatin1(Nsid)},
                                                     {u"username"_s, Owner},
                                                     {u"realname"_s, u"Some Real One"_s},
                                                     {u"path_alias"_s, PathAlias}}},
                            {u"dates"_s, QJsonObject{{u"posted"_s, QString::number(Uploaded)},
                                                     {u"taken"_s, Taken},
                                                     {u"takengranularity"_s, u"0"_s},
                                                     {u"takenunknown"_s, 0}}},
                            {u"tags"_s, QJsonObject{{u"tag"_s, tags}}},
                            {u"location"_s, QJsonObject{{u"latitude"_s, QString::number(Latitude)},
                                                        {u"longitude"_s, Longitude}}}};
    return json({{u"photo"_s, withMedia(photo, m_sizes.value(id))}, {u"stat"_s, u"ok"_s}});
}

Route FakeApi::lookup(const QUrlQuery &query, const QHash<QString, QString> &known,
                      const QString &member) const
{
    const QString id = known.value(query.queryItemValue(u"url"_s, QUrl::FullyDecoded));
    if (id.isEmpty())
        return failure(1, u"Not found"_s);
    return json(
        {{member, QJsonObject{{u"id"_s, id}, {u"name"_s, QJsonObject{}}}}, {u"stat"_s, u"ok"_s}});
}

Route FakeApi::albumList(const QUrlQuery &query) const
{
    const auto albums = m_albums.constFind(query.queryItemValue(u"user_id"_s, QUrl::FullyDecoded));
    if (albums == m_albums.cend())
        return failure(2, u"Unknown user"_s);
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

namespace {

// The collection of that id in the tree, with what is below it; empty when there is none.
QJsonArray collectionIn(const QJsonArray &tree, const QString &id)
{
    for (const QJsonValue &entry : tree) {
        const QJsonObject collection = entry.toObject();
        if (collection.value(u"id"_s).toString().section(u'-', -1) == id)
            return QJsonArray{collection};
        const QJsonArray below = collectionIn(collection.value(u"collection"_s).toArray(), id);
        if (!below.isEmpty())
            return below;
    }
    return {};
}

} // namespace

Route FakeApi::collectionTree(const QUrlQuery &query) const
{
    const auto tree =
        m_collections.constFind(query.queryItemValue(u"user_id"_s, QUrl::FullyDecoded));
    if (tree == m_collections.cend())
        return failure(2, u"Unknown user"_s);
    const QString id = query.queryItemValue(u"collection_id"_s);
    const QJsonArray answered = id.isEmpty() ? *tree : collectionIn(*tree, id);
    if (answered.isEmpty() && !id.isEmpty())
        return failure(1, u"Collection not found"_s);
    return json(
        {{u"collections"_s, QJsonObject{{u"collection"_s, answered}}}, {u"stat"_s, u"ok"_s}});
}

Route FakeApi::sizes(const QUrlQuery &query) const
{
    const auto photo = m_sizes.constFind(query.queryItemValue(u"photo_id"_s));
    if (photo == m_sizes.cend())
        return failure(1, u"Photo not found"_s);
    QJsonArray sizes;
    const QJsonObject entry = apiPhotoEntry(m_photoHost, *photo);
    for (const QString &key : listedKeys(*photo))
        sizes.prepend(QJsonObject{{u"label"_s, key == u"o" ? u"Original"_s : key},
                                  {u"width"_s, entry.value(u"width_"_s + key)},
                                  {u"height"_s, entry.value(u"height_"_s + key)},
                                  {u"source"_s, entry.value(u"url_"_s + key)},
                                  {u"media"_s, u"photo"_s}});
    if (photo->media == u"video") // the player's sizes lead to no file a client may fetch
        sizes.append(QJsonObject{{u"label"_s, u"Site MP4"_s},
                                 {u"width"_s, 640},
                                 {u"height"_s, 360},
                                 {u"source"_s, m_photoHost + u"/play/site/"_s + photo->id},
                                 {u"media"_s, u"video"_s}});
    return json(
        {{u"sizes"_s, QJsonObject{{u"canblog"_s, 0}, {u"size"_s, sizes}}}, {u"stat"_s, u"ok"_s}});
}

void FakeApi::setSignIn(const QByteArray &cookie, const QString &csrf)
{
    m_cookie = cookie;
    m_csrf = csrf;
}

void FakeApi::setRestricted(const QString &method, const QString &subject,
                            const QList<SitePhoto> &photos)
{
    m_restricted.insert(method + u' ' + subject, photos);
}

bool FakeApi::isSignedIn(const RecordedRequest &request, const QUrlQuery &query) const
{
    return !m_cookie.isEmpty() && request.headers.value("cookie").contains(m_cookie) &&
           query.queryItemValue(u"csrf"_s, QUrl::FullyDecoded) == m_csrf &&
           query.queryItemValue(u"hermes"_s) == u"1"_s &&
           query.queryItemValue(u"hermesClient"_s) == u"1"_s;
}

Route FakeApi::listed(const RecordedRequest &request, const QUrlQuery &query) const
{
    const QString subject = query.queryItemValue(u"method"_s) + u' ' + subjectOf(query);
    const auto found = m_listings.constFind(subject);
    if (found == m_listings.cend())
        return failure(1, u"Not found"_s);
    const QList<SitePhoto> photos = uploadedWithin(query, *found);
    const QList<SitePhoto> restricted = uploadedWithin(query, m_restricted.value(subject));
    const qint64 total = isSearch(query) && m_searchTotal > 0
                             ? m_searchTotal
                             : qint64(photos.size() + restricted.size());
    return listing(query, isSignedIn(request, query) ? photos + restricted : photos, total);
}

Route FakeApi::listing(const QUrlQuery &query, const QList<SitePhoto> &photos, qint64 total) const
{
    const int perPage =
        qBound(1, qMin(query.queryItemValue(u"per_page"_s).toInt(), m_perPageCap), 500);
    const int page = qMax(1, query.queryItemValue(u"page"_s).toInt());
    if (isSearch(query) &&
        qsizetype(page - 1) * query.queryItemValue(u"per_page"_s).toInt() >= 4000)
        return failure(20, u"Search limit exceeded"_s);
    const qint64 pages = (total + perPage - 1) / perPage;
    QJsonArray listed;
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

Route FakeApi::streams(const QUrlQuery &query)
{
    if (!m_streamAnswers.isEmpty())
        return m_streamAnswers.takeFirst();
    const auto video = m_videos.constFind(query.queryItemValue(u"photo_id"_s));
    if (video == m_videos.cend() || query.queryItemValue(u"secret"_s) != video->secret)
        return failure(1, u"Video not found"_s);
    const QString signedWith =
        m_expiredAnswers > 0 ? QString::number(m_signature - 1) : signature();
    m_expiredAnswers = qMax(0, m_expiredAnswers - 1);
    QJsonArray streams;
    for (const QString &type : video->ready ? video->streams : QStringList())
        streams.append(QJsonObject{
            {u"type"_s, type},
            {u"_content"_s, m_photoHost + streamPath(*video, type) + u"?s="_s + signedWith}});
    return json({{u"streams"_s, QJsonObject{{u"stream"_s, streams}}}, {u"stat"_s, u"ok"_s}});
}

} // namespace Shutterhoard::Testing
