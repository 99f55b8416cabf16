// The stream a video is saved from: its best, asked for right before it is fetched and asked for
// again once its address has expired; hostile stream answers fail that video alone.
#include "FakeWindow.h"
#include "JobLines.h"
#include "ListingTestCase.h"
#include "PhotoHost.h"
#include "TestFiles.h"
#include "TodaysAlbum.h"
#include "TodaysSite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

// Checks which stream address a job fetches for a video, in what order it tries them and what it
// does when an answer or a body is bad. Each test serves an album, adjusts the stream answers or
// bodies, runs the job, then compares the requests, the folder and the log. The adjustments follow
// serveAlbum and come before runJob. streamAnswer and stream build hand-made API answers for the
// hostile rows, while the other tests let the FakeApi answer from the streams given to makeVideo.
Route streamAnswer(const QJsonArray &streams)
{
    Route route;
    // The answer reports "ok" even for an empty list, so the job sees a successful call that
    // offers no stream, not a failed one.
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

class TestVideoStreams : public ListingTestCase
{
    Q_OBJECT

private slots:
    void bestStream_data();
    void bestStream();
    void expiredAddress_data();
    void expiredAddress();
    void hostileStreams_data();
    void hostileStreams();
};

void TestVideoStreams::bestStream_data()
{
    QTest::addColumn<QStringList>("streams"); // in the answer's order
    QTest::addColumn<QString>("fetched");

    // The best stands last in the answer, so taking the first one listed would fail.
    QTest::newRow("the original first")
        << QStringList{u"360p"_s, u"1080p"_s, u"orig"_s} << u"orig"_s;
    QTest::newRow("only low resolutions: the highest")
        << QStringList{u"288p"_s, u"mobile"_s, u"360p"_s} << u"360p"_s;
    // Bare numbers rank by value, 700 over 300 and 100, and all of them before a device type.
    QTest::newRow("numbered by their number")
        << QStringList{u"100"_s, u"700"_s, u"300"_s, u"appletv"_s} << u"700"_s;
    QTest::newRow("device types last")
        << QStringList{u"mobile"_s, u"iphone_wifi"_s, u"appletv"_s} << u"appletv"_s;
    // The unknown type comes first and must neither be fetched nor stop the search.
    QTest::newRow("an unknown type is passed over")
        << QStringList{u"hologram"_s, u"720p"_s} << u"720p"_s;
}

void TestVideoStreams::bestStream()
{
    QFETCH(QStringList, streams);
    QFETCH(QString, fetched);

    const SitePhoto video = makeVideo(52000000001, streams);
    serveAlbum({video}, 1);
    FakeWindow window(site(AlbumPath), folder());
    runJob(window);
    QVERIFY(window.log().contains(downloadingVideo(video)));
    QCOMPARE(folderEntries(folder()), QStringList{videoName(video)});
    // The served bytes are made from the stream's path, so equal bytes prove which stream was
    // saved.
    QCOMPARE(fileBytes(folder() + u'/' + videoName(video)), videoBytes(streamPath(video, fetched)));
    // Exactly one request: the lesser streams are not tried once the best is saved.
    QCOMPARE(streamRequests(m_server), QStringList{fetched + u".mp4?s=1"_s});
}

void TestVideoStreams::expiredAddress_data()
{
    QTest::addColumn<int>("expiredAnswers");
    QTest::addColumn<QStringList>("fetched");
    QTest::addColumn<int>("streamCalls");
    QTest::addColumn<bool>("saved");

    // An address refused is asked for once more; refused again, the next stream follows.
    QTest::newRow("expired once: asked again")
        << 1 << QStringList{u"orig.mp4?s=0"_s, u"orig.mp4?s=1"_s} << 2 << true;
    // The first answer's orig address is refused, and so is the one from the second answer. The
    // job then takes 1080p from that second answer, is refused, and asks a third time, which
    // brings the fresh s=1 address: four fetches over three calls.
    QTest::newRow("expired twice: the next stream")
        << 2
        << QStringList{u"orig.mp4?s=0"_s, u"orig.mp4?s=0"_s, u"1080p.mp4?s=0"_s, u"1080p.mp4?s=1"_s}
        << 3 << true;
    // 100 is far more than the job asks for, so no address is ever fresh. Each of the two streams
    // gets two tries, which bounds the work at four fetches and three calls.
    QTest::newRow("never fresh: the video fails")
        << 100
        << QStringList{u"orig.mp4?s=0"_s, u"orig.mp4?s=0"_s, u"1080p.mp4?s=0"_s, u"1080p.mp4?s=0"_s}
        << 3 << false;
}

void TestVideoStreams::expiredAddress()
{
    QFETCH(int, expiredAnswers);
    QFETCH(QStringList, fetched);
    QFETCH(int, streamCalls);
    QFETCH(bool, saved);

    const SitePhoto video = makeVideo(52000000001, {u"orig"_s, u"1080p"_s});
    serveAlbum({video}, 1);
    m_api->signExpired(expiredAnswers);
    FakeWindow window(site(AlbumPath), folder());
    runJob(window);
    // Compares the order as well as the addresses, so a stream skipped or tried once too often
    // shows.
    QCOMPARE(streamRequests(m_server), fetched);
    QCOMPARE(m_api->methods().count(StreamMethod), streamCalls);
    QCOMPARE(folderEntries(folder()), saved ? QStringList{videoName(video)} : QStringList());
    QCOMPARE(window.log().contains(cannotDownload(video)), !saved);
    QCOMPARE(window.log().last(), Done);
}

void TestVideoStreams::hostileStreams_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<QJsonArray>("streams"); // the answer of getStreamInfo
    QTest::addColumn<bool>("hostileBody");   // else the stream answers a small MP4 file
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("notReady");

    const QString address = site(u"live/video/X/orig.mp4?s=1"_s);
    // Each entry carries an address that could be fetched; only the unknown types, type0 to
    // type9999, rule them out.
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
    // Replaced in a copy, because replace changes the string in place and the rows below still
    // need the address.
    QTest::newRow("another scheme")
        << u"video"_s
        << QJsonArray{stream(u"orig"_s, QString(address).replace(u"http:"_s, u"ftp:"_s))} << false
        << QByteArray() << false;
    // 1 << 20 adds 1,048,576 characters to an address that is good up to there.
    QTest::newRow("1 MiB address")
        << u"video"_s << QJsonArray{stream(u"orig"_s, address + QString(1 << 20, u'a'))} << false
        << QByteArray() << false;
    // Sent as it is, the CR LF would end the request line and turn the rest into a header of its
    // own.
    QTest::newRow("CR LF in the address")
        << u"video"_s << QJsonArray{stream(u"orig"_s, address + u"\r\nX-Evil: 1"_s)} << false
        << QByteArray() << false;
    // A good address for the rows below, so that the body, or in the last row the kind of media,
    // is what fails the video.
    const QJsonArray plain{stream(u"orig"_s, address)};
    QTest::newRow("an HTML page") << u"video"_s << plain << true
                                  << QByteArray("<!DOCTYPE html><html>sign in</html>") << false;
    QTest::newRow("a JPEG") << u"video"_s << plain << true << jpeg("poster") << false;
    // hostileBody is true here so that the empty body is really served; with false the test would
    // serve a small MP4 instead.
    QTest::newRow("0 bytes") << u"video"_s << plain << true << QByteArray() << false;
    QTest::newRow("media of another kind") << u"audio"_s << plain << false << QByteArray() << false;
}

void TestVideoStreams::hostileStreams()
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
    // All three are on the page, with the video in the middle, so the second photo shows whether
    // the job goes on after the failure.
    serveAlbum({photos[0], video, photos[1]}, 3);
    // Takes the place of the streams makeVideo was given, so the job sees only the row's answer.
    m_api->answerStreams(streamAnswer(streams));
    const QByteArray path = "/live/video/X/orig.mp4?s=1";
    m_server.serve(path, hostileBody ? body : videoBytes(u"X"_s));

    FakeWindow window(site(AlbumPath), folder());
    const JobSummary summary = runJob(window);
    QCOMPARE(folderEntries(folder()), savedNames(photos));
    // Each row expects one of two lines and the absence of the other: a video with no streams yet
    // is reported as not ready, the rest as failed downloads.
    QCOMPARE(window.log().contains(cannotDownload(video)), !notReady);
    QCOMPARE(window.log().contains(notReadyLine(video)), notReady);
    QCOMPARE(window.log().last(), Done);
    QCOMPARE(summary.saved, 2);
    // An address on another host, or a broken one, is never fetched.
    const bool fetchable = media == u"video" && streams.size() == 1 &&
                           streams.first().toObject().value(u"_content"_s).toString() ==
                               site(QString::fromUtf8(path.mid(1)));
    // True only for the HTML, JPEG and 0-byte rows, whose faults show after the fetch. The audio
    // row has the same good address, but its kind of media keeps the job from asking for it.
    QCOMPARE(m_server.requestedPaths().contains(path), fetchable);
    for (const QString &request : photoRequests(m_server))
        QVERIFY2(!request.startsWith(video.id), qPrintable(request)); // no still in its place
}

QTEST_GUILESS_MAIN(TestVideoStreams)
#include "tst_VideoStreams.moc"
