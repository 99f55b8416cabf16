#pragma once

#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <utility>

namespace Shutterhoard::Testing {

// The site's REST API on a loopback server, in the documented shapes: the listing methods
// ("photoset" and "photos" wrappers, paging, numbers as numbers or texts; a search lists no
// further than 4,000 photos, and selects by the photos' upload times between min_upload_date and
// max_upload_date, both included; each photo's details when the extras ask for them), the lookups
// of members, groups and galleries, a member's list of albums, a photo's sizes and its info. Only
// its key is accepted; any other gets code 100, as an expired key does.
class FakeApi final
{
public:
    static constexpr char Path[] = "/services/rest";
    static constexpr char Nsid[] = "12345678@N00";

    // photoHost: the photo host as answers name it ("http://127.0.0.1:port").
    FakeApi(TestHttpServer &server, QString photoHost, QString key);

    void setKey(const QString &key) { m_key = key; }
    const QString &key() const { return m_key; }
    // From its call number call on (counting every call from 1), key is the only one taken: the
    // one before it has expired.
    void expireKeyAt(int call, const QString &key) { m_keyChanges.append({call, key}); }
    // The photos a method lists for its subject (an album id, an NSID, "NSID tag", " tag" for
    // the whole site, a gallery or group id).
    void setListing(const QString &method, const QString &subject, const QList<SitePhoto> &photos);
    void setMember(const QString &memberPage, const QString &nsid);
    void setGroup(const QString &groupPage, const QString &nsid);
    // The id the API takes for the gallery at the address.
    void setGallery(const QString &galleryPage, const QString &id);
    // A member's albums: ids and titles, in order.
    void setAlbums(const QString &nsid, const QList<std::pair<QString, QString>> &albums);
    // A member's curated galleries: long ids and titles, in order.
    void setGalleries(const QString &nsid, const QList<std::pair<QString, QString>> &galleries);
    // A member's tree of collections as flickr.collections.getTree answers it (its
    // "collection" array); asked for one collection by its id, the tree of that one.
    void setCollections(const QString &nsid, const QJsonArray &tree);
    // The photo's sizes, as flickr.photos.getSizes answers them (a video's with its player
    // sizes), and its info.
    void setSizes(const SitePhoto &photo);
    // A video's streams, as flickr.video.getStreamInfo answers them for its id and secret, each
    // address signed ("?s=<signature>") until expireStreams; none while it is not ready.
    void setVideo(const SitePhoto &video);
    void expireStreams() { ++m_signature; }
    // The next call of getStreamInfo gets this answer instead.
    void answerStreams(const Route &answer) { m_streamAnswers.append(answer); }
    // The next answers of getStreamInfo sign their addresses with a signature already expired.
    void signExpired(int answers) { m_expiredAnswers = answers; }
    QString signature() const { return QString::number(m_signature); }
    // The members' area: a call that comes with the cookie and carries the csrf (as the site's
    // own pages call) also lists the restricted photos of a listing; any other lists only
    // the others, while the total counts them all.
    void setSignIn(const QByteArray &cookie, const QString &csrf);
    void setRestricted(const QString &method, const QString &subject,
                       const QList<SitePhoto> &photos);
    // Every search answer counts this many photos, whatever it lists (0: what it lists).
    void setSearchTotal(qint64 total) { m_searchTotal = total; }
    // Every answer of a search within upload dates counts this many instead, whatever it lists.
    void setSpanTotal(qint64 total) { m_spanTotal = total; }
    // Answers at most this many photos a page, whatever was asked.
    void setPerPageCap(int cap) { m_perPageCap = cap; }
    // The next calls get this answer instead: an HTTP error or an answer of the site's own.
    void failNext(const Route &answer, int times = 1);
    // Runs when a call comes with a key not accepted (before it is answered).
    void onKeyRefused(std::function<void()> action) { m_onKeyRefused = std::move(action); }

    const QList<QUrlQuery> &calls() const { return m_calls; }
    QStringList methods() const;
    const QList<qint64> &callTimes() const { return m_callTimes; }

    static Route failure(int code, const QString &message);

private:
    static Route json(const QJsonObject &object);
    Route answer(const RecordedRequest &request);
    Route listing(const QUrlQuery &query, const QList<SitePhoto> &photos, qint64 total) const;
    Route listed(const RecordedRequest &request, const QUrlQuery &query) const;
    bool isSignedIn(const RecordedRequest &request, const QUrlQuery &query) const;
    Route lookup(const QUrlQuery &query, const QHash<QString, QString> &known,
                 const QString &member) const;
    Route albumList(const QUrlQuery &query) const;
    Route galleryList(const QUrlQuery &query) const;
    Route collectionTree(const QUrlQuery &query) const;
    Route sizes(const QUrlQuery &query) const;
    Route info(const QUrlQuery &query) const;
    Route streams(const QUrlQuery &query);

    QString m_photoHost;
    QString m_key;
    QHash<QString, QList<SitePhoto>> m_listings; // by "method subject"
    QHash<QString, QList<SitePhoto>> m_restricted;
    QByteArray m_cookie;
    QString m_csrf;
    QHash<QString, QString> m_members;
    QHash<QString, QString> m_groups;
    QHash<QString, QString> m_galleries;
    QHash<QString, QList<std::pair<QString, QString>>> m_albums;
    QHash<QString, QList<std::pair<QString, QString>>> m_galleryLists;
    QHash<QString, QJsonArray> m_collections;
    QHash<QString, SitePhoto> m_sizes;
    QHash<QString, SitePhoto> m_videos;
    int m_signature = 1;
    int m_expiredAnswers = 0;
    QList<Route> m_streamAnswers;
    int m_perPageCap = 500;
    qint64 m_searchTotal = 0;
    std::optional<qint64> m_spanTotal;
    QList<std::pair<int, QString>> m_keyChanges; // by call number, in order
    QList<Route> m_failures;
    std::function<void()> m_onKeyRefused;
    QList<QUrlQuery> m_calls;
    QList<qint64> m_callTimes;
};

} // namespace Shutterhoard::Testing
