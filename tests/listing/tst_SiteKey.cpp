// The site's key for its API renewed whenever the site calls it expired, however often in one
// job, and the calls that wait meanwhile sent with the renewed key.
#include "DownloadJob.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString Done = u"Done"_s;
const QString AlbumMethod = u"flickr.photosets.getPhotos"_s;
const QString SecondKey = u"fedcba9876543210fedcba9876543210"_s;
const QString ThirdKey = u"00112233445566778899aabbccddeeff"_s;
constexpr std::chrono::milliseconds WaitSecond{2};

QString videoName(const SitePhoto &video)
{
    return video.id + u'_' + video.secret + u".mp4"_s;
}

// The names the items are saved under, sorted: photos as photos, videos as videos.
QStringList savedItems(const QList<SitePhoto> &items)
{
    QList<SitePhoto> photos;
    QStringList names;
    for (const SitePhoto &item : items) {
        if (item.media == u"video")
            names.append(videoName(item));
        else
            photos.append(item);
    }
    names += savedNames(photos);
    names.sort();
    return names;
}

} // namespace

class TestSiteKey : public ListingTestCase
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startSite()); }
    void init()
    {
        m_refusals = 0;
        QVERIFY(startListing());
    }

    void keyExpiresTwice();
    void callsWaitForTheRenewedKey();

private:
    // The items served at their sizes, and the videos' streams.
    void serveItems(const QList<SitePhoto> &items);
    // Each time the API refuses a key, the page at path carries the one it takes now.
    void renewKeysOn(const QString &path, std::function<QByteArray(const QString &key)> page);
    JobSummary run(FakeWindow &window, std::chrono::milliseconds waitSecond = WaitSecond);

    int m_refusals = 0;
};

void TestSiteKey::serveItems(const QList<SitePhoto> &items)
{
    for (const SitePhoto &item : items) {
        serveSizes(m_server, item, listedKeys(item));
        if (item.media == u"video") {
            serveStreams(m_server, *m_api, item);
            m_api->setVideo(item);
        }
    }
}

void TestSiteKey::renewKeysOn(const QString &path,
                              std::function<QByteArray(const QString &key)> page)
{
    m_api->onKeyRefused([this, path, page] {
        ++m_refusals;
        m_server.servePage(u'/' + path.toUtf8(), page(m_api->key()));
    });
}

JobSummary TestSiteKey::run(FakeWindow &window, std::chrono::milliseconds waitSecond)
{
    static const PhotoFiles files; // the job keeps a reference: it outlives the job
    return window.press(m_service, files, m_settings, waitSecond);
}

void TestSiteKey::keyExpiresTwice()
{
    // A member's two albums, each listed over three answers and each with a video; the key
    // expires during the first album and again during the second.
    const QString nsid = QString::fromLatin1(FakeApi::Nsid);
    QList<SitePhoto> summer = makePhotos(11, u"l"_s, 51000000000);
    summer.insert(4, makeVideo(52000000001));
    QList<SitePhoto> winter = makePhotos(11, u"l"_s, 51000001000);
    winter.insert(7, makeVideo(52000000002));
    serveItems(summer + winter);
    const QString albums = u"photos/someone/albums/"_s;
    const auto albumsPage = [this, albums](const QString &key) {
        return galleryPage(host(), site(albums), {}, photosModel(host(), {}), key);
    };
    m_server.servePage(u'/' + albums.toUtf8(), albumsPage(siteKey()));
    renewKeysOn(albums, albumsPage);
    m_api->setMember(site(u"photos/someone/"_s), nsid);
    m_api->setAlbums(nsid, {{u"101"_s, u"Summer"_s}, {u"102"_s, u"Winter"_s}});
    m_api->setListing(AlbumMethod, u"101"_s, summer);
    m_api->setListing(AlbumMethod, u"102"_s, winter);
    m_api->setPerPageCap(5);
    m_api->expireKeyAt(4, SecondKey);
    m_api->expireKeyAt(9, ThirdKey);

    FakeWindow window(site(albums), folder());
    const JobSummary summary = run(window);
    QCOMPARE(window.log().last(), Done);
    QVERIFY(window.messages().isEmpty());
    QVERIFY(window.log().filter(u"Found"_s).isEmpty());
    QCOMPARE(folderEntries(folder() + u"/Summer"_s), savedItems(summer));
    QCOMPARE(folderEntries(folder() + u"/Winter"_s), savedItems(winter));
    QCOMPARE(summary.failed, 0);
    // Each expired key was refused once, and its page read once for the next.
    QCOMPARE(m_refusals, 2);
    QCOMPARE(requestsOf(albums), 3);
    QCOMPARE(m_api->calls().last().queryItemValue(u"api_key"_s), ThirdKey);
}

void TestSiteKey::callsWaitForTheRenewedKey()
{
    // The key expires at the listing's second answer; while its page is read again, the video
    // the first answer listed asks for its streams. The photo before the video is held until
    // the key has been refused, and the page until the video has asked: that call waits for
    // the new key. No second between calls: a call free to go would go at once.
    const QString album = u"photos/someone/sets/72157720000000001"_s;
    QList<SitePhoto> items = makePhotos(11);
    const SitePhoto video = makeVideo(52000000001);
    items.insert(6, video);
    serveItems(items);
    const auto albumPageWith = [this, album, items](const QString &key) {
        return albumPage(host(), site(album), items.mid(0, 2), int(items.size()), key);
    };
    servePage(album + u'/', album, albumPageWith(siteKey()));
    m_api->setListing(AlbumMethod, u"72157720000000001"_s, items);
    m_api->setPerPageCap(10);
    m_api->expireKeyAt(2, SecondKey);
    const QByteArray beforeVideo = sizePath(items[5], u"l"_s).toUtf8();
    const QByteArray pagePath = '/' + album.toUtf8() + '/';
    m_server.hold(beforeVideo);
    m_api->onKeyRefused([&, pagePath] {
        ++m_refusals;
        m_server.servePage(pagePath, albumPageWith(m_api->key()));
        m_server.hold(pagePath);
        m_server.release(beforeVideo);
    });

    FakeWindow window(site(album + u'/'), folder());
    window.runAtLog(u"Downloading video ("_s + video.id + u'_' + video.secret + u')',
                    [&] { m_server.release(pagePath); });
    run(window, std::chrono::milliseconds(0));
    QCOMPARE(window.log().last(), Done);
    QVERIFY(window.log().filter(u"Found"_s).isEmpty());
    QCOMPARE(folderEntries(folder()), savedItems(items));
    QCOMPARE(m_refusals, 1); // no call went out with the expired key once it was refused
    QCOMPARE(m_api->calls().size(), 4);
    for (const QUrlQuery &call : m_api->calls().mid(2))
        QCOMPARE(call.queryItemValue(u"api_key"_s), SecondKey);
}

QTEST_GUILESS_MAIN(TestSiteKey)
#include "tst_SiteKey.moc"
