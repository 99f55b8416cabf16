/*
 * Checks from literal bytes and header lines how an answer's head is read and which answers pass
 * for a whole photo or video. headOf() feeds lines one after another into a single AnswerHead,
 * since a later line may contradict an earlier one. The photo cases put that head to
 * photoHeadProblem() first and ask photoBodyProblem() only when the head raised nothing. Dates are
 * measured from the fixed Now, not the clock, so the expected seconds hold on any day.
 */
#include "AnswerHead.h"
#include "PhotoAcceptance.h"

#include <QTest>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

// What an answer's head says and which answers a photo transfer takes, without a server.
class TestAnswerRules : public QObject
{
    Q_OBJECT

private slots:
    void headLines_data();
    void headLines();
    void charsets_data();
    void charsets();
    void retryAfter_data();
    void retryAfter();
    void imageSignatures_data();
    void imageSignatures();
    void videoSignatures_data();
    void videoSignatures();
    void photoAnswers_data();
    void photoAnswers();
};

namespace {

// The Retry-After dates below are reckoned from this noon in UTC; moving it changes the seconds
// they must give.
const QDateTime Now(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);

// The lines keep their order: with two lengths, the second is judged against what the first left
// in the head.
AnswerHead headOf(const QByteArrayList &lines)
{
    AnswerHead head;
    for (const QByteArray &line : lines)
        readHeadLine(head, line, Now);
    return head;
}

} // namespace

void TestAnswerRules::headLines_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("encoded");
    QTest::addColumn<qint64>("length"); // -1: none
    QTest::addColumn<bool>("lengthBroken");

    QTest::newRow("length") << QByteArrayList{"Content-Length: 1234"} << false << qint64(1234)
                            << false;
    QTest::newRow("name in any case, blanks around")
        << QByteArrayList{"content-LENGTH:   77  "} << false << qint64(77) << false;
    QTest::newRow("two equal lengths")
        << QByteArrayList{"Content-Length: 5", "Content-Length: 5"} << false << qint64(5) << false;
    // The head keeps the last length, 6, but marks it as broken; the mark, not the number, tells
    // that the answer cannot be relied on.
    QTest::newRow("two lengths that differ")
        << QByteArrayList{"Content-Length: 5", "Content-Length: 6"} << false << qint64(6) << true;
    // A bare number parser would take "+5" as 5. Here a sign spoils the whole value, so the length
    // stays unset and is marked as broken.
    QTest::newRow("signed length")
        << QByteArrayList{"Content-Length: +5"} << false << qint64(-1) << true;
    QTest::newRow("length with a unit")
        << QByteArrayList{"Content-Length: 5 bytes"} << false << qint64(-1) << true;
    QTest::newRow("gzip") << QByteArrayList{"Content-Encoding: gzip"} << true << qint64(-1)
                          << false;
    // "identity" means that the body is sent as it is, so it must not count as compressed, in
    // whatever case it is written.
    QTest::newRow("identity is no encoding")
        << QByteArrayList{"Content-Encoding: Identity"} << false << qint64(-1) << false;
    // The name must match as a whole: one row line only begins with Content-Length, the other only
    // ends with it.
    QTest::newRow("a longer name is another header")
        << QByteArrayList{"Content-Length-Extra: 5", "X-Content-Length: 6"} << false << qint64(-1)
        << false;
}

void TestAnswerRules::headLines()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, encoded);
    QFETCH(qint64, length);
    QFETCH(bool, lengthBroken);
    const AnswerHead head = headOf(lines);
    QCOMPARE(head.encoded, encoded);
    // -1 stands for an unset optional, which keeps "no length" apart from a real length of 0.
    QCOMPARE(head.length.value_or(-1), length);
    QCOMPARE(head.lengthBroken, lengthBroken);
}

void TestAnswerRules::charsets_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");
    QTest::newRow("today's pages") << QByteArray("text/html; charset=utf-8") << QByteArray("utf-8");
    // The blank before the = is what spoils this one: the quoted value alone is fine, as the next
    // row shows.
    QTest::newRow("blanks around the = make no parameter")
        << QByteArray("text/html ;  Charset = \"ISO-8859-1\"") << QByteArray();
    QTest::newRow("quoted") << QByteArray("text/html; charset=\"ISO-8859-1\"")
                            << QByteArray("ISO-8859-1");
    QTest::newRow("among other parameters")
        << QByteArray("text/html; q=1; CHARSET=windows-1252") << QByteArray("windows-1252");
    QTest::newRow("none") << QByteArray("text/html") << QByteArray();
    QTest::newRow("empty") << QByteArray("text/html; charset=") << QByteArray();
}

void TestAnswerRules::charsets()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    QCOMPARE(charsetOf(contentType), charset);
    // The same value must come out when it passes through a whole header line, where the name is
    // split off first.
    QCOMPARE(headOf({"Content-Type: " + contentType}).charset, charset);
}

void TestAnswerRules::retryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("seconds"); // -1: not readable

    QTest::newRow("seconds") << QByteArray("120") << qint64(120);
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    // Now is 12:00:00, so 12:01:30 is 90 seconds ahead.
    QTest::newRow("date ahead") << QByteArray("Thu, 17 Dec 2026 12:01:30 GMT") << qint64(90);
    // An hour ago gives 0, not -3600: the wait is over, which differs from a value that cannot be
    // read.
    QTest::newRow("date passed") << QByteArray("Thu, 17 Dec 2026 11:00:00 GMT") << qint64(0);
    QTest::newRow("garbage") << QByteArray("soon") << qint64(-1);
}

void TestAnswerRules::retryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, seconds);
    QCOMPARE(retryAfterSeconds(value, Now).value_or(-1), seconds);
    AnswerHead head;
    readHeadLine(head, "Retry-After: " + value, Now);
    QCOMPARE(head.retryAfterSeconds.value_or(-1), seconds);
}

void TestAnswerRules::imageSignatures_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("image");

    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0rest") << true;
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n....") << true;
    QTest::newRow("GIF87a") << QByteArray("GIF87a......") << true;
    QTest::newRow("GIF89a") << QByteArray("GIF89a......") << true;
    // The size is given because the literal holds NUL bytes, at which a QByteArray made from the
    // bare literal would end.
    QTest::newRow("WebP") << QByteArray("RIFF\x10\0\0\0WEBP", 12) << true;
    // RIFF is a container for several formats; the four bytes from byte 8 on decide, here WAVE
    // instead of WEBP.
    QTest::newRow("RIFF of another kind") << QByteArray("RIFF\x10\0\0\0WAVE", 12) << false;
    // Ten bytes hold only "WE" of the kind, so a start this short must be refused without looking
    // past its end.
    QTest::newRow("RIFF cut short") << QByteArray("RIFF\x10\0\0\0WE", 10) << false;
    QTest::newRow("an HTML error page") << QByteArray("<!DOCTYPE html>") << false;
    QTest::newRow("JPEG cut after two bytes") << QByteArray("\xFF\xD8") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestAnswerRules::imageSignatures()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, image);
    QCOMPARE(isImageStart(start), image);
}

void TestAnswerRules::videoSignatures_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("video");

    // The literal is split after \x18 because f is a hex digit and would be read as part of the
    // escape. Four bytes of size and eight of text make the 12.
    QTest::newRow("MP4") << QByteArray("\0\0\0\x18"
                                       "ftypmp42",
                                       12)
                         << true;
    QTest::newRow("QuickTime, its movie first") << QByteArray("\0\0\x01\0moovmvhd", 12) << true;
    QTest::newRow("Matroska or WebM") << QByteArray("\x1A\x45\xDF\xA3\x9F\x42\x86\x81") << true;
    QTest::newRow("AVI") << QByteArray("RIFF\x10\0\0\0AVI ", 12) << true;
    QTest::newRow("MPEG program stream") << QByteArray("\0\0\x01\xBA\x44\0", 6) << true;
    // The name takes bytes 4 to 7, and with seven bytes in all its last letter is missing.
    QTest::newRow("ftyp cut short") << QByteArray("\0\0\0\x18"
                                                  "fty",
                                                  7)
                                    << false;
    QTest::newRow("ftyp at byte 0") << QByteArray("ftypmp42....") << false;
    QTest::newRow("a JPEG poster") << QByteArray("\xFF\xD8\xFF\xE0rest") << false;
    QTest::newRow("WebP") << QByteArray("RIFF\x10\0\0\0WEBP", 12) << false;
    QTest::newRow("an HTML page") << QByteArray("<!DOCTYPE html>") << false;
    // "<!--" fills bytes 0 to 3, so "free", a real MP4 box name, lands just where a box's name is
    // looked for. The markup before it must win.
    QTest::newRow("markup with a box's name at byte 4") << QByteArray("<!--free--><html>") << false;
    QTest::newRow("markup after blanks") << QByteArray("\r\n <!--skip-->") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestAnswerRules::videoSignatures()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, video);
    QCOMPARE(isVideoStart(start), video);
    QCOMPARE(isWholeFileStart(start, WholeFile::Video), video);
    // The default head announces no length and no encoding, so only the size and the first bytes
    // can raise a problem here.
    QCOMPARE(photoBodyProblem(start.size(), start, AnswerHead{}, WholeFile::Video).has_value(),
             !video);
    // Only the videos are tied down: a start that is no video may well be an image, as the JPEG
    // poster and WebP rows are.
    QVERIFY(!isWholeFileStart(start, WholeFile::Image) || !video); // a video is no photo
}

void TestAnswerRules::photoAnswers_data()
{
    QTest::addColumn<long>("status");
    QTest::addColumn<QByteArrayList>("head");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QString>("problem"); // empty: a photo

    const QByteArrayList sized{"Content-Length: 1000"};
    QTest::newRow("whole photo") << 200L << sized << qint64(1000) << QString();
    QTest::newRow("no length given") << 200L << QByteArrayList{} << qint64(1000) << QString();
    // The length agrees with what was received, so the status alone refuses it.
    QTest::newRow("partial content") << 206L << sized << qint64(1000) << u"status 206"_s;
    QTest::newRow("compressed") << 200L << QByteArrayList{"Content-Encoding: gzip"} << qint64(1000)
                                << u"compressed"_s;
    QTest::newRow("broken length")
        << 200L << QByteArrayList{"Content-Length: x"} << qint64(1000) << u"broken length"_s;
    // Announced and received length agree at 0, yet the answer is refused: agreement is not enough
    // for a photo.
    QTest::newRow("announced empty")
        << 200L << QByteArrayList{"Content-Length: 0"} << qint64(0) << u"empty"_s;
    QTest::newRow("arrived empty") << 200L << QByteArrayList{} << qint64(0) << u"empty"_s;
    QTest::newRow("shorter than announced") << 200L << sized << qint64(999) << u"length differs"_s;
}

void TestAnswerRules::photoAnswers()
{
    QFETCH(long, status);
    QFETCH(QByteArrayList, head);
    QFETCH(qint64, received);
    QFETCH(QString, problem);
    const AnswerHead answer = headOf(head);
    std::optional<QString> found = photoHeadProblem(status, answer);
    // The body check gets a fixed JPEG start, so any problem it finds comes from the sizes: 999
    // received of 1000 announced gives "length differs".
    if (!found)
        found = photoBodyProblem(received, "\xFF\xD8\xFF\xE0", answer);
    QCOMPARE(found.value_or(QString()), problem);
}

// No application object is made, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestAnswerRules)
#include "tst_AnswerRules.moc"
