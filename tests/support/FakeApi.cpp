/*
 * Plays the part of Flickr's REST API from state that a test sets up. The constructor registers
 * answer() with the server, the setters fill hashes and queues, and answer() records each call,
 * then picks a handler by the "method" parameter. The order in answer() matters: queued failures
 * come before the key check, and the key check before any handler. Refusals in the API's own style
 * are ordinary JSON answers with stat "fail". The record of calls stays for the test to look at
 * afterwards.
 */
#include "FakeApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

namespace {

// getInfo's word on the kind of media and, for a video, whether the site has finished it.
QJsonObject withMedia(QJsonObject photo, const SitePhoto &listed)
{
    photo.insert(u"media"_s, listed.media);
    // Only a video gets this object; ready and pending are opposites, so an unfinished one says
    // ready 0, pending 1 and failed 0.
    if (listed.media == u"video")
        photo.insert(u"video"_s, QJsonObject{{u"ready"_s, listed.ready ? 1 : 0},
                                             {u"failed"_s, 0},
                                             {u"pending"_s, listed.ready ? 0 : 1},
                                             {u"duration"_s, u"38"_s},
                                             {u"width"_s, u"1920"_s},
                                             {u"height"_s, u"1080"_s}});
    return photo;
}

} // namespace

FakeApi::FakeApi(TestHttpServer &server, QString photoHost, QString key)
    : m_photoHost(std::move(photoHost))
    , m_key(std::move(key))
{
    // The handler holds a bare this, so the object must outlive any request the server may still
    // pass on.
    server.setHandler(Path, [this](const RecordedRequest &request) { return answer(request); });
}

void FakeApi::setListing(const QString &method, const QString &subject,
                         const QList<SitePhoto> &photos)
{
    // Method and subject are joined by one space into the key, so a subject that itself starts
    // with a space gives two in a row. Setting the same pair again replaces its photos.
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
    // An empty tree still makes the member known: collectionTree answers it with an empty list,
    // not with "Unknown user".
    m_collections.insert(nsid, tree);
}

void FakeApi::setSizes(const SitePhoto &photo)
{
    m_sizes.insert(photo.id, photo);
}

void FakeApi::setVideo(const SitePhoto &video)
{
    // Kept apart from m_sizes: this serves getStreamInfo alone, so a video that should also answer
    // getSizes and getInfo needs setSizes as well.
    m_videos.insert(video.id, video);
}

void FakeApi::failNext(const Route &answer, int times)
{
    // Failures queue up behind those already waiting: failNext(a, 2) and then failNext(b) answer
    // the next three calls with a, a, b.
    for (int i = 0; i < times; ++i)
        m_failures.append(answer);
}

// Names the calls in order of arrival, including those that got a queued failure or were refused
// for their key, since answer() records before it decides.
QStringList FakeApi::methods() const
{
    QStringList methods;
    for (const QUrlQuery &call : m_calls)
        methods.append(call.queryItemValue(u"method"_s));
    return methods;
}

Route FakeApi::json(const QJsonObject &object)
{
    Route route;
    route.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    route.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return route;
}

Route FakeApi::failure(int code, const QString &message)
{
    // The HTTP status is left as a Route has it by default; only the body tells of the failure.
    return json({{u"stat"_s, u"fail"_s}, {u"code"_s, code}, {u"message"_s, message}});
}

Route FakeApi::answer(const RecordedRequest &request)
{
    const QUrlQuery query(QUrl::fromEncoded(request.path).query(QUrl::FullyEncoded));
    // Recorded before anything else, so m_calls.size() is this call's own number, counted from 1.
    m_calls.append(query);
    m_callTimes.append(request.atMs);
    if (!m_failures.isEmpty())
        return m_failures.takeFirst();
    // With a change set for call 3, calls 1 and 2 are held to the old key and call 3 to the new
    // one. If a queued failure takes call 3, the change is made up for at the next call that gets
    // here. Only the front of the list is looked at, so changes must be added in rising order of
    // call number.
    while (!m_keyChanges.isEmpty() && m_keyChanges.first().first <= m_calls.size())
        m_key = m_keyChanges.takeFirst().second;
    if (query.queryItemValue(u"api_key"_s) != m_key) {
        // The refusal is already decided here: a key set by the action counts from the next call
        // on.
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
        // Takes every method not named above, even an unknown one, and is the one handler given
        // the request itself besides its query.
        route = listed(request, query);
    }
    // Without nojsoncallback the site wraps its answer in a call of its callback.
    if (query.queryItemValue(u"nojsoncallback"_s) != u"1" ||
        query.queryItemValue(u"format"_s) != u"json")
        route.body = "jsonFlickrApi(" + route.body + ")";
    // Answers from failNext and refused keys have returned earlier and are sent unwrapped, whereas
    // one queued by answerStreams passes through the wrapping.
    return route;
}

// The photo's details as flickr.photos.getInfo nests them.
Route FakeApi::info(const QUrlQuery &query) const
{
    using namespace PhotoFixtureDetails;
    const QString id = query.queryItemValue(u"photo_id"_s);
    // Only photos given to setSizes are known here. The id, secret and kind of media are the
    // photo's own; the other details are the same for each photo. A secret in the query is not
    // compared.
    if (!m_sizes.contains(id))
        return failure(1, u"Photo not found"_s);
    // A tag "Sunset" is listed with raw "Sunset" and _content "sunset".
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

namespace {

// The collection of that id in the tree, with what is below it; empty when there is none.
QJsonArray collectionIn(const QJsonArray &tree, const QString &id)
{
    // Searches depth first and returns the match as an array of one, the same shape as a whole
    // tree. An empty array can therefore stand for "not found", and an entry without a
    // "collection" key ends its branch.
    for (const QJsonValue &entry : tree) {
        const QJsonObject collection = entry.toObject();
        // Compares only what follows the last dash: the entry "123-456" is found by "456", not by
        // its full id.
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
    // Full decoding turns an "%40" in the NSID back into the "@" of the stored key.
    const auto tree =
        m_collections.constFind(query.queryItemValue(u"user_id"_s, QUrl::FullyDecoded));
    if (tree == m_collections.cend())
        return failure(2, u"Unknown user"_s);
    const QString id = query.queryItemValue(u"collection_id"_s);
    const QJsonArray answered = id.isEmpty() ? *tree : collectionIn(*tree, id);
    // An empty result is a failure only when one collection was asked for; a member's empty tree
    // is a valid answer.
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
    // Prepending reverses the order of listedKeys. Each key picks its fields by suffix: "o" reads
    // width_o, height_o and url_o and is labelled "Original", while other keys serve as their own
    // label.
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
    // The empty check comes first because any header contains an empty cookie, so nobody is signed
    // in until setSignIn names one. The cookie may stand among others in the header.
    return !m_cookie.isEmpty() && request.headers.value("cookie").contains(m_cookie) &&
           query.queryItemValue(u"csrf"_s, QUrl::FullyDecoded) == m_csrf &&
           query.queryItemValue(u"hermes"_s) == u"1"_s &&
           query.queryItemValue(u"hermesClient"_s) == u"1"_s;
}

Route FakeApi::streams(const QUrlQuery &query)
{
    // Queued answers come before the check of id and secret, and leave the count of expired
    // answers as it is.
    if (!m_streamAnswers.isEmpty())
        return m_streamAnswers.takeFirst();
    const auto video = m_videos.constFind(query.queryItemValue(u"photo_id"_s));
    if (video == m_videos.cend() || query.queryItemValue(u"secret"_s) != video->secret)
        return failure(1, u"Video not found"_s);
    // After signExpired(2) with the signature at 1, two answers sign with 0 and the third with 1
    // again. One answer counts once however many streams it lists, and a "Video not found" does
    // not count.
    const QString signedWith =
        m_expiredAnswers > 0 ? QString::number(m_signature - 1) : signature();
    m_expiredAnswers = qMax(0, m_expiredAnswers - 1);
    QJsonArray streams;
    // A video that is not ready gets an empty list with stat "ok", not a failure.
    for (const QString &type : video->ready ? video->streams : QStringList())
        streams.append(QJsonObject{
            {u"type"_s, type},
            {u"_content"_s, m_photoHost + streamPath(*video, type) + u"?s="_s + signedWith}});
    return json({{u"streams"_s, QJsonObject{{u"stream"_s, streams}}}, {u"stat"_s, u"ok"_s}});
}

} // namespace Shutterhoard::Testing
