// Videos saved as videos: each at its best stream, asked for right before it is fetched, never as
// its still frames; left out on request; hostile stream answers fail that video alone.
#include "DownloadJob.h"
#include "FakeApi.h"
#include "FakeWindow.h"
#include "ListingTestCase.h"
#include "PhotoFiles.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TodaysSite.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

const QString Reading = u"Reading Flickr URL"_s;
const QString Done = u"Done"_s;
const QString AlbumId = u"72157720000000001"_s;
const QString AlbumPath = u"photos/someone/albums/"_s + AlbumId;
const QString AlbumOgUrl = u"photos/someone/sets/"_s + AlbumId;
const QString AlbumMethod = u"flickr.photosets.getPhotos"_s;
const QString StreamMethod = u"flickr.video.getStreamInfo"_s;
constexpr std::chrono::milliseconds WaitSecond{2};

QString nameOf(const SitePhoto &item)
{
    return item.id + u'_' + item.secret;
}

QString downloadingVideo(const SitePhoto &video)
{
    return u"Downloading video ("_s + nameOf(video) + u')';
}

QString failedLine(const SitePhoto &item)
{
    return u"Cannot download photo \""_s + nameOf(item) + u"\"."_s;
}

Route streamAnswer(const QJsonArray &streams)
{
    Route route;
    route.body = QJsonDocument(QJsonObject{{u"streams"_s, QJsonObject{{u"stream"_s, streams}}},
                                           {u"stat"_s, u"ok"_s}})
                     .toJson(QJsonDocument::Compact);
    return route;
}

QJsonObject stream(const QString &type, const QString &address)
{
    return {{u"type"_s, type}, {u"_content"_s, address}};
}

} // namespace

class TestVideos : public ListingTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void albumOfPhotosAndVideos();
    void bestStream_data();
    void bestStream();
    void expiredAddress_data();
    void expiredAddress();
    void videosLeftOut();
    void singleVideoPage();
    void overwriteQuestion();
    void detailsBesideAVideo();
    void stopWhileItsStreamsAreAsked();
    void hostileStreams_data();
    void hostileStreams();

private:
    // An album of the items, its page listing the first pageCount, the rest through the API;
    // the photos' sizes and the videos' streams served.
    void serveAlbum(const QList<SitePhoto> &items, int pageCount);
    JobSummary run(FakeWindow &window);
    QStringList streamRequests() const;
};

void TestVideos::initTestCase()
{
    QVERIFY(startSite());
}

void TestVideos::init()
{
    QVERIFY(startListing());
}

void TestVideos::serveAlbum(const QList<SitePhoto> &items, int pageCount)
{
    for (const SitePhoto &item : items) {
        if (item.media == u"video") {
            serveSizes(m_server, item, listedKeys(item)); // its stills, never to be fetched
            serveStreams(m_server, *m_api, item);
            m_api->setVideo(item);
        } else {
            serveSizes(m_server, item, listedKeys(item));
        }
    }
    servePage(
        AlbumPath, AlbumOgUrl,
        albumPage(host(), site(AlbumOgUrl), items.mid(0, pageCount), int(items.size()), siteKey()));
    m_api->setListing(AlbumMethod, AlbumId, items);
}

JobSummary TestVideos::run(FakeWindow &window)
{
    static const PhotoFiles files;
    return window.press(m_service, files, m_settings, WaitSecond);
}

QStringList TestVideos::streamRequests() const
{
    QStringList streams;
    for (const QByteArray &path : m_server.requestedPaths()) {
        if (path.startsWith("/live/video/"))
            streams.append(QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1)));
    }
    return streams;
}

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
    const JobSummary summary = run(window);

    QStringList expected{Reading, u"Listing photos 1 to 12 of 12"_s};
    for (const SitePhoto &item : items)
        expected.append(item.media == u"video" ? downloadingVideo(item)
                                               : downloadingLines({item}).first());
    expected += {u"Video \""_s + nameOf(processing) + u"\" is not ready on the site yet."_s,
                 u"Found 11 of 12 photos."_s};
    const QStringList log = window.log();
    QCOMPARE(log.mid(0, expected.size()), expected);
    QCOMPARE(log.last(), Done);
    QStringList saved = savedNames(makePhotos(9));
    saved += {nameOf(items[2]) + u".mp4"_s, nameOf(items[6]) + u".mp4"_s};
    saved.sort();
    QCOMPARE(folderEntries(folder()), saved);
    QCOMPARE(fileBytes(folder() + u'/' + nameOf(items[2]) + u".mp4"_s),
             videoBytes(streamPath(items[2], u"orig"_s)));
    // One stream request each, each fetched at its best stream, no still of a video.
    QCOMPARE(m_api->methods().count(StreamMethod), 3);
    QCOMPARE(streamRequests(), (QStringList{u"orig.mp4?s=1"_s, u"orig.mp4?s=1"_s}));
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

void TestVideos::bestStream_data()
{
    QTest::addColumn<QStringList>("streams"); // in the answer's order
    QTest::addColumn<QString>("fetched");

    QTest::newRow("the original first")
        << QStringList{u"360p"_s, u"1080p"_s, u"orig"_s} << u"orig"_s;
    QTest::newRow("only low resolutions: the highest")
        << QStringList{u"288p"_s, u"mobile"_s, u"360p"_s} << u"360p"_s;
    QTest::newRow("numbered by their number")
        << QStringList{u"100"_s, u"700"_s, u"300"_s, u"appletv"_s} << u"700"_s;
    QTest::newRow("device types last")
        << QStringList{u"mobile"_s, u"iphone_wifi"_s, u"appletv"_s} << u"appletv"_s;
    QTest::newRow("an unknown type is passed over")
        << QStringList{u"hologram"_s, u"720p"_s} << u"720p"_s;
}

void TestVideos::bestStream()
{
    QFETCH(QStringList, streams);
    QFETCH(QString, fetched);

    const SitePhoto video = makeVideo(52000000001, streams);
    serveAlbum({video}, 1);
    FakeWindow window(site(AlbumPath), folder());
    run(window);
    QVERIFY(window.log().contains(downloadingVideo(video)));
    QCOMPARE(folderEntries(folder()), QStringList{nameOf(video) + u".mp4"_s});
    QCOMPARE(fileBytes(folder() + u'/' + nameOf(video) + u".mp4"_s),
             videoBytes(streamPath(video, fetched)));
    QCOMPARE(streamRequests(), QStringList{fetched + u".mp4?s=1"_s});
}

void TestVideos::expiredAddress_data()
{
    QTest::addColumn<int>("expiredAnswers");
    QTest::addColumn<QStringList>("fetched");
    QTest::addColumn<int>("streamCalls");
    QTest::addColumn<bool>("saved");

    // An address refused is asked for once more; refused again, the next stream follows.
    QTest::newRow("expired once: asked again")
        << 1 << QStringList{u"orig.mp4?s=0"_s, u"orig.mp4?s=1"_s} << 2 << true;
    QTest::newRow("expired twice: the next stream")
        << 2
        << QStringList{u"orig.mp4?s=0"_s, u"orig.mp4?s=0"_s, u"1080p.mp4?s=0"_s, u"1080p.mp4?s=1"_s}
        << 3 << true;
    QTest::newRow("never fresh: the video fails")
        << 100
        << QStringList{u"orig.mp4?s=0"_s, u"orig.mp4?s=0"_s, u"1080p.mp4?s=0"_s, u"1080p.mp4?s=0"_s}
        << 3 << false;
}

void TestVideos::expiredAddress()
{
    QFETCH(int, expiredAnswers);
    QFETCH(QStringList, fetched);
    QFETCH(int, streamCalls);
    QFETCH(bool, saved);

    const SitePhoto video = makeVideo(52000000001, {u"orig"_s, u"1080p"_s});
    serveAlbum({video}, 1);
    m_api->signExpired(expiredAnswers);
    FakeWindow window(site(AlbumPath), folder());
    run(window);
    QCOMPARE(streamRequests(), fetched);
    QCOMPARE(m_api->methods().count(StreamMethod), streamCalls);
    QCOMPARE(folderEntries(folder()),
             saved ? QStringList{nameOf(video) + u".mp4"_s} : QStringList());
    QCOMPARE(window.log().contains(failedLine(video)), !saved);
    QCOMPARE(window.log().last(), Done);
}

void TestVideos::videosLeftOut()
{
    QList<SitePhoto> items = makePhotos(3);
    for (qint64 id : {52000000001, 52000000002, 52000000003})
        items.append(makeVideo(id));
    serveAlbum(items, 6);

    FakeWindow window(site(AlbumPath), folder());
    window.setVideos(false);
    run(window);
    QCOMPARE(window.log().count(u"Left out 3 videos."_s), 1);
    QCOMPARE(folderEntries(folder()), savedNames(items.mid(0, 3)));
    QVERIFY(!m_api->methods().contains(StreamMethod));
    QVERIFY(streamRequests().isEmpty());
    QCOMPARE(photoRequests(m_server).size(), 3); // no still in a video's place
    QVERIFY(!window.log().join(u'\n').contains(u"Downloading video"_s));
    QCOMPARE(window.photoCounts().last(), (std::pair<qint64, qint64>{6, 6}));
}

void TestVideos::singleVideoPage()
{
    const SitePhoto video = makeVideo(51000000000);
    serveSizes(m_server, video, listedKeys(video));
    serveStreams(m_server, *m_api, video);
    m_api->setVideo(video);
    const QByteArray page = galleryPage(host(), site(u"photos/someone/51000000000"_s), {video},
                                        photosModel(host(), {video}), siteKey());
    m_server.serve("/photos/someone/51000000000/", page);

    FakeWindow window(site(u"photos/someone/51000000000/"_s), folder());
    run(window);
    QCOMPARE(window.log(), (QStringList{Reading, downloadingVideo(video), Done}));
    QCOMPARE(folderEntries(folder()), QStringList{nameOf(video) + u".mp4"_s});
    QCOMPARE(m_api->methods(), QStringList{StreamMethod});
}

void TestVideos::overwriteQuestion()
{
    const QList<SitePhoto> videos{makeVideo(52000000001), makeVideo(52000000002)};
    serveAlbum(videos, 2);
    const QString kept = folder() + u'/' + nameOf(videos[0]) + u".mp4"_s;
    writeFile(kept, "the user's own copy");

    FakeWindow window(site(AlbumPath), folder());
    window.setOverwrite(false);
    window.setAnswers({MessageAnswer::No});
    const JobSummary summary = run(window);
    QCOMPARE(window.messages().size(), 1);
    QVERIFY(window.messages().first().text.contains(nameOf(videos[0]) + u".mp4"_s));
    QCOMPARE(fileBytes(kept), QByteArray("the user's own copy"));
    QCOMPARE(summary.kept, 1);
    QCOMPARE(summary.saved, 1);
    QCOMPARE(fileBytes(folder() + u'/' + nameOf(videos[1]) + u".mp4"_s),
             videoBytes(streamPath(videos[1], u"orig"_s)));
}

void TestVideos::detailsBesideAVideo()
{
    const QList<SitePhoto> items{makePhotos(1).first(), makeVideo(52000000001)};
    serveAlbum(items, 2);
    FakeWindow window(site(AlbumPath), folder());
    window.setDetails(true);
    run(window);
    const QString video = nameOf(items[1]) + u".mp4"_s;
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
    run(window);
    QVERIFY(streamRequests().isEmpty());
    QVERIFY(folderEntries(folder()).isEmpty()); // nothing of it, no part file
    QVERIFY(!window.log().contains(downloadingVideo(videos[1])));
}

void TestVideos::hostileStreams_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<QJsonArray>("streams"); // the answer of getStreamInfo
    QTest::addColumn<bool>("hostileBody");   // else the stream answers a small MP4 file
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("notReady");

    const QString address = site(u"live/video/X/orig.mp4?s=1"_s);
    QJsonArray many;
    for (int i = 0; i < 10000; ++i)
        many.append(stream(u"type"_s + QString::number(i), address));
    QTest::newRow("no streams: not ready")
        << u"video"_s << QJsonArray() << false << QByteArray() << true;
    QTest::newRow("10,000 streams of unknown types")
        << u"video"_s << many << false << QByteArray() << false;
    QTest::newRow("another host") << u"video"_s
                                  << QJsonArray{stream(u"orig"_s,
                                                       u"http://192.0.2.1/live/video/X/orig.mp4"_s)}
                                  << false << QByteArray() << false;
    QTest::newRow("another scheme")
        << u"video"_s
        << QJsonArray{stream(u"orig"_s, QString(address).replace(u"http:"_s, u"ftp:"_s))} << false
        << QByteArray() << false;
    QTest::newRow("1 MiB address")
        << u"video"_s << QJsonArray{stream(u"orig"_s, address + QString(1 << 20, u'a'))} << false
        << QByteArray() << false;
    QTest::newRow("CR LF in the address")
        << u"video"_s << QJsonArray{stream(u"orig"_s, address + u"\r\nX-Evil: 1"_s)} << false
        << QByteArray() << false;
    const QJsonArray plain{stream(u"orig"_s, address)};
    QTest::newRow("an HTML page") << u"video"_s << plain << true
                                  << QByteArray("<!DOCTYPE html><html>sign in</html>") << false;
    QTest::newRow("a JPEG") << u"video"_s << plain << true << jpeg("poster") << false;
    QTest::newRow("0 bytes") << u"video"_s << plain << true << QByteArray() << false;
    QTest::newRow("media of another kind") << u"audio"_s << plain << false << QByteArray() << false;
}

void TestVideos::hostileStreams()
{
    QFETCH(QString, media);
    QFETCH(QJsonArray, streams);
    QFETCH(bool, hostileBody);
    QFETCH(QByteArray, body);
    QFETCH(bool, notReady);

    // The hostile video between two photos: it alone fails, and nothing of it stays.
    const QList<SitePhoto> photos = makePhotos(2);
    SitePhoto video = makeVideo(52000000001, {u"orig"_s});
    video.media = media;
    serveAlbum({photos[0], video, photos[1]}, 3);
    m_api->answerStreams(streamAnswer(streams));
    const QByteArray path = "/live/video/X/orig.mp4?s=1";
    m_server.serve(path, hostileBody ? body : videoBytes(u"X"_s));

    FakeWindow window(site(AlbumPath), folder());
    const JobSummary summary = run(window);
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    QCOMPARE(window.log().contains(failedLine(video)), !notReady);
    QCOMPARE(window.log().contains(u"Video \""_s + nameOf(video) +
                                   u"\" is not ready on the site yet."_s),
             notReady);
    QCOMPARE(window.log().last(), Done);
    QCOMPARE(summary.saved, 2);
    // An address on another host, or a broken one, is never fetched.
    const bool fetchable = media == u"video" && streams.size() == 1 &&
                           streams.first().toObject().value(u"_content"_s).toString() ==
                               site(QString::fromUtf8(path.mid(1)));
    QCOMPARE(m_server.requestedPaths().contains(path), fetchable);
    for (const QString &request : photoRequests(m_server))
        QVERIFY2(!request.startsWith(video.id), qPrintable(request)); // no still in its place
}

QTEST_GUILESS_MAIN(TestVideos)
#include "tst_Videos.moc"
