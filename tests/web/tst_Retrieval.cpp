/*
 * Runs photo downloads and page reads against a local HTTP server whose routes are told how to
 * answer, stall or break off. After a transfer the tests look at three things: the TransferEnd it
 * reports, the bytes under the target's name, and whether a stray file is left in the photo folder
 * or the folder for page files. Calls through m_retrieval return when the transfer is over; tests
 * that must act during a transfer begin it themselves and hold the pending object. Page decoding
 * is checked on PageLineDecoder directly and again through the server.
 */
#include "DownloadService.h"
#include "FakeProgressView.h"
#include "PageText.h"
#include "Retrieval.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "WaitingRetrieval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A JPEG file's first bytes, then a pattern.
QByteArray photoBytes(qsizetype size)
{
    // The pattern repeats only after 251 bytes, as 31 and 251 have no common factor: 0, 31, 62 up
    // to 248, then 28. A piece lost, doubled or shifted by less than that changes the bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 31 % 251);
    // Cut back to the asked size, so that the JPEG start counts as part of it and tests can reckon
    // with exact lengths.
    return jpeg(bytes).left(size);
}

} // namespace

// Both enums are column types in the data tables, which hold their values as QVariant.
Q_DECLARE_METATYPE(Shutterhoard::Testing::ReplyMode)
Q_DECLARE_METATYPE(Shutterhoard::TransferEnd)

class TestRetrieval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void transferOutcome_data();
    void transferOutcome();
    void newPhotoTakesNoOtherName_data();
    void newPhotoTakesNoOtherName();
    void photoKeepsTheHostsTime_data();
    void photoKeepsTheHostsTime();
    void onlyAWholeImageIsAPhoto_data();
    void onlyAWholeImageIsAPhoto();
    void refusedConnectionFails();
    void unwritableTargetFails();
    void folderErrorsAreTold_data();
    void folderErrorsAreTold();
    void retryAfterIsRead_data();
    void retryAfterIsRead();
    void acceptanceIsToldAsTheAnswerBegins_data();
    void acceptanceIsToldAsTheAnswerBegins();
    void onlyWebAddressesAreTransferred_data();
    void onlyWebAddressesAreTransferred();
    void redirectIsReportedAndCancelled();
    void uncancelledRedirectIsFollowed();
    void cancelAllEndsEveryTransferAtOnce();
    void progressReachesTheBar();
    void unknownTotalIsReportedUnknown();
    void userAgentNamesTheProgram();
    void httpsNeedsAVerifiedCertificate();

    void pageDecoding_data();
    void pageDecoding();
    void cookiesStayWithTheirHost();
    void pageCharsets_data();
    void pageCharsets();
    void readPageLinesReplacesLines();
    void failedReadKeepsLinesAndLeavesNoFile();
    void oversizedPageFails();
    void cancelWhileAPageIsReadEndsTheRead();
    void pageWithALineLongerThanAnyIsRefused_data();
    void pageWithALineLongerThanAnyIsRefused();
    void tricklingPageOrAnswerIsCut_data();
    void tricklingPageOrAnswerIsCut();

private:
    TestHttpServer m_server;
    // The stall time. It is short so that the stalling rows end soon, yet longer than the pauses
    // of a Drip, which must still complete.
    DownloadService m_service{500ms};
    FakeProgressView m_view;
    // Takes the service and the view at construction, so it must be declared after both.
    WaitingRetrieval m_retrieval{m_service, m_view};
    QTemporaryDir m_tempRoot;
    // Lies inside m_tempRoot and is declared after it, so it is removed first.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestRetrieval::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_tempRoot.isValid());
    // Page files go to a folder of this test's own, so leftovers can be counted.
    QVERIFY(QDir(m_tempRoot.path()).mkdir(u"pages"_s));
    // QDir::tempPath() reads TMPDIR on Unix. It is set before the first page is read, so every
    // page file of this run lands here.
    qputenv("TMPDIR", QFile::encodeName(m_tempRoot.filePath(u"pages"_s)));
    // Makes sure that Qt took the setting; otherwise the later checks for leftovers would look
    // into a folder shared with other programs.
    QCOMPARE(QDir::tempPath(), QDir(m_tempRoot.filePath(u"pages"_s)).canonicalPath());
}

// Runs before each data row too, so no row sees files, progress or requests of the one before.
void TestRetrieval::init()
{
    m_folder = std::make_unique<QTemporaryDir>(m_tempRoot.filePath(u"photos-XXXXXX"_s));
    QVERIFY(m_folder->isValid());
    // The object is assigned a new value and not replaced, because m_retrieval goes on using it.
    // This also drops a callback set by an earlier test, whose captured locals are gone by now.
    m_view = FakeProgressView();
    m_server.clearRequests();
}

void TestRetrieval::transferOutcome_data()
{
    QTest::addColumn<ReplyMode>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("existingTarget");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<TransferEnd>("end");

    QTest::newRow("whole body") << ReplyMode::Normal << 200 << false << true
                                << TransferEnd::Completed;
    QTest::newRow("replaces existing file")
        << ReplyMode::Normal << 200 << true << true << TransferEnd::Completed;
    QTest::newRow("chunked") << ReplyMode::Chunked << 200 << false << true
                             << TransferEnd::Completed;
    QTest::newRow("no length, ends at close")
        << ReplyMode::CloseDelimited << 200 << false << true << TransferEnd::Completed;
    QTest::newRow("slow drip") << ReplyMode::Drip << 200 << false << true << TransferEnd::Completed;
    // 204 is a success to HTTP but brings no content, so it ends as NotAPhoto and not as Refused.
    QTest::newRow("status 204 is no photo")
        << ReplyMode::Normal << 204 << false << false << TransferEnd::NotAPhoto;
    QTest::newRow("not found") << ReplyMode::Normal << 404 << false << false
                               << TransferEnd::Refused;
    QTest::newRow("not found keeps old file")
        << ReplyMode::Normal << 404 << true << false << TransferEnd::Refused;
    QTest::newRow("server error") << ReplyMode::Normal << 500 << false << false
                                  << TransferEnd::Refused;
    // 199 is an interim status, after which a final answer must follow. None comes, so there is no
    // status to refuse and the transfer fails as a network error.
    QTest::newRow("status 100-range")
        << ReplyMode::Normal << 199 << false << false << TransferEnd::NetworkError;
    // Without a Location there is nowhere to go, so this counts as a refusal by status and not as
    // a redirect.
    QTest::newRow("redirect status without location")
        << ReplyMode::Normal << 302 << false << false << TransferEnd::Refused;
    // From here on, the rows that break off mid-body have an old photo in place: the half that
    // arrived must not touch it.
    QTest::newRow("body shorter than its length")
        << ReplyMode::ShortBody << 200 << true << false << TransferEnd::NetworkError;
    QTest::newRow("reset mid-body")
        << ReplyMode::ResetMidBody << 200 << true << false << TransferEnd::NetworkError;
    // The silence may begin before the head, after it or mid-body; all three must end as Stalled.
    QTest::newRow("stall before body times out")
        << ReplyMode::StallBeforeBody << 200 << false << false << TransferEnd::Stalled;
    QTest::newRow("stall mid-body times out")
        << ReplyMode::StallMidBody << 200 << true << false << TransferEnd::Stalled;
    QTest::newRow("no answer times out")
        << ReplyMode::NoAnswer << 200 << false << false << TransferEnd::Stalled;
}

void TestRetrieval::transferOutcome()
{
    QFETCH(ReplyMode, mode);
    QFETCH(int, status);
    QFETCH(bool, existingTarget);
    QFETCH(bool, expected);

    Route route;
    route.status = status;
    route.mode = mode;
    // A 204 carries no body by definition. The dripping route gets only 2000 bytes, since its
    // pauses would make 300000 take far too long.
    route.body = status == 204 ? QByteArray() : photoBytes(mode == ReplyMode::Drip ? 2000 : 300000);
    m_server.setRoute("/photo.jpg", route);
    const QString target = m_folder->filePath(QStringLiteral("photo.jpg"));
    const QByteArray old = "the old photo";
    if (existingTarget)
        writeFile(target, old);

    QCOMPARE(m_retrieval.downloadPhoto(m_server.url(QStringLiteral("/photo.jpg")), target),
             expected);
    QFETCH(TransferEnd, end);
    QCOMPARE(m_retrieval.lastResult().end, end);
    // The status is compared only for ends at which a final answer was read; a stalled or broken
    // transfer may have none.
    if (end == TransferEnd::Completed || end == TransferEnd::Refused)
        QCOMPARE(m_retrieval.lastResult().status, status);
    if (expected)
        QCOMPARE(fileBytes(target), route.body);
    else if (existingTarget)
        QCOMPARE(fileBytes(target), old);
    else
        QVERIFY(!QFile::exists(target));
    // The condition groups as (expected || existingTarget) ? ... : ..., so the photo is listed if
    // it was saved or was there before. Anything else in the folder would be a leftover of the
    // transfer.
    QCOMPARE(folderEntries(m_folder->path()),
             expected || existingTarget ? QStringList{QStringLiteral("photo.jpg")} : QStringList());
}

void TestRetrieval::newPhotoTakesNoOtherName_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("a new photo: its own name at once") << false;
    QTest::newRow("replacing one: a hidden name for the rename") << true;
}

// A name given in the folder is one a killed program would leave: a new photo gets none but its
// own, linked in one step.
void TestRetrieval::newPhotoTakesNoOtherName()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, existing);
    // Tried in the photo folder itself, because support for unnamed files depends on the file
    // system. The probe is closed at once and leaves no name behind.
    const int unnamed = ::open(QFile::encodeName(m_folder->path()).constData(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed < 0)
        QSKIP("this file system has no unnamed files: photos are written under a hidden name");
    ::close(unnamed);
    m_server.serve("/photo.jpg", photoBytes(300000));
    const QString target = m_folder->filePath(u"photo.jpg"_s);
    if (existing)
        writeFile(target, "the old photo");
    // Begun after the old photo is written, so that its creation is not counted. Non-blocking, so
    // that the read loop below ends when no event is left instead of waiting for more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // IN_CREATE reports a new name, also one made by linking; IN_MOVED_TO reports the name at
    // which a rename arrives.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(m_folder->path()).constData(),
                                IN_CREATE | IN_MOVED_TO) >= 0);
    QVERIFY(m_retrieval.downloadPhoto(m_server.url(u"/photo.jpg"_s), target));
    QStringList named;
    // Events are read in place through a cast pointer, so the buffer needs the alignment of the
    // struct.
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t size = ::read(watch, events, sizeof events); size > 0;
         size = ::read(watch, events, sizeof events)) {
        // Events follow each other with varying sizes: a fixed part, then len bytes of name,
        // padding included. With the usual 16 byte struct, "photo.jpg" and its ending NUL are
        // padded to 16, so the next event starts 32 bytes on.
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            if (event->len > 0)
                named.append(QFile::decodeName(event->name));
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    // A link cannot take a name that exists, but a rename can. So a replacement shows two names,
    // the hidden one and then the photo's, while a new photo shows only its own.
    QCOMPARE(named.size(), existing ? 2 : 1);
    QCOMPARE(named.last(), u"photo.jpg"_s);
    if (existing)
        QVERIFY2(named.first().startsWith(u".photo.jpg."_s) && named.first().endsWith(u".part"_s),
                 qPrintable(named.first()));
    QCOMPARE(fileBytes(target), photoBytes(300000));
#else
    QSKIP("unnamed files are Linux's");
#endif
}

void TestRetrieval::photoKeepsTheHostsTime_data()
{
    QTest::addColumn<QByteArray>("lastModified"); // none when empty
    QTest::addColumn<QDateTime>("time");          // invalid: the time of saving
    QTest::newRow("the host's time") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT")
                                     << QDateTime(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC);
    QTest::newRow("none") << QByteArray() << QDateTime();
    QTest::newRow("garbage") << QByteArray("yesterday, around noon") << QDateTime();
    // From here to the year 0099 the dates are well formed but not believable for a photo; the
    // file then keeps the time of saving, as if no date had come.
    QTest::newRow("before 1995") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << QDateTime();
    QTest::newRow("far in the future")
        << QByteArray("Fri, 01 Jan 2100 00:00:00 GMT") << QDateTime();
    QTest::newRow("huge") << QByteArray("Fri, 01 Jan 99999999999 00:00:00 GMT") << QDateTime();
    QTest::newRow("year 0001, a zero time")
        << QByteArray("Mon, 01 Jan 0001 00:00:00 GMT") << QDateTime();
    QTest::newRow("year 0099") << QByteArray("Thu, 01 Jan 0099 00:00:00 GMT") << QDateTime();
    const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(120);
    // An HTTP date has whole seconds, so the milliseconds are taken off: 12:00:00.345 is expected
    // back as 12:00:00.000.
    const QDateTime soonInSeconds = soon.addMSecs(-soon.time().msec());
    // The format spells English day and month names whatever the system's language, as toString()
    // with a format uses the C locale.
    QTest::newRow("two minutes ahead: a clock's skew")
        << soon.toString(u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1() << soonInSeconds;
    // Two minutes ahead pass as a clock's skew, an hour does not; the limit lies somewhere between
    // these rows.
    QTest::newRow("an hour ahead") << QDateTime::currentDateTimeUtc()
                                          .addSecs(3600)
                                          .toString(u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s)
                                          .toLatin1()
                                   << QDateTime();
}

void TestRetrieval::photoKeepsTheHostsTime()
{
    QFETCH(QByteArray, lastModified);
    QFETCH(QDateTime, time);
    Route route{200, photoBytes(5000), {}, ReplyMode::Normal, 0, 429, {}};
    if (!lastModified.isEmpty())
        route.headers.append({QByteArray("Last-Modified"), lastModified});
    m_server.setRoute("/photo.jpg", route);
    const QString target = m_folder->filePath(u"photo.jpg"_s);
    // Two seconds of room on either side, as a file system may store times more coarsely than the
    // clock gives them.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    QVERIFY(m_retrieval.downloadPhoto(m_server.url(u"/photo.jpg"_s), target));
    const QDateTime modified = QFileInfo(target).lastModified().toUTC();
    if (time.isValid())
        QCOMPARE(modified, time);
    else
        QVERIFY2(modified >= before && modified <= QDateTime::currentDateTimeUtc().addSecs(2),
                 qPrintable(modified.toString(Qt::ISODate)));
}

void TestRetrieval::onlyAWholeImageIsAPhoto_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<ReplyMode>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArrayList>("headers"); // "Name: value"
    QTest::addColumn<TransferEnd>("end");

    const QByteArray photo = photoBytes(200000);
    const QByteArrayList none;
    // The bytes begin like a JPEG and their number fits the answer's length; only the status tells
    // that this is a part of the photo.
    QTest::newRow("206 to a request without Range")
        << 206 << ReplyMode::Normal << photo.left(1000)
        << QByteArrayList{"Content-Range: bytes 0-999/200000"} << TransferEnd::NotAPhoto;
    QTest::newRow("empty 200") << 200 << ReplyMode::Normal << QByteArray() << none
                               << TransferEnd::NotAPhoto;
    QTest::newRow("empty 200 without a length")
        << 200 << ReplyMode::CloseDelimited << QByteArray() << none << TransferEnd::NotAPhoto;
    QTest::newRow("HTML 200") << 200 << ReplyMode::Normal
                              << QByteArray("<html>This photo is not available</html>")
                              << QByteArrayList{"Content-Type: text/html"}
                              << TransferEnd::NotAPhoto;
    QTest::newRow("a short body that is no image")
        << 200 << ReplyMode::Normal << QByteArray("gone") << none << TransferEnd::NotAPhoto;
    // The body is in fact a plain photo. The header alone refuses it, before any byte is looked
    // at.
    QTest::newRow("compressed anyway")
        << 200 << ReplyMode::Normal << photo << QByteArrayList{"Content-Encoding: gzip"}
        << TransferEnd::NotAPhoto;
    // The route ends at the close and so announces no length of its own; the broken one is the
    // only one the client sees.
    QTest::newRow("invalid length")
        << 200 << ReplyMode::CloseDelimited << photo << QByteArrayList{"Content-Length: 12ab"}
        << TransferEnd::NotAPhoto;
    // In this mode the server also announces the body's real length, so the added 5 contradicts
    // it.
    QTest::newRow("conflicting lengths")
        << 200 << ReplyMode::Normal << photo << QByteArrayList{"Content-Length: 5"}
        << TransferEnd::NotAPhoto;
    // Here bytes keep arriving, so the stall time never runs out; the pace is what ends these two,
    // hence TooSlow and not Stalled.
    QTest::newRow("a head trickling line by line")
        << 200 << ReplyMode::TrickleHead << photo << none << TransferEnd::TooSlow;
    QTest::newRow("a body crawling")
        << 200 << ReplyMode::Crawl << photo << none << TransferEnd::TooSlow;
    QTest::newRow("PNG") << 200 << ReplyMode::Normal << QByteArray("\x89PNG\r\n\x1A\n....") << none
                         << TransferEnd::Completed;
    QTest::newRow("GIF") << 200 << ReplyMode::Normal << QByteArray("GIF89a") << none
                         << TransferEnd::Completed;
    // The size is given because of the NUL bytes in the literal. Chunked, so the signature is also
    // checked where no length is announced.
    QTest::newRow("WebP") << 200 << ReplyMode::Chunked << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)
                          << none << TransferEnd::Completed;
}

void TestRetrieval::onlyAWholeImageIsAPhoto()
{
    QFETCH(int, status);
    QFETCH(ReplyMode, mode);
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayList, headers);
    QFETCH(TransferEnd, end);
    Route route{status, body, {}, mode, 0, 429, {}};
    // Split at the first colon only, so values such as dates may hold colons of their own.
    for (const QByteArray &header : headers)
        route.headers.append(
            {header.left(header.indexOf(':')), header.mid(header.indexOf(':') + 1).trimmed()});
    m_server.setRoute("/photo.jpg", route);
    const QString target = m_folder->filePath(u"photo.jpg"_s);
    // Each row starts with an old photo in place, so a refusal is also a check that nothing was
    // overwritten.
    writeFile(target, "the old photo");
    const bool saved = m_retrieval.downloadPhoto(m_server.url(u"/photo.jpg"_s), target);
    QCOMPARE(m_retrieval.lastResult().end, end);
    // Completed is the one end for which the call may return true.
    QCOMPARE(saved, end == TransferEnd::Completed);
    QCOMPARE(fileBytes(target), saved ? body : QByteArray("the old photo"));
    QCOMPARE(folderEntries(m_folder->path()), QStringList{u"photo.jpg"_s});
    // A photo is asked for without compression; a page may come compressed.
    QVERIFY(!m_server.requests().last().headers.contains("accept-encoding"));
}

void TestRetrieval::refusedConnectionFails()
{
    // Listening on a free port and closing it again gives an address at which nothing answers, so
    // the connection is refused at once.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    const QString address = QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(port);
    closed.close();
    QVERIFY(!m_retrieval.downloadPhoto(address, m_folder->filePath(QStringLiteral("x.jpg"))));
    QVERIFY(folderEntries(m_folder->path()).isEmpty());
    // libcurl's own words for the failure name the address, not only the kind of error.
    QCOMPARE(m_retrieval.lastResult().end, TransferEnd::NetworkError);
    QVERIFY2(m_retrieval.lastResult().detail.contains(u" port "_s + port),
             qPrintable(m_retrieval.lastResult().detail));
}

void TestRetrieval::unwritableTargetFails()
{
    m_server.serve("/a.jpg", jpeg("data"));
    const QString address = m_server.url(QStringLiteral("/a.jpg"));
    // The folder "missing" is not created on the way: a photo goes only into a folder that exists.
    QVERIFY(
        !m_retrieval.downloadPhoto(address, m_folder->filePath(QStringLiteral("missing/a.jpg"))));
    QCOMPARE(m_retrieval.lastResult().end, TransferEnd::WriteFailed);
    // 300 letters pass the 255 bytes that common file systems allow for one name.
    QVERIFY(!m_retrieval.downloadPhoto(address, m_folder->filePath(QString(300, u'n'))));
    QCOMPARE(m_retrieval.lastResult().end, TransferEnd::NameRefused);
    QVERIFY(!m_retrieval.downloadPhoto(address, QString()));
    QVERIFY(folderEntries(m_folder->path()).isEmpty());
    // A folder standing under the target's name takes no rename.
    QVERIFY(QDir(m_folder->path()).mkdir(u"b.jpg"_s));
    // The photo can be written here, since the folder takes new files; only the last step, giving
    // it its name, fails. The hidden file must then be removed, as the next list shows.
    QVERIFY(!m_retrieval.downloadPhoto(address, m_folder->filePath(u"b.jpg"_s)));
    QCOMPARE(m_retrieval.lastResult().end, TransferEnd::CommitFailed);
    QCOMPARE(folderEntries(m_folder->path()), QStringList{u"b.jpg"_s});
}

void TestRetrieval::folderErrorsAreTold_data()
{
    QTest::addColumn<QString>("target"); // inside the test folder, which holds a file "file"
    // The path below the test folder, with its own folder part where the row needs one.
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("folderRefused");
    QTest::newRow("folder gone") << u"gone/a.jpg"_s << int(TransferEnd::WriteFailed) << true;
    // "file" is a plain file, so no path can lead through it; that concerns any photo meant for
    // this folder.
    QTest::newRow("a file where the folder was")
        << u"file/a.jpg"_s << int(TransferEnd::WriteFailed) << true;
    // Another name would be taken by the same folder, so folderRefused stays false.
    QTest::newRow("a name too long for the file system")
        << QString(300, u'n') << int(TransferEnd::NameRefused) << false;
}

// A folder that refuses every file is told apart from one name it refuses: the job ends on the
// first, and goes on to the next photo on the second.
void TestRetrieval::folderErrorsAreTold()
{
    QFETCH(QString, target);
    QFETCH(int, end);
    QFETCH(bool, folderRefused);
    writeFile(m_folder->filePath(u"file"_s), "x");
    m_server.serve("/a.jpg", jpeg("a"));
    QVERIFY(!m_retrieval.downloadPhoto(m_server.url(u"/a.jpg"_s), m_folder->filePath(target)));
    QCOMPARE(int(m_retrieval.lastResult().end), end);
    // The two kinds of failure need different ends as well as this flag, which is what a caller
    // with more photos to save can decide on.
    QCOMPARE(m_retrieval.lastResult().folderRefused, folderRefused);
    QCOMPARE(folderEntries(m_folder->path()), QStringList{u"file"_s});
}

void TestRetrieval::retryAfterIsRead_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<qint64>("seconds"); // -1: none
    QTest::newRow("429 in seconds") << 429 << QByteArray("7") << qint64(7);
    // A date that has passed means no wait at all, 0, and must not be mixed up with a missing
    // value, -1.
    QTest::newRow("503 as a date in the past")
        << 503 << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << qint64(0);
    QTest::newRow("429 without it") << 429 << QByteArray() << qint64(-1);
    QTest::newRow("unreadable") << 429 << QByteArray("soon") << qint64(-1);
}

void TestRetrieval::retryAfterIsRead()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(qint64, seconds);
    Route route;
    route.status = status;
    route.body = "slow down";
    // An empty column leaves the header out altogether instead of sending it without a value.
    if (!retryAfter.isEmpty())
        route.headers.append({"Retry-After", retryAfter});
    m_server.setRoute("/busy.jpg", route);
    QVERIFY(
        !m_retrieval.downloadPhoto(m_server.url(u"/busy.jpg"_s), m_folder->filePath(u"b.jpg"_s)));
    const TransferResult &result = m_retrieval.lastResult();
    QCOMPARE(result.end, TransferEnd::Refused);
    QCOMPARE(result.status, status);
    QCOMPARE(result.retryAfterSeconds.value_or(-1), seconds);
}

// A photo's host is known to have taken its request as the answer begins: a photo's body of
// seconds does not hold back what the host's pace lets go next.
void TestRetrieval::acceptanceIsToldAsTheAnswerBegins_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a photo whose body trickles") << 200 << false << true;
    // The photo behind the redirect would be accepted, but beginPhoto() does not follow it, so no
    // acceptance may be told for the first address.
    QTest::newRow("a redirect to it") << 200 << true << false;
    // 206 lies in the success range, yet the head already rules the photo out, so the signal must
    // wait for more than a 2xx.
    QTest::newRow("a success that is no photo at its head") << 206 << false << false;
    QTest::newRow("too many requests") << 429 << false << false;
    QTest::newRow("unavailable") << 503 << false << false;
    QTest::newRow("not found") << 404 << false << false;
}

void TestRetrieval::acceptanceIsToldAsTheAnswerBegins()
{
    QFETCH(int, status);
    QFETCH(bool, redirected);
    QFETCH(bool, accepted);
    Route route;
    route.status = status;
    // The body comes in small pieces with pauses, which leaves a clear gap between the head and
    // the last byte.
    route.mode = ReplyMode::Drip;
    route.body = photoBytes(4000);
    m_server.setRoute("/drip.jpg", route);
    m_server.redirect("/moved.jpg", u"/drip.jpg"_s);
    const std::unique_ptr<PendingTransfer> pending = m_retrieval.retrieval().beginPhoto(
        m_server.url(redirected ? u"/moved.jpg"_s : u"/drip.jpg"_s), m_folder->filePath(u"d.jpg"_s),
        WholeFile::Image);
    int told = 0;
    qint64 receivedWhenTold = -1;
    // Connected before waitFor() turns the event loop. The count is recorded only while the
    // transfer runs, so a signal that came with the end would leave -1 and fail the comparison
    // below.
    connect(pending.get(), &PendingTransfer::accepted, this, [&] {
        ++told;
        if (!pending->isFinished())
            receivedWhenTold = m_view.received();
    });
    QCOMPARE(waitFor(*pending).ok(), accepted);
    QCOMPARE(told, accepted ? 1 : 0);
    // Told before the body came: the progress had not yet reached its end.
    if (accepted) {
        // At least 0 shows that it was told during the transfer, and less than 4000 that the body
        // had not fully come.
        QCOMPARE_GE(receivedWhenTold, 0);
        QCOMPARE_LT(receivedWhenTold, route.body.size());
    }
}

void TestRetrieval::onlyWebAddressesAreTransferred_data()
{
    QTest::addColumn<QString>("address");
    // libcurl could read this one from the local disk, so the scheme has to be checked before the
    // address reaches it.
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.jpg");
    QTest::newRow("data") << QStringLiteral("data:text/plain,hello");
    QTest::newRow("no scheme") << QStringLiteral("/photo.jpg");
    QTest::newRow("empty") << QString();
}

void TestRetrieval::onlyWebAddressesAreTransferred()
{
    QFETCH(QString, address);
    QVERIFY(!m_retrieval.downloadPhoto(address, m_folder->filePath(QStringLiteral("x.jpg"))));
    QCOMPARE(m_retrieval.lastResult().end, TransferEnd::SchemeRefused);
    QVERIFY(folderEntries(m_folder->path()).isEmpty());
    // No notification at all: the address is turned down before any transfer is shown as begun.
    QCOMPARE(m_view.notifications(), 0);
}

void TestRetrieval::redirectIsReportedAndCancelled()
{
    m_server.serve("/large.jpg", photoBytes(1000));
    // Five redirects may open one new connection in all, or none if one from an earlier test is
    // still open.
    const int connectionsBefore = m_server.acceptedConnections();
    for (int status : {301, 302, 303, 307, 308}) {
        // Empties the record, so that the paths compared below belong to this status alone.
        m_server.clearRequests();
        m_server.redirect("/photo_o.jpg", m_server.url(QStringLiteral("/large.jpg")), status);
        const QString target = m_folder->filePath(QStringLiteral("photo.jpg"));
        QVERIFY2(!m_retrieval.downloadPhoto(m_server.url(QStringLiteral("/photo_o.jpg")), target),
                 qPrintable(QString::number(status)));
        QCOMPARE(m_retrieval.lastResult().end, TransferEnd::Redirected);
        QVERIFY(folderEntries(m_folder->path()).isEmpty());
        // The redirect's target was never asked for: its address is reported, not followed.
        QCOMPARE(m_server.requestedPaths(), QList<QByteArray>{"/photo_o.jpg"});
    }
    // A refused redirect that has arrived whole keeps its connection for the next request.
    QCOMPARE_LE(m_server.acceptedConnections() - connectionsBefore, 1);
}

void TestRetrieval::uncancelledRedirectIsFollowed()
{
    const QByteArray body = photoBytes(5000);
    m_server.serve("/large.jpg", body);
    m_server.redirect("/photo_o.jpg", QStringLiteral("/large.jpg"));
    // Following redirects must not open a way to other schemes than the web's, so this one has to
    // fail although redirects are allowed here.
    m_server.redirect("/elsewhere.jpg", QStringLiteral("file:///etc/hostname"));
    const QString target = m_folder->filePath(QStringLiteral("photo.jpg"));
    // Leaves its bool untouched, so nothing cancels the transfer when the redirect is reported.
    const auto ignore = [](const DownloadProgress &, bool &) {};
    QVERIFY(transfer(m_service, m_server.url(QStringLiteral("/photo_o.jpg")), target, ignore).ok());
    QCOMPARE(fileBytes(target), body);
    QVERIFY(!transfer(m_service, m_server.url(QStringLiteral("/elsewhere.jpg")),
                      m_folder->filePath(QStringLiteral("other.jpg")), ignore)
                 .ok());
    // A relative Location: it resolves to /loop.jpg itself, so each answer leads back to the same
    // address.
    m_server.redirect("/loop.jpg", QStringLiteral("loop.jpg"));
    m_server.clearRequests();
    QVERIFY(!transfer(m_service, m_server.url(QStringLiteral("/loop.jpg")),
                      m_folder->filePath(QStringLiteral("other.jpg")), ignore)
                 .ok());
    // More than 2 shows that redirects were followed, fewer than 100 that a limit ended the loop.
    // The exact limit is left open.
    QCOMPARE_GT(m_server.requestedPaths().size(), 2);
    QCOMPARE_LT(m_server.requestedPaths().size(), 100);
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("other.jpg"))));
}

void TestRetrieval::cancelAllEndsEveryTransferAtOnce()
{
    Route route;
    route.body = photoBytes(100000);
    route.mode = ReplyMode::StallMidBody;
    m_server.setRoute("/stall.jpg", route);
    m_server.setRoute("/stall2.jpg", route);
    // The route is reused for the page: 30 bytes a line and 10000 lines make 300000 bytes.
    route.body = QByteArray("<div>a line of the page</div>\n").repeated(10000);
    m_server.setRoute("/stall/", route);
    DownloadService patient; // the stall timeout is far away: only the cancel ends them
    Retrieval retrieval(patient, m_view);
    std::unique_ptr<PendingTransfer> photos[] = {
        retrieval.beginPhoto(m_server.url(u"/stall.jpg"_s), m_folder->filePath(u"a.jpg"_s)),
        retrieval.beginPhoto(m_server.url(u"/stall2.jpg"_s), m_folder->filePath(u"b.jpg"_s))};
    const std::unique_ptr<PendingRead> page = retrieval.beginPage(m_server.url(u"/stall/"_s));
    // All three must be under way before the cancel, or one that had not begun would pass without
    // being tested.
    QTRY_COMPARE(m_server.requestedPaths().size(), 3);
    // The bodies have begun: every half that the site sends has come.
    const qint64 halves = 2 * (photoBytes(100000).size() / 2) + route.body.size() / 2;
    QTRY_COMPARE_WITH_TIMEOUT(m_view.received(), halves, 20000);
    retrieval.cancelAll(u"stopped"_s);
    // No event is handled between cancelAll() and these checks, so the transfers must be finished
    // when the call returns.
    for (const std::unique_ptr<PendingTransfer> &photo : photos) {
        QVERIFY(photo->isFinished());
        QCOMPARE(photo->result().end, TransferEnd::Cancelled);
    }
    QVERIFY(page->isFinished());
    QCOMPARE(page->result().end, TransferEnd::Cancelled);
    // Half of the page had come, but a cancelled read hands out none of it.
    QVERIFY(page->takeLines().isEmpty());
    QVERIFY(folderEntries(m_folder->path()).isEmpty());
    // The photo folder and the folder for page files are both empty: the part files went with
    // their transfers.
    QVERIFY(folderEntries(QDir::tempPath()).isEmpty());
}

void TestRetrieval::progressReachesTheBar()
{
    const QByteArray body = photoBytes(200000);
    m_server.serve("/a.jpg", body);
    // -2 means that nothing is recorded yet, so only the first notification with bytes sets it.
    qint64 expectedAtFirstBytes = -2;
    bool unknownShown = false;
    m_view.setOnNotification([&] {
        if (m_view.received() > 0 && expectedAtFirstBytes == -2)
            expectedAtFirstBytes = m_view.expected();
        // The first notification is left out, as the total cannot be known before the answer's
        // head; a negative value stands for unknown.
        unknownShown |= m_view.notifications() > 1 && m_view.expected() < 0;
    });
    QVERIFY(m_retrieval.downloadPhoto(m_server.url(QStringLiteral("/a.jpg")),
                                      m_folder->filePath(QStringLiteral("a.jpg"))));
    QCOMPARE(expectedAtFirstBytes, body.size());
    QVERIFY(!unknownShown); // the length is known from the answer's head on
    QCOMPARE(m_view.expected(), body.size());
    QCOMPARE(m_view.received(), body.size());
    // One transfer starts the bar once, however many notifications follow.
    QCOMPARE(m_view.starts(), 1);
}

void TestRetrieval::unknownTotalIsReportedUnknown()
{
    Route route;
    route.body = photoBytes(3000000); // large enough to arrive in several pieces
    route.mode = ReplyMode::Chunked;
    m_server.setRoute("/a.jpg", route);
    bool unknownShown = false;
    // The opposite of the test above: without an announced length, later notifications must show
    // the total as unknown and not as a guess or 0.
    m_view.setOnNotification(
        [&] { unknownShown |= m_view.notifications() > 1 && m_view.expected() < 0; });
    QVERIFY(m_retrieval.downloadPhoto(m_server.url(QStringLiteral("/a.jpg")),
                                      m_folder->filePath(QStringLiteral("a.jpg"))));
    QVERIFY(unknownShown);
    QCOMPARE(m_view.received(), route.body.size());
}

void TestRetrieval::userAgentNamesTheProgram()
{
    m_server.serve("/a.jpg", jpeg("x"));
    QVERIFY(m_retrieval.downloadPhoto(m_server.url(QStringLiteral("/a.jpg")),
                                      m_folder->filePath(QStringLiteral("a.jpg"))));
    // value(0) gives an empty record if no request came, so the check fails instead of reading
    // past the list.
    QVERIFY(m_server.requests().value(0).headers.value("user-agent").startsWith("Shutterhoard/"));
}

void TestRetrieval::httpsNeedsAVerifiedCertificate()
{
    QTemporaryDir certificateFolder;
    const auto certificates = TestCertificates::make(certificateFolder.path());
    // make() gives nothing when the certificates could not be made, and the lines below
    // dereference its result.
    QVERIFY2(certificates, "the openssl command could not make the test certificates");
    TestHttpServer trusted;
    QVERIFY(trusted.listenTls(certificates->trustedServer));
    trusted.serve("/a.jpg", jpeg("over tls"));
    TestHttpServer untrusted;
    QVERIFY(untrusted.listenTls(certificates->untrustedServer));
    // The same body under the same path as on the other server, so only the certificate can make
    // the outcome differ.
    untrusted.serve("/a.jpg", jpeg("over tls"));

    // A service of its own, so that the test authority does not reach m_service, which serves
    // below as the case without it.
    DownloadService service;
    service.setCertificateAuthorityFile(certificates->authorityFile);
    WaitingRetrieval retrieval(service, m_view);
    const QString good = m_folder->filePath(u"good.jpg"_s);
    QVERIFY(retrieval.downloadPhoto(trusted.url(u"/a.jpg"_s), good));
    QCOMPARE(fileBytes(good), jpeg("over tls"));
    QVERIFY(!retrieval.downloadPhoto(untrusted.url(u"/a.jpg"_s), m_folder->filePath(u"bad.jpg"_s)));
    QCOMPARE(retrieval.lastResult().end, TransferEnd::NetworkError);
    QVERIFY2(!retrieval.lastResult().detail.isEmpty(), "libcurl's words are kept");
    // Without the test authority, the system's authorities do not vouch for the server.
    QVERIFY(!m_retrieval.downloadPhoto(trusted.url(u"/a.jpg"_s), m_folder->filePath(u"bad.jpg"_s)));
    // Both refused downloads aimed at bad.jpg, and neither left it or a part of it.
    QCOMPARE(folderEntries(m_folder->path()), QStringList{u"good.jpg"_s});
}

void TestRetrieval::pageDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QByteArray() << QStringList();
    // The pair CR LF is a single break, so this text has three breaks and four lines.
    QTest::newRow("CR LF, LF and CR each end a line")
        << QByteArray("a\r\nb\nc\rd") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    // Only CR LF forms a pair. In the other order both characters end a line, with an empty one
    // between them.
    QTest::newRow("LF CR leaves an empty line")
        << QByteArray("a\n\rb") << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("CR CR leaves an empty line")
        << QByteArray("a\r\rb") << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("lone CRs around an LF")
        << QByteArray("a\rb\rc\nd\re\r\nf")
        << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
    QTest::newRow("CR, a character, LF are two breaks")
        << QByteArray("a\rb\nc") << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // 0x80 and 0x9F are the euro sign and a capital Y with diaeresis in Windows-1252 but control
    // characters in Latin-1; from 0xA0 on, both sets agree.
    QTest::newRow("Windows-1252 high bytes among Latin-1 ones")
        << QByteArray("x\x80y\x9Fz\xA0\xE9") << QStringList{u"x\u20ACy\u0178z\u00A0\u00E9"_s};
    QTest::newRow("final break adds no line") << QByteArray("a\r\n") << QStringList{u"a"_s};
    QTest::newRow("blank lines kept, nothing trimmed")
        << QByteArray(" a \n\n\tb") << QStringList{u" a "_s, QString(), u"\tb"_s};
    // Given with its size, 7, because of the NUL inside. "b" still counts as a line, although no
    // break ended it.
    QTest::newRow("NUL ends the text")
        << QByteArray("a\nb\0c\nd", 7) << QStringList{u"a"_s, u"b"_s};
    // Without a mark each byte is a character of its own, so the two bytes of the e with acute
    // give two. Windows-1252 leaves 0x81 undefined; it comes through as U+0081.
    QTest::newRow("UTF-8 without mark is Windows-1252")
        << QByteArray("caf\xC3\xA9 \x80\x81\x9F")
        << QStringList{u"caf\u00C3\u00A9 \u20AC\u0081\u0178"_s};
    // The literal is split because "caf" begins with hex digits, which would run on into the \xBF
    // escape.
    QTest::newRow("UTF-8 mark is skipped") << QByteArray("\xEF\xBB\xBF"
                                                         "caf\xC3\xA9\r\nx")
                                           << QStringList{u"caf\u00E9"_s, u"x"_s};
    // Only the first three bytes of the page are a mark. Later ones are kept as U+FEFF, since
    // dropping them would alter the text.
    QTest::newRow("a second mark is a character, also at a line's start")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a\n\xEF\xBB\xBF"
                      "b")
        << QStringList{u"\uFEFFa"_s, u"\uFEFFb"_s};
    QTest::newRow("invalid UTF-8 after the mark still decodes")
        << QByteArray("\xEF\xBB\xBF\xFFok") << QStringList{u"\uFFFDok"_s};
    // Two bytes of mark and four characters of two bytes each make the 10.
    QTest::newRow("UTF-16 little endian")
        << QByteArray("\xFF\xFEh\0i\0\n\0\xE9\0", 10) << QStringList{u"hi"_s, u"\u00E9"_s};
    // CR and LF are two units of two bytes here, 00 0D and 00 0A, and must still count as one
    // break.
    QTest::newRow("UTF-16 big endian")
        << QByteArray("\xFE\xFF\0h\0i\0\r\0\n\x20\xAC", 12) << QStringList{u"hi"_s, u"\u20AC"_s};
    // Only a whole unit of zero ends the text; the zero byte that belongs to "h" must not.
    QTest::newRow("UTF-16 NUL ends the text")
        << QByteArray("\xFF\xFEh\0\0\0i\0", 8) << QStringList{u"h"_s};
    QTest::newRow("UTF-16 odd last byte dropped")
        << QByteArray("\xFF\xFEh\0i", 5) << QStringList{u"h"_s};
    // Pages are held in blocks of 64 KiB: lines that end at a block's end, pass it, fill one
    // whole or come empty after a block is full.
    QStringList across;
    for (int i = 0; i < 400; ++i)
        across.append(i % 9 == 0 ? QString() : QString(i * 37 % 1000, QChar(u'a' + i % 26)));
    // The lengths lie just below, at and just above 64 KiB, which is 65536; a line of 65535 fills
    // that exactly together with its break.
    for (const qsizetype length : {65535, 65536, 65537, 70000, 0, 0, 1, 65534, 0, 65536})
        across.append(QString(length, u'x'));
    QTest::newRow("lines across blocks") << (across.join(u'\n') + u'\n').toLatin1() << across;
}

void TestRetrieval::pageDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(decodePageLines(bytes), lines);
    // Bytes that arrive one at a time decode the same: a mark, a character or a CR LF may be
    // split between two pieces.
    PageLineDecoder decoder;
    // Each byte is a piece of its own, so every possible split point is tried at once.
    for (const char byte : bytes)
        decoder.feed(QByteArrayView(&byte, 1));
    QCOMPARE(decoder.finish(), lines);
}

// A redirect to another host takes no cookie along; photos never carry any.
void TestRetrieval::cookiesStayWithTheirHost()
{
    const QString elsewhere = m_server.url(u"/landed/"_s).replace(u"127.0.0.1"_s, u"localhost"_s);
    m_server.redirect("/moved/", elsewhere);
    m_server.serve("/landed/", "a page");
    // The rule lets any redirect pass, so the second request does go out and the missing cookie is
    // not due to a refusal.
    const std::unique_ptr<PendingRead> read = m_retrieval.retrieval().beginPage(
        m_server.url(u"/moved/"_s), RedirectRule{2, [](const QUrl &) { return true; }},
        "session=s3cr3t");
    QVERIFY(waitFor(*read).ok());
    const QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].headers.value("cookie"), QByteArray("session=s3cr3t"));
    // Shows that the request really went to the other name; "localhost" has 9 letters, and the
    // port after it is cut off.
    QCOMPARE(requests[1].headers.value("host").left(9), QByteArray("localhost"));
    QVERIFY(!requests[1].headers.contains("cookie"));
}

void TestRetrieval::pageCharsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("declared"); // by the answer's Content-Type
    QTest::addColumn<QString>("text");

    // Each e with acute is C3 A9 in UTF-8. Read as Windows-1252 the same bytes give two
    // characters, so the rows tell which charset was used.
    const QByteArray ete = "<p>\xC3\xA9t\xC3\xA9</p>";
    QTest::newRow("the answer's charset")
        << ete << QByteArray("utf-8") << u"<p>\u00E9t\u00E9</p>"_s;
    QTest::newRow("the answer's charset in capitals, another name")
        << ete << QByteArray("UTF8") << u"<p>\u00E9t\u00E9</p>"_s;
    QTest::newRow("no charset anywhere: Windows-1252")
        << ete << QByteArray() << u"<p>\u00C3\u00A9t\u00C3\u00A9</p>"_s;
    // 0x80 tells the two apart: Windows-1252 has the euro sign there, Latin-1 a control character.
    QTest::newRow("Latin-1 declared is read as Windows-1252")
        << QByteArray("\x80\xE9") << QByteArray("ISO-8859-1") << u"\u20AC\u00E9"_s;
    QTest::newRow("a meta charset") << "<meta charset=\"utf-8\">" + ete << QByteArray()
                                    << u"<meta charset=\"utf-8\"><p>\u00E9t\u00E9</p>"_s;
    QTest::newRow("a meta http-equiv")
        << "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=UTF-8'>" + ete
        << QByteArray()
        << u"<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=UTF-8'><p>\u00E9t\u00E9</p>"_s;
    // Both are known charsets and disagree, so this row fixes their order: the answer's header
    // wins over the page.
    QTest::newRow("the answer's charset before the page's meta")
        << "<meta charset=\"utf-8\">" + ete << QByteArray("windows-1252")
        << u"<meta charset=\"utf-8\"><p>\u00C3\u00A9t\u00C3\u00A9</p>"_s;
    // The 1024 blanks push the tag just past the bytes that are searched for one.
    QTest::newRow("a meta after the first 1,024 bytes counts not")
        << QByteArray(1024, ' ') + "<meta charset=\"utf-8\">" + ete << QByteArray()
        << QString(1024, u' ') + u"<meta charset=\"utf-8\"><p>\u00C3\u00A9t\u00C3\u00A9</p>"_s;
    // A name that is not known is passed over as if none were declared; the mark then decides and
    // is dropped from the text.
    QTest::newRow("an unknown charset falls to the mark")
        << "\xEF\xBB\xBF" + ete << QByteArray("klingon") << u"<p>\u00E9t\u00E9</p>"_s;
    // Here the mark wins over a charset that is known, unlike a meta tag, which loses to the
    // header.
    QTest::newRow("a UTF-16 mark holds")
        << QByteArray("\xFF\xFE\xE9\0", 4) << QByteArray("utf-8") << u"\u00E9"_s;
}

void TestRetrieval::pageCharsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, declared);
    QFETCH(QString, text);
    PageLineDecoder decoder;
    for (const char byte : bytes)
        decoder.feed(QByteArrayView(&byte, 1));
    // The declared charset is told only at the end, after all bytes were fed, so feed() cannot
    // count on it.
    QCOMPARE(decoder.finish(declared), QStringList{text});
    // Served as today's site serves its pages.
    Route route;
    route.body = bytes;
    // Without a declared charset the header is left out, which leaves the choice to the page's own
    // bytes.
    if (!declared.isEmpty())
        route.headers = {{"Content-Type", "text/html; charset=" + declared}};
    m_server.setRoute("/declared/", route);
    QStringList lines;
    QVERIFY(m_retrieval.readPageLines(m_server.url(u"/declared/"_s), lines));
    QCOMPARE(lines, QStringList{text});
}

void TestRetrieval::readPageLinesReplacesLines()
{
    m_server.serve("/page/", "<html>\r\n<body>\r\n");
    QStringList lines{u"old"_s};
    QVERIFY(m_retrieval.readPageLines(m_server.url(QStringLiteral("/page/")), lines));
    QCOMPARE(lines, (QStringList{u"<html>"_s, u"<body>"_s}));
    // An empty page is a success without lines, whereas an empty photo is refused. The lines of
    // the read before must be gone.
    m_server.serve("/empty/", QByteArray());
    QVERIFY(m_retrieval.readPageLines(m_server.url(QStringLiteral("/empty/")), lines));
    QVERIFY(lines.isEmpty());
    QVERIFY(folderEntries(QDir::tempPath()).isEmpty());
}

void TestRetrieval::failedReadKeepsLinesAndLeavesNoFile()
{
    m_server.redirect("/moved/", m_server.url(QStringLiteral("/page/")));
    QStringList lines{u"kept"_s};
    // The three reads fail in different ways: an address not served, a redirect that this call
    // does not follow, and a scheme that is refused before any transfer.
    QVERIFY(!m_retrieval.readPageLines(m_server.url(QStringLiteral("/missing/")), lines));
    QVERIFY(!m_retrieval.readPageLines(m_server.url(QStringLiteral("/moved/")), lines));
    QVERIFY(!m_retrieval.readPageLines(QStringLiteral("file:///etc/hostname"), lines));
    QCOMPARE(lines, QStringList{u"kept"_s});
    QVERIFY(folderEntries(QDir::tempPath()).isEmpty());
    m_server.serve("/hundred", QByteArray(100, 'x'));
    // The options set a limit of 99 bytes, one less than the body. The photo folder is the target,
    // so this does not affect the check for page files above.
    const TransferResult limited = transfer(m_service, m_server.url(u"/hundred"_s),
                                            m_folder->filePath(u"h"_s), {}, TransferOptions{99});
    QCOMPARE(limited.end, TransferEnd::TooLarge);
}

void TestRetrieval::cancelWhileAPageIsReadEndsTheRead()
{
    // 300000 lines of 30 bytes make 9000000 bytes, enough to arrive in many pieces, so much of the
    // page is still to come when the cancel strikes.
    const QByteArray page = QByteArray("<div>a line of the page</div>\n").repeated(300000);
    m_server.serve("/long/", page);
    // The cancel comes once the first bytes are in, while the page is being decoded.
    m_view.setOnNotification([this] {
        // Called from inside the transfer's own progress notification, so cancelAll() has to cope
        // with ending a transfer that is just then reporting.
        if (m_view.received() > 0)
            m_retrieval.retrieval().cancelAll(u"stopped"_s);
    });
    QStringList lines{u"kept"_s};
    QVERIFY(!m_retrieval.readPageLines(m_server.url(u"/long/"_s), lines));
    QCOMPARE(m_retrieval.lastResult().end, TransferEnd::Cancelled);
    QCOMPARE(lines, QStringList{u"kept"_s});
    QVERIFY(folderEntries(QDir::tempPath()).isEmpty());
}

void TestRetrieval::pageWithALineLongerThanAnyIsRefused_data()
{
    QTest::addColumn<QByteArray>("start"); // the page's first bytes; the long line follows
    QTest::addColumn<bool>("broken");      // the long line ends with a break
    QTest::newRow("Windows-1252, at the end") << QByteArray("<html>\n") << false;
    QTest::newRow("Windows-1252, with its break") << QByteArray("<html>\n") << true;
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF<html>\n") << true;
    // UTF-16, marked by its first two bytes; its NULs also tell the test below to double the
    // line's bytes.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0h\0>\0\n\0", 10) << false;
}

void TestRetrieval::pageWithALineLongerThanAnyIsRefused()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, broken);
    // UTF-16 takes two bytes a character, hence the factor. The 2 bytes more put the line over the
    // limit by one character in UTF-16 and by two otherwise.
    const QByteArray line(PageLineDecoder::MaxLineCharacters * (start.contains('\0') ? 2 : 1) + 2,
                          'y');
    // No length is announced, so the reader learns of the long line only while the bytes come in.
    m_server.setRoute("/long-line/", Route{200,
                                           start + line + (broken ? "\nend\n" : ""),
                                           {},
                                           ReplyMode::CloseDelimited,
                                           0,
                                           429,
                                           {}});
    QStringList lines{u"kept"_s};
    QVERIFY(!m_retrieval.readPageLines(m_server.url(u"/long-line/"_s), lines));
    QCOMPARE(m_retrieval.lastResult().end, TransferEnd::TooLarge);
    QCOMPARE(lines, QStringList{u"kept"_s});
    PageLineDecoder decoder;
    // feed() reports the overlong line by returning false, and finish() then gives nothing, not
    // even the short line that came before it.
    QVERIFY(!decoder.feed(start + line));
    QVERIFY(decoder.finish().isEmpty());
}

void TestRetrieval::tricklingPageOrAnswerIsCut_data()
{
    QTest::addColumn<bool>("answer"); // an API's answer; else a page
    QTest::newRow("a page") << false;
    QTest::newRow("an API's answer") << true;
}

// A byte every 100 ms keeps the stall time away but no pace: cut after twice the stall time.
void TestRetrieval::tricklingPageOrAnswerIsCut()
{
    QFETCH(bool, answer);
    // 4000 bytes at one every 100 ms would take 400 seconds. Twice the stall time of 500 ms is one
    // second, so the cut comes after about ten bytes.
    m_server.setRoute("/slow", Route{200, QByteArray(4000, ' '), {}, ReplyMode::Crawl, 0, 429, {}});
    QStringList lines{u"kept"_s};
    QByteArray bytes = "kept";
    // A row uses only one of the two reads, but both holders are checked below: the one passed in
    // must keep its content, the other is never touched.
    QVERIFY(answer ? !m_retrieval.readAnswer(m_server.url(u"/slow"_s), u"k"_s, bytes)
                   : !m_retrieval.readPageLines(m_server.url(u"/slow"_s), lines));
    QCOMPARE(m_retrieval.lastResult().end, TransferEnd::TooSlow);
    QCOMPARE(lines, QStringList{u"kept"_s});
    QCOMPARE(bytes, QByteArray("kept"));
}

void TestRetrieval::oversizedPageFails()
{
    Route route;
    // One byte more than a page may have.
    route.body = QByteArray(Retrieval::MaxPageBytes + 1, 'x');
    route.mode = ReplyMode::Chunked; // no length announced: the limit must hold while reading
    m_server.setRoute("/huge/", route);
    QStringList lines{u"kept"_s};
    QVERIFY(!m_retrieval.readPageLines(m_server.url(QStringLiteral("/huge/")), lines));
    // However much had been read before the failure, the caller's list is untouched and the page
    // file is gone.
    QCOMPARE(lines, QStringList{u"kept"_s});
    QVERIFY(folderEntries(QDir::tempPath()).isEmpty());
}

// Makes an application object without a GUI: the transfers and their timeouts need an event loop,
// but no display.
QTEST_GUILESS_MAIN(TestRetrieval)
#include "tst_Retrieval.moc"
