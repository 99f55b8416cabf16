// Videos saved as videos, never as their still frames: beside the photos of an album, on a page
// of their own, left out on request, asked about before one is replaced, and with their details.
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

class TestVideos : public ListingTestCase
{
    Q_OBJECT

private slots:
    void albumOfPhotosAndVideos();
    void videosLeftOut();
    void singleVideoPage();
    void overwriteQuestion();
    void detailsBesideAVideo();
    void stopWhileItsStreamsAreAsked();
};

void TestVideos::albumOfPhotosAndVideos()
{
    // 9 photos and 3 videos, the page listing 5 of them: the third video is still processed.
    QList<SitePhoto> items = makePhotos(9);
    items.insert(2, makeVideo(52000000001));
    items.insert(6, makeVideo(52000000002));
    SitePhoto processing = makeVideo(52000000003);
    processing.ready = false;
    items.append(processing);
    serveAlbum(items, 5);

    FakeWindow window(site(AlbumPath), folder());
    window.setTransfers(3);
    const JobSummary summary = runJob(window);

    QStringList expected{Reading, u"Listing photos 1 to 12 of 12"_s};
    for (const SitePhoto &item : items)
        expected.append(isVideo(item) ? downloadingVideo(item) : downloadingLines({item}).first());
    expected += {notReadyLine(processing), u"Found 11 of 12 photos."_s};
    const QStringList log = window.log();
    QCOMPARE(log.mid(0, expected.size()), expected);
    QCOMPARE(log.last(), Done);
    QStringList saved = savedNames(makePhotos(9));
    saved += {videoName(items[2]), videoName(items[6])};
    saved.sort();
    QCOMPARE(folderEntries(folder()), saved);
    QCOMPARE(fileBytes(folder() + u'/' + videoName(items[2])),
             videoBytes(streamPath(items[2], u"orig"_s)));
    // One stream request each, each fetched at its best stream, no still of a video.
    QCOMPARE(m_api->methods().count(StreamMethod), 3);
    QCOMPARE(streamRequests(m_server), (QStringList{u"orig.mp4?s=1"_s, u"orig.mp4?s=1"_s}));
    for (const QString &request : photoRequests(m_server))
        QVERIFY2(!request.startsWith(u"5200000000"_s) || request.endsWith(u"?s=1"_s),
                 qPrintable(request));
    for (const QUrlQuery &call : m_api->calls()) {
        if (call.queryItemValue(u"method"_s) != StreamMethod)
            continue;
        QCOMPARE(call.queryItemValue(u"api_key"_s), siteKey());
        QVERIFY(!call.queryItemValue(u"secret"_s).isEmpty());
    }
    QCOMPARE(summary.saved, 11);
    QCOMPARE(summary.failed, 0);
    QCOMPARE(window.photoCounts().last(), (std::pair<qint64, qint64>{12, 12}));
}

void TestVideos::videosLeftOut()
{
    QList<SitePhoto> items = makePhotos(3);
    for (qint64 id : {52000000001, 52000000002, 52000000003})
        items.append(makeVideo(id));
    serveAlbum(items, 6);

    FakeWindow window(site(AlbumPath), folder());
    window.setVideos(false);
    runJob(window);
    QCOMPARE(window.log().count(u"Left out 3 videos."_s), 1);
    QCOMPARE(folderEntries(folder()), savedNames(items.mid(0, 3)));
    QVERIFY(!m_api->methods().contains(StreamMethod));
    QVERIFY(streamRequests(m_server).isEmpty());
    QCOMPARE(photoRequests(m_server).size(), 3); // no still in a video's place
    QVERIFY(!window.log().join(u'\n').contains(u"Downloading video"_s));
    QCOMPARE(window.photoCounts().last(), (std::pair<qint64, qint64>{6, 6}));
}

void TestVideos::singleVideoPage()
{
    const SitePhoto video = makeVideo(51000000000);
    serveItems({video});
    const QByteArray page = galleryPage(host(), site(u"photos/someone/51000000000"_s), {video},
                                        photosModel(host(), {video}), siteKey());
    m_server.serve("/photos/someone/51000000000/", page);

    FakeWindow window(site(u"photos/someone/51000000000/"_s), folder());
    runJob(window);
    QCOMPARE(window.log(), (QStringList{Reading, downloadingVideo(video), Done}));
    QCOMPARE(folderEntries(folder()), QStringList{videoName(video)});
    QCOMPARE(m_api->methods(), QStringList{StreamMethod});
}

void TestVideos::overwriteQuestion()
{
    const QList<SitePhoto> videos{makeVideo(52000000001), makeVideo(52000000002)};
    serveAlbum(videos, 2);
    const QString kept = folder() + u'/' + videoName(videos[0]);
    writeFile(kept, "the user's own copy");

    FakeWindow window(site(AlbumPath), folder());
    window.setOverwrite(false);
    window.setAnswers({MessageAnswer::No});
    const JobSummary summary = runJob(window);
    QCOMPARE(window.messages().size(), 1);
    QVERIFY(window.messages().first().text.contains(videoName(videos[0])));
    QCOMPARE(fileBytes(kept), QByteArray("the user's own copy"));
    QCOMPARE(summary.kept, 1);
    QCOMPARE(summary.saved, 1);
    QCOMPARE(fileBytes(folder() + u'/' + videoName(videos[1])),
             videoBytes(streamPath(videos[1], u"orig"_s)));
}

void TestVideos::detailsBesideAVideo()
{
    const QList<SitePhoto> items{makePhotos(1).first(), makeVideo(52000000001)};
    serveAlbum(items, 2);
    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    runJob(window);
    const QString video = videoName(items[1]);
    QCOMPARE(folderEntries(folder()),
             (QStringList{nameOf(items[0]) + u".jpg"_s, nameOf(items[0]) + u".jpg.xmp"_s, video,
                          video + u".xmp"_s}));
    QVERIFY(fileBytes(folder() + u'/' + video + u".xmp"_s).contains("Some One"));
    // The video's file carries the day it was taken, as a photo's does.
    const QDateTime taken =
        QDateTime::fromString(PhotoFixtureDetails::Taken, u"yyyy-MM-dd HH:mm:ss"_s);
    QCOMPARE(QFileInfo(folder() + u'/' + video).lastModified(), taken);
}

void TestVideos::stopWhileItsStreamsAreAsked()
{
    const QList<SitePhoto> videos{makeVideo(52000000001), makeVideo(52000000002)};
    serveAlbum(videos, 2);
    FakeWindow window(site(AlbumPath), folder());
    window.pressStopAtLog(downloadingVideo(videos[0]));
    runJob(window);
    QVERIFY(streamRequests(m_server).isEmpty());
    QVERIFY(folderEntries(folder()).isEmpty()); // nothing of it, no part file
    QVERIFY(!window.log().contains(downloadingVideo(videos[1])));
}

QTEST_GUILESS_MAIN(TestVideos)
#include "tst_Videos.moc"
