// The site's key for its API renewed whenever the site calls it expired, however often in one
// job, and the calls that wait meanwhile sent with the renewed key.
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString SecondKey = u"fedcba9876543210fedcba9876543210"_s;
const QString ThirdKey = u"00112233445566778899aabbccddeeff"_s;

} // namespace

class TestSiteKey : public ListingTestCase
{
    Q_OBJECT

private slots:
    void init()
    {
        m_refusals = 0;
        QVERIFY(startListing());
    }

    void keyExpiresTwice();
    void callsWaitForTheRenewedKey();

private:
    // Each time the API refuses a key, the page at path carries the one it takes now.
    void renewKeysOn(const QString &path, std::function<QByteArray(const QString &key)> page);

    int m_refusals = 0;
};

void TestSiteKey::renewKeysOn(const QString &path,
                              std::function<QByteArray(const QString &key)> page)
{
    m_api->onKeyRefused([this, path, page] {
        ++m_refusals;
        m_server.servePage(u'/' + path.toUtf8(), page(m_api->key()));
    });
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
    const JobSummary summary = runJob(window);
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
    const QString album = AlbumOgUrl;
    QList<SitePhoto> items = makePhotos(11);
    const SitePhoto video = makeVideo(52000000001);
    items.insert(6, video);
    serveItems(items);
    const auto albumPageWith = [this, album, items](const QString &key) {
        return albumPage(host(), site(album), items.mid(0, 2), int(items.size()), key);
    };
    servePage(album + u'/', album, albumPageWith(siteKey()));
    m_api->setListing(AlbumMethod, AlbumId, items);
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
    window.runAtLog(downloadingVideo(video), [&] { m_server.release(pagePath); });
    runJob(window, std::chrono::milliseconds(0));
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
