// A photo host that refuses everything, met by a member's albums: it is given up once, and the
// albums after it are not asked of it again; the next run saves them all.
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QDir>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds TinySecond(1); // the quarter hour in under a second

} // namespace

class TestRefusedAlbums : public ListingTestCase
{
    Q_OBJECT

private slots:
    void aHostRefusingEverythingIsGivenUpOnce();
};

void TestRefusedAlbums::aHostRefusingEverythingIsGivenUpOnce()
{
    const QList<SitePhoto> photos = makePhotos(6);
    const QString nsid = QString::fromLatin1(FakeApi::Nsid);
    m_server.serve("/photos/someone/albums/", galleryPage(host(), site(u"photos/someone/albums"_s),
                                                          {}, photosModel(host(), {}), siteKey()));
    m_api->setMember(site(u"photos/someone/"_s), nsid);
    m_api->setAlbums(nsid, {{u"101"_s, u"One"_s}, {u"102"_s, u"Two"_s}, {u"103"_s, u"Three"_s}});
    const QString method = u"flickr.photosets.getPhotos"_s;
    m_api->setListing(method, u"101"_s, photos.mid(0, 2));
    m_api->setListing(method, u"102"_s, photos.mid(2, 2));
    m_api->setListing(method, u"103"_s, photos.mid(4, 2));
    Route refusal;
    refusal.status = 429;
    refusal.body = "slow down";
    m_server.setFallback(refusal); // every photo at every size

    FakeWindow refused(site(u"photos/someone/albums/"_s), folder());
    const JobSummary summary = runJob(refused, TinySecond);
    QCOMPARE(summary.end, JobSummary::End::Done);
    QCOMPARE(summary.saved, 0);
    QCOMPARE(summary.failed, 6);
    QCOMPARE(refused.log().count(PhotoHostGivenUp), 1);
    QCOMPARE(refused.log().last(), Done);
    // Once given up, the albums after it are listed but not one of their photos is asked for.
    const QStringList asked = photoRequests(m_server);
    QVERIFY(!asked.isEmpty());
    const QStringList log = refused.log();
    QVERIFY(log.indexOf(PhotoHostGivenUp) < log.indexOf(u"Album \"Three\""_s));
    for (const SitePhoto &last : photos.mid(4))
        QVERIFY(asked.filter(last.id).isEmpty());
    QCOMPARE(folderEntries(folder()), (QStringList{u"One"_s, u"Three"_s, u"Two"_s}));
    for (const QString &album : {u"One"_s, u"Two"_s, u"Three"_s})
        QVERIFY(QDir(folder() + u'/' + album)
                    .entryList(QDir::Files | QDir::Hidden | QDir::System)
                    .isEmpty());

    servePhotos(photos);
    m_server.setFallback(Route{404, {}, {}, ReplyMode::Normal, 0, 429, {}});
    m_server.clearRequests();
    FakeWindow again(site(u"photos/someone/albums/"_s), folder());
    QCOMPARE(runJob(again, TinySecond).saved, 6);
    QCOMPARE(photoRequests(m_server).size(), 6);
}

QTEST_MAIN(TestRefusedAlbums)
#include "tst_RefusedAlbums.moc"
