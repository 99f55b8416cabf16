// Galleries as today's site serves them: gallery pages that name no item's media, a photo's page
// whose view names it, videos offered only as a playlist, and error pages answered for a stream.
#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QTest>

#include <algorithm>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

// Runs whole jobs against a local server that imitates galleries, single photo pages and video
// streams, and judges them by the files in the folder, the log, the summary and the requests that
// arrived. serveGallery splits the items: the page shows the first few, while the API lists them
// all, so a job needs both to save everything. A test first puts up its pages, sizes and streams,
// then sets the window's options, and only then calls runJob. The data rows change one condition
// at a time, such as whether videos are wanted or which Content-Type a stream answers with.
qsizetype firstLogged(const QStringList &lines, const QString &start)
{
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const QString &line) { return line.startsWith(start); });
    // With no such line this is lines.size(), one past the last index, so a caller has to check
    // for that before it compares two positions.
    return found - lines.begin();
}

} // namespace

class TestTodaysGalleries : public ListingTestCase
{
    Q_OBJECT

private slots:
    void videosOnTheFirstPage_data();
    void videosOnTheFirstPage();
    void firstPageWaitsForTheApi_data();
    void firstPageWaitsForTheApi();
    void singlePhotoPage_data();
    void singlePhotoPage();
    void playlistOnly();
    void errorPageForAStream_data();
    void errorPageForAStream();

private:
    // The items served as a gallery whose page shows the first pageCount of them in today's
    // shape (no item's media named), the rest through the API; the photos' sizes and the
    // videos' streams served. videoCount: the page's, -1 for its videos among the items.
    void serveGallery(const QList<SitePhoto> &items, int pageCount, int videoCount = -1,
                      const QString &path = AlbumPath, const QString &ogUrl = AlbumOgUrl,
                      const QString &method = AlbumMethod, const QString &subject = AlbumId);
    // No still of a video was asked of the photo host.
    void verifyNoStillOfAVideo(const QList<SitePhoto> &items) const;
};

void TestTodaysGalleries::serveGallery(const QList<SitePhoto> &items, int pageCount, int videoCount,
                                       const QString &path, const QString &ogUrl,
                                       const QString &method, const QString &subject)
{
    serveItems(items);
    // The count covers the whole gallery, not just the page's share: 12 items with 3 videos give
    // 3, though only two are among the first 5.
    if (videoCount < 0)
        videoCount = int(std::count_if(items.begin(), items.end(), isVideo));
    // The page shows only the first pageCount items but states the full number, which tells the
    // job that more are to be listed.
    servePage(path, ogUrl,
              albumPage(host(), site(ogUrl), items.mid(0, pageCount), int(items.size()), siteKey(),
                        videoCount));
    // The listing repeats the page's own items, so a job that took both without matching them
    // would meet these twice.
    m_api->setListing(method, subject, items);
}

void TestTodaysGalleries::verifyNoStillOfAVideo(const QList<SitePhoto> &items) const
{
    // Requests to the photo host begin with the item's id, so one that starts with a video's id
    // was for its still picture.
    for (const QString &request : photoRequests(m_server)) {
        for (const SitePhoto &item : items)
            QVERIFY2(!isVideo(item) || !request.startsWith(item.id), qPrintable(request));
    }
}

void TestTodaysGalleries::videosOnTheFirstPage_data()
{
    QTest::addColumn<bool>("videos");
    QTest::newRow("saved as videos") << true;
    QTest::newRow("left out") << false;
}

void TestTodaysGalleries::videosOnTheFirstPage()
{
    QFETCH(bool, videos);
    // An album of 12 with 3 videos, two of them on its first page of 5, the first its first item.
    QList<SitePhoto> items = makePhotos(9);
    // Inserted in rising order, so each index is also the final one: videos stand at 0, 3 and 8.
    // The page of 5 holds the first two, and the third is known only through the API.
    items.insert(0, makeVideo(52000000001));
    items.insert(3, makeVideo(52000000002));
    items.insert(8, makeVideo(52000000003));
    serveGallery(items, 5);

    FakeWindow window(site(AlbumPath), folder());
    window.setTransfers(3);
    window.setVideos(videos);
    const JobSummary summary = runJob(window);
    // The photos without the videos; this relies on makePhotos(9) giving the same nine on each
    // call.
    const QList<SitePhoto> photos = makePhotos(9);
    QStringList saved = savedNames(photos);
    for (const SitePhoto &item : items) {
        if (isVideo(item) && videos)
            saved.append(videoName(item));
        // A video must not be logged as a photo, whether it is saved or left out; for a photo the
        // second half is true and the check passes.
        QVERIFY(!window.log().contains(u"Downloading photo ("_s + nameOf(item) + u')') ||
                !isVideo(item));
    }
    // The video names were appended after the photos', while the folder's entries are compared in
    // sorted order.
    saved.sort();
    QCOMPARE(folderEntries(folder()), saved);
    verifyNoStillOfAVideo(items);
    // One line covers all three, the one from the API's listing included.
    QCOMPARE(window.log().count(u"Left out 3 videos."_s), videos ? 0 : 1);
    // Streams are asked for once for each video, and not at all when videos are left out.
    QCOMPARE(m_api->methods().count(StreamMethod), videos ? 3 : 0);
    QCOMPARE(window.log().filter(u"Found "_s), QStringList());
    // Videos left out count neither as saved nor as failed: 9 saved and 0 failed out of 12 items.
    QCOMPARE(summary.saved, videos ? 12 : 9);
    QCOMPARE(summary.failed, 0);
    QCOMPARE(window.log().last(), Done);
}

void TestTodaysGalleries::firstPageWaitsForTheApi_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ogUrl");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("videos");
    QTest::addColumn<bool>("waits");

    const QString stream = u"flickr.people.getPhotos"_s;
    const QString nsid = QString::fromLatin1(FakeApi::Nsid);
    QTest::newRow("an album counting no video: at once")
        << AlbumPath << AlbumOgUrl << AlbumMethod << AlbumId << 0 << false;
    QTest::newRow("an album counting videos: after the first answer")
        << AlbumPath << AlbumOgUrl << AlbumMethod << AlbumId << 2 << true;
    // The items hold no video here, yet the job has to wait: a photostream's page cannot tell it
    // so.
    QTest::newRow("a photostream, which counts none: after the first answer")
        << u"photos/someone/"_s << u"photos/someone"_s << stream << nsid << 0 << true;
}

// The first page's photos wait for the API's first answer only where the page counts videos or
// counts nothing; the order of the log's lines shows which came first.
void TestTodaysGalleries::firstPageWaitsForTheApi()
{
    QFETCH(QString, path);
    QFETCH(QString, ogUrl);
    QFETCH(QString, method);
    QFETCH(QString, subject);
    QFETCH(int, videos);
    QFETCH(bool, waits);

    QList<SitePhoto> items = makePhotos(6);
    // The videos come after the six photos, so the page's three items are photos in every row.
    // What makes the job wait is therefore the page's count and not a video shown on it.
    for (int i = 0; i < videos; ++i)
        items.append(makeVideo(52000000001 + i));
    serveGallery(items, 3, -1, path, ogUrl, method, subject);

    FakeWindow window(site(path), folder());
    runJob(window);
    const QStringList &logged = window.linesAsLogged();
    const qsizetype listed = firstLogged(logged, u"Listing photos 1 to"_s);
    const qsizetype started = firstLogged(logged, u"Downloading "_s);
    // Both lines must be there, or a missing one, placed at the log's end, would make the
    // comparison below meaningless.
    QVERIFY(listed < logged.size() && started < logged.size());
    // The listing line comes first when the page's photos waited for the API, and the download
    // line first when they did not.
    QCOMPARE(listed < started, waits);
    // Waiting may change the order but must lose nothing: the row with two videos ends with 8
    // files.
    QCOMPARE(folderEntries(folder()).size(), items.size());
}

void TestTodaysGalleries::singlePhotoPage_data()
{
    QTest::addColumn<QString>("media");
    QTest::newRow("a video's page") << u"video"_s;
    QTest::newRow("a photo's page") << u"photo"_s;
}

// Its model names nothing; the view the page starts with names what it is.
void TestTodaysGalleries::singlePhotoPage()
{
    QFETCH(QString, media);
    SitePhoto item = makePhotos(1).first();
    item.media = media;
    // A photo's streams too: only the page's view tells what it is.
    serveSizes(m_server, item, listedKeys(item));
    // Called for the photo as well, so a job that took it for a video would find a stream to save
    // and the checks below would show it.
    serveStreams(m_server, *m_api, item);
    m_api->setVideo(item);
    const QString address = u"photos/someone/"_s + item.id;
    m_server.servePage('/' + address.toUtf8() + '/',
                       photoPage(host(), site(address), item, siteKey()));

    FakeWindow window(site(address + u'/'), folder());
    runJob(window);
    const bool video = media == u"video";
    // The whole log is compared, so an extra line, such as one about listing, fails the test. The
    // photo is saved at 1,024 pixels and so brings the site limit line; the video does not.
    QCOMPARE(window.log(),
             video ? (QStringList{Reading, downloadingVideo(item), Done})
                   : (QStringList{Reading, u"Downloading photo ("_s + nameOf(item) + u')',
                                  siteLimitLine(1), Done}));
    QCOMPARE(folderEntries(folder()), QStringList{nameOf(item) + (video ? u".mp4"_s : u".jpg"_s)});
    // A video costs one API call, for its streams; a photo needs none, as its page is enough.
    QCOMPARE(m_api->methods(), video ? QStringList{StreamMethod} : QStringList());
}

void TestTodaysGalleries::playlistOnly()
{
    // A playlist is no file: passed over beside an MP4 stream, said where it is all there is.
    const SitePhoto photo = makePhotos(1).first();
    // The first video has nothing but a playlist; the second has an MP4 stream listed after its
    // playlist.
    const SitePhoto streamed = makeVideo(52000000001, {u"hls"_s});
    const SitePhoto both = makeVideo(52000000002, {u"hls"_s, u"720p"_s});
    const QList<SitePhoto> items{photo, streamed, both};
    serveGallery(items, 3);

    FakeWindow window(site(AlbumPath), folder());
    const JobSummary summary = runJob(window);
    const QString said = u"Video \""_s + nameOf(streamed) +
                         u"\" is offered only as a streaming playlist, not as a file."_s;
    QCOMPARE(window.log().count(said), 1);
    // The playlist line stands in for the general failure line, so the user is not told twice
    // about one video.
    QVERIFY(!window.log().contains(cannotDownload(streamed)));
    QCOMPARE(folderEntries(folder()), (QStringList{nameOf(photo) + u".jpg"_s, videoName(both)}));
    QCOMPARE(fileBytes(folder() + u'/' + videoName(both)), videoBytes(streamPath(both, u"720p"_s)));
    // The playlist must not even be requested, neither for the video that has only that nor for
    // the one with a file beside it.
    for (const QByteArray &path : m_server.requestedPaths())
        QVERIFY2(!path.contains("/hls."), path.constData());
    verifyNoStillOfAVideo(items);
    // The photo and the second video.
    QCOMPARE(summary.saved, 2);
    QCOMPARE(summary.failed, 1); // counted as not saved
    QCOMPARE(window.log().last(), Done);
}

void TestTodaysGalleries::errorPageForAStream_data()
{
    QTest::addColumn<QByteArray>("contentType"); // empty: none
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("saved");

    // Opens with a comment instead of a doctype or an html tag, so a check for those at the very
    // start would miss it.
    const QByteArray page = "<!--free--><html><body>Please sign in</body></html>";
    const QByteArray mp4 = videoBytes(u"a video"_s);
    QTest::newRow("an error page opening with a comment")
        << QByteArray("text/html") << page << false;
    // Without the header, only the body can show that this is no video.
    QTest::newRow("the same page without a Content-Type") << QByteArray() << page << false;
    // The reverse case: the bytes are a video's, so only the declared type speaks against them.
    QTest::newRow("a video's first bytes as a web page")
        << QByteArray("text/html; charset=utf-8") << mp4 << false;
    QTest::newRow("a video's first bytes as text") << QByteArray("text/plain") << mp4 << false;
    QTest::newRow("a video as a video") << QByteArray("video/mp4") << mp4 << true;
    // A generic type says nothing against a video, so the bytes decide.
    QTest::newRow("a video as bytes") << QByteArray("application/octet-stream") << mp4 << true;
}

void TestTodaysGalleries::errorPageForAStream()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, saved);

    const SitePhoto video = makeVideo(52000000001, {u"orig"_s});
    serveGallery({video}, 1);
    // A handler rather than a fixed body, so that the row sets the Content-Type or leaves it out
    // altogether. It reads the test's locals by reference and may be called only while this
    // function runs, which runJob below keeps to.
    m_server.setHandler(streamPath(video, u"orig"_s).toUtf8(), [&](const RecordedRequest &) {
        Route route;
        route.body = body;
        if (!contentType.isEmpty())
            route.headers.append({QByteArray("Content-Type"), contentType});
        return route;
    });

    FakeWindow window(site(AlbumPath), folder());
    const JobSummary summary = runJob(window);
    // A refused answer leaves nothing in the folder, not even a partial file.
    QCOMPARE(folderEntries(folder()), saved ? QStringList{videoName(video)} : QStringList());
    QCOMPARE(window.log().contains(cannotDownload(video)), !saved);
    QCOMPARE(summary.failed, saved ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestTodaysGalleries)
#include "tst_TodaysGalleries.moc"
