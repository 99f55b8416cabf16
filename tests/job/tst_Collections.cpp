// A member's collections as the site's tree gives them: trees deeper than the folders go, a
// collection that holds itself, and one collection taken out of the tree by either of its ids.
#include "CollectionTree.h"
#include "DownloadJob.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "JobSequence.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QJsonArray>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString Nsid = QString::fromLatin1(FakeApi::Nsid);
const QString Member = u"photos/12345678@N00/collections"_s;
const QString GetPhotos = u"flickr.photosets.getPhotos"_s;

// One album of each of the photos (album 100 + n holds photo n), its folder where it is saved.
struct Placed
{
    QList<SitePhoto> photos;
    QStringList folders; // inside the output folder, each album's in turn
};

} // namespace

class TestCollections : public ListingTestCase
{
    Q_OBJECT

private slots:
    void everyAlbumOfTheTreeSaved_data();
    void everyAlbumOfTheTreeSaved();
    void oneCollectionByEitherId_data();
    void oneCollectionByEitherId();

private:
    // The page of the address, whose og:url is the address without its closing slash.
    void servePage(const QString &address);
};

void TestCollections::servePage(const QString &address)
{
    m_server.serve(u'/' + address.toUtf8(), galleryPage(host(), site(address.chopped(1)), {},
                                                        photosModel(host(), {}), siteKey()));
}

void TestCollections::everyAlbumOfTheTreeSaved_data()
{
    QTest::addColumn<QJsonArray>("tree");
    QTest::addColumn<int>("photos");
    QTest::addColumn<QStringList>("folders"); // of albums 101, 102, ... in turn

    // A chain of 100 collections L1 > L2 > ... > L100, each holding album "A": those below the
    // 20th are saved in its folder, beside its own album.
    QJsonArray chain;
    for (int level = 100; level >= 1; --level)
        chain = {treeCollection(u"1-"_s + QString::number(72157720000000000LL + level),
                                u"L"_s + QString::number(level), {treeAlbum(100 + level, u"A"_s)},
                                chain)};
    QStringList deep;
    QString path;
    for (int level = 1; level <= 100; ++level) {
        if (level <= 20)
            path += u"L"_s + QString::number(level) + u'/';
        deep.append(path + (level <= 20 ? u"A"_s : u"A (%1)"_s.arg(100 + level)));
    }
    QTest::newRow("100 deep") << chain << 100 << deep;

    // The site's tree of a collection that holds itself, 30 times over, each time with the album
    // it holds (101) and one of its own: one folder, each album once.
    QJsonArray loop;
    for (int level = 30; level >= 1; --level)
        loop = {treeCollection(u"7-72157720000000009"_s, u"Loop"_s,
                               {treeAlbum(101, u"Cover"_s), treeAlbum(101 + level, u"A"_s)}, loop)};
    QStringList once{u"Loop/Cover"_s, u"Loop/A"_s};
    for (int album = 103; album <= 131; ++album)
        once.append(u"Loop/A (%1)"_s.arg(album));
    QTest::newRow("a collection that holds itself") << loop << 31 << once;
}

void TestCollections::everyAlbumOfTheTreeSaved()
{
    QFETCH(QJsonArray, tree);
    QFETCH(int, photos);
    QFETCH(QStringList, folders);

    const QList<SitePhoto> listed = makePhotos(photos);
    servePhotos(listed);
    servePage(Member + u'/');
    m_api->setCollections(Nsid, tree);
    for (int i = 0; i < photos; ++i)
        m_api->setListing(GetPhotos, QString::number(101 + i), listed.mid(i, 1));

    FakeWindow window(site(Member + u'/'), folder());
    const JobSummary summary = runJob(window);
    for (int i = 0; i < photos; ++i)
        QCOMPARE(folderEntries(folder() + u'/' + folders[i]), savedNames(listed.mid(i, 1)));
    QCOMPARE(folderEntries(folder()), QStringList{folders.first().section(u'/', 0, 0)});
    QCOMPARE(photoRequests(m_server).size(), photos);
    QCOMPARE(window.log().filter(u"Album \""_s).size(), photos);
    QCOMPARE(window.log().last(), Done);
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(summary.saved, photos);
    QCOMPARE(summary.albumsFailed, 0);
    QCOMPARE(exitStatus(summary), ExitStatus::Saved);
}

void TestCollections::oneCollectionByEitherId_data()
{
    QTest::addColumn<QString>("digits");      // of the address
    QTest::addColumn<QString>("treeId");      // of that collection in the tree
    QTest::addColumn<QStringList>("folders"); // of its albums 101 and 102; empty: none saved

    const QString digits = u"72157720000000004"_s;
    QTest::newRow("the tree's long id")
        << digits << u"12-"_s + digits << QStringList{u"Kyoto"_s, u"Night/Gion"_s};
    QTest::newRow("the tree's id the digits alone")
        << digits << digits << QStringList{u"Kyoto"_s, u"Night/Gion"_s};
    QTest::newRow("not in the tree: an id ending in its digits is another's")
        << digits << u"1"_s + digits << QStringList();
}

// The member's whole tree is asked for and the collection taken out of it, wherever it is: its
// albums and sub-collections into the output folder.
void TestCollections::oneCollectionByEitherId()
{
    QFETCH(QString, digits);
    QFETCH(QString, treeId);
    QFETCH(QStringList, folders);

    const QList<SitePhoto> photos = makePhotos(3);
    servePhotos(photos);
    const QString address = Member + u'/' + digits + u'/';
    servePage(address);
    const QJsonArray tree{
        treeCollection(u"12-72157720000000003"_s, u"Travel"_s, {treeAlbum(103, u"Tokyo"_s)},
                       {treeCollection(treeId, u"Japan"_s, {treeAlbum(101, u"Kyoto"_s)},
                                       {treeCollection(u"12-72157720000000005"_s, u"Night"_s,
                                                       {treeAlbum(102, u"Gion"_s)})})})};
    m_api->setCollections(Nsid, tree);
    for (int i = 0; i < 3; ++i)
        m_api->setListing(GetPhotos, QString::number(101 + i), photos.mid(i, 1));

    FakeWindow window(site(address), folder());
    const JobSummary summary = runJob(window);
    QCOMPARE(m_api->methods().first(), u"flickr.collections.getTree"_s);
    const QUrlQuery &asked = m_api->calls().first();
    QCOMPARE(asked.queryItemValue(u"user_id"_s, QUrl::FullyDecoded), Nsid);
    QVERIFY(!asked.hasQueryItem(u"collection_id"_s));
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log().last(), Done);
    if (folders.isEmpty()) {
        QCOMPARE(window.log().filter(u"ollection"_s),
                 QStringList{u"Cannot open collection \""_s + digits + u"\"."_s});
        QCOMPARE(m_api->methods(), QStringList{u"flickr.collections.getTree"_s});
        QVERIFY(folderEntries(folder()).isEmpty());
        QCOMPARE(summary.albumsFailed, 1);
        QCOMPARE(exitStatus(summary), ExitStatus::NotAllSaved);
        return;
    }
    QCOMPARE(folderEntries(folder()), (QStringList{u"Kyoto"_s, u"Night"_s}));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(folderEntries(folder() + u'/' + folders[i]), savedNames(photos.mid(i, 1)));
    QCOMPARE(photoRequests(m_server).size(), 2);
    QCOMPARE(exitStatus(summary), ExitStatus::Saved);
}

QTEST_GUILESS_MAIN(TestCollections)
#include "tst_Collections.moc"
