// Addresses of a single photo, alone or in an album, and short links that lead to a gallery
// through the site's redirects.
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QJsonArray>
#include <QTest>

#include <algorithm>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// Checks addresses that are not galleries themselves. A photo's address must give that photo
// alone, even when its page shows the rest of its album, and a short link must be followed hop by
// hop to the album it leads to or be refused with nothing saved. Each test serves its pages and
// redirects first, runs one job through the base class, then compares the log, the saved files and
// the requests the server recorded.
class TestLinkedAddresses : public ListingTestCase
{
    Q_OBJECT

private slots:
    void singlePhoto_data();
    void singlePhoto();
    void shortLinks_data();
    void shortLinks();
};

void TestLinkedAddresses::singlePhoto_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sizesInModel");
    QTest::addColumn<bool>("onePage");
    // Empty wherever the page's model already has the sizes: the API is asked only when they are
    // missing.
    QTest::addColumn<QStringList>("methods");

    const QString photo = u"photos/someone/51000000000/"_s;
    QTest::newRow("its sizes in the page's model") << photo << true << false << QStringList();
    // The address names an album as well, yet the one photo is still all that may be saved.
    QTest::newRow("in an album, its sizes in the model")
        << photo + u"in/album-"_s + AlbumId + u'/' << true << false << QStringList();
    QTest::newRow("no sizes in the model: the API's")
        << photo << false << false << QStringList{u"flickr.photos.getSizes"_s};
    QTest::newRow("only the current page: its sizes in the model")
        << photo << true << true << QStringList();
}

// Three photos exist and can be downloaded, so a job that strays into the album would save more
// than the first.
void TestLinkedAddresses::singlePhoto()
{
    QFETCH(QString, address);
    QFETCH(bool, sizesInModel);
    QFETCH(bool, onePage);
    QFETCH(QStringList, methods);

    const QList<SitePhoto> photos = makePhotos(3, u"o"_s);
    servePhotos(photos);
    // The page shows other photos of its album around it.
    QJsonObject model = singlePhotoModel(host(), photos, sizesInModel);
    // toObject returns a copy, so the changed object has to be put back into the model below.
    QJsonObject main = model.value(u"main"_s).toObject();
    // An album of 3 photos in the model, as an album's own page would have. The job must not take
    // it for the gallery to save.
    main.insert(u"set-models"_s,
                QJsonArray{QJsonObject{
                    {u"data"_s, QJsonObject{{u"id"_s, AlbumId}, {u"photoCount"_s, 3}}}}});
    model.insert(u"main"_s, main);
    // The photos shown are the two others, so the one saved cannot have come from the page's list.
    const QByteArray page =
        galleryPage(host(), site(u"photos/someone/51000000000"_s), photos.mid(1), model, siteKey());
    // The same page answers at the pasted address and at the photo's plain one, so the album row
    // works whichever of them is read.
    m_server.serve(u'/' + address.toUtf8(), page);
    m_server.serve("/photos/someone/51000000000/", page);
    // Set for every row. The comparison of methods below makes sure that only the row without
    // sizes in the model uses it.
    m_api->setSizes(photos[0]);

    const FakeWindow &window = runAt(
        site(address), [onePage](FakeWindow &entered) { entered.setOnlyCurrentPage(onePage); });
    QCOMPARE(window.log(),
             (QStringList{Reading} + downloadingLines(photos.mid(0, 1)) + QStringList{Done}));
    QCOMPARE(folderEntries(folder()), savedNames(photos.mid(0, 1)));
    QCOMPARE(photoRequests(m_server), sizeNames(photos[0], {u"o"_s})); // its original, at once
    QCOMPARE(m_api->methods(), methods);
    // Held in a local so that begin and end below belong to the same list.
    const QList<QByteArray> paths = m_server.requestedPaths();
    QVERIFY(std::none_of(paths.begin(), paths.end(),
                         [](const QByteArray &path) { return path.contains("page2"); }));
}

void TestLinkedAddresses::shortLinks_data()
{
    QTest::addColumn<QList<std::pair<QByteArray, QString>>>("redirects"); // path, Location
    QTest::addColumn<bool>("lands");

    using Hops = QList<std::pair<QByteArray, QString>>;
    // The leading slash makes it a path from the root of the site. Where {site} comes first the
    // slash is cut off, since that already ends in one.
    const QString album = u'/' + AlbumOgUrl + u'/';
    // {site} stands for the test server's address, which shortLinks fills in.
    QTest::newRow("an album through the site's redirector")
        << Hops{{"/short/s/abc", u"{site}short_urls.gne?photoset=abc"_s},
                {"/short_urls.gne", album}} // a relative Location, as the site writes it
        << true;
    QTest::newRow("a link straight to its album")
        << Hops{{"/short/s/abc", u"{site}"_s + album.mid(1)}} << true;
    // The longest chain that is still followed: four steps between short paths, and the fifth
    // reaches the album.
    QTest::newRow("five hops") << Hops{{"/short/s/abc", u"/short/1"_s},
                                       {"/short/1", u"/short/2"_s},
                                       {"/short/2", u"/short/3"_s},
                                       {"/short/3", u"/short/4"_s},
                                       {"/short/4", album}}
                               << true;
    // One hop more than the limit, though the album stands at its end.
    QTest::newRow("six hops") << Hops{{"/short/s/abc", u"/short/1"_s}, {"/short/1", u"/short/2"_s},
                                      {"/short/2", u"/short/3"_s},     {"/short/3", u"/short/4"_s},
                                      {"/short/4", u"/short/5"_s},     {"/short/5", album}}
                              << false;
    QTest::newRow("a link that leads to itself")
        << Hops{{"/short/s/abc", u"/short/s/abc"_s}} << false;
    // The path is the album's own, so only the part before it differs from a link that lands.
    QTest::newRow("to another host")
        << Hops{{"/short/s/abc", u"http://127.0.0.1:9"_s + album}} << false;
    QTest::newRow("to a file") << Hops{{"/short/s/abc", u"file:///etc/passwd"_s}} << false;
    QTest::newRow("to a page that is not there")
        << Hops{{"/short/s/abc", u"/short/missing"_s}} << false;
}

void TestLinkedAddresses::shortLinks()
{
    using Hops = QList<std::pair<QByteArray, QString>>;
    // The alias keeps the comma inside std::pair away from the macro, which would take it as the
    // end of an argument. The type must match the column's exactly.
    QFETCH(Hops, redirects);
    QFETCH(bool, lands);

    const QString album = AlbumOgUrl;
    const QList<SitePhoto> photos = makePhotos(3);
    // Served for every row, so a refused link is never refused for want of the album.
    serveAlbumPage(album + u'/', album, photos, 3);
    m_server.serve("/short/missing", "gone", 404);
    for (const auto &[path, location] : redirects) {
        const QString target = QString(location).replace(u"{site}"_s, site());
        // This hop sends its Location exactly as the row writes it, a path without a host. The
        // handler captures the target by value because it is called after the loop's variable is
        // gone.
        if (path == "/short_urls.gne")
            m_server.setHandler(path, [target](const RecordedRequest &) {
                return Route{
                    302, "moved", {{"Location", target.toUtf8()}}, ReplyMode::Normal, 0, 429,
                    {},  0};
            });
        else
            m_server.redirect(path, target);
    }

    const FakeWindow &window = runAt(site(u"short/s/abc"_s));
    // A refused link gives one message, the first log line and no file.
    if (!lands) {
        QCOMPARE(window.messageTexts(), QStringList{CannotOpen});
        QCOMPARE(window.log(), QStringList{Reading});
        QVERIFY(folderEntries(folder()).isEmpty());
        return;
    }
    QVERIFY(window.messages().isEmpty());
    QCOMPARE(window.log(),
             (QStringList{Reading, u"Reading Flickr URL (page2)"_s} + downloadingLines(photos) +
              QStringList{siteLimitLine(photos.size()), Done}));
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(requestsOf(album + u'/'), 1); // where the link led is page 1 of the walk
}

QTEST_GUILESS_MAIN(TestLinkedAddresses)
#include "tst_LinkedAddresses.moc"
