// Pages sent compressed: libcurl decodes them in many pieces a step, which reach the page's
// reader while the step goes on; the page limit holds for what they decode to.
#include "DownloadService.h"
#include "FakeProgressView.h"
#include "Retrieval.h"
#include "TestHttpServer.h"
#include "WaitingRetrieval.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Lets the enum be a column type in the data tables. The macro belongs at global scope, hence the
// full name.
Q_DECLARE_METATYPE(Shutterhoard::Testing::ReplyMode)

namespace {

// The body as the encoding's own command line tool compresses it.
QByteArray compressed(const QByteArray &body, const QByteArray &encoding)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(u"body"_s));
    // An empty result stands for failure here and below, also when the tool is not installed.
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
        return {};
    // Closing flushes what QFile still buffers; the tool reads the file by its name and would
    // otherwise miss the end.
    file.close();
    QProcess tool;
    // The encoding's name is also the program's name, and compressedRoute() sends the same word as
    // Content-Encoding. -c writes to standard output, -1 compresses fast.
    tool.start(QString::fromLatin1(encoding), {u"-c"_s, u"-q"_s, u"-1"_s, file.fileName()});
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

Route compressedRoute(const QByteArray &body, const QByteArray &encoding, ReplyMode mode)
{
    Route route;
    route.body = compressed(body, encoding);
    route.headers = {{"Content-Type", "text/html"}, {"Content-Encoding", encoding}};
    route.mode = mode;
    return route;
}

} // namespace

class TestCompressedPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void compressedPageIsReadWhole_data();
    void compressedPageIsReadWhole();
    void compressedPageIsHeldToTheLimit_data();
    void compressedPageIsHeldToTheLimit();

private:
    TestHttpServer m_server;
    DownloadService m_service{2s};
    FakeProgressView m_view;
    // Takes the service and the view at construction, so it must be declared after both.
    WaitingRetrieval m_retrieval{m_service, m_view};
};

void TestCompressedPages::initTestCase()
{
    QVERIFY(m_server.listen());
}

void TestCompressedPages::compressedPageIsReadWhole_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<ReplyMode>("mode");
    QTest::newRow("gzip") << QByteArray("gzip") << ReplyMode::Normal;
    QTest::newRow("gzip, chunked") << QByteArray("gzip") << ReplyMode::Chunked;
    QTest::newRow("zstd, to the close") << QByteArray("zstd") << ReplyMode::CloseDelimited;
}

// Megabytes of lines, each of its own, decode to many pieces in one step; the photos come last.
void TestCompressedPages::compressedPageIsReadWhole()
{
    QFETCH(QByteArray, encoding);
    QFETCH(ReplyMode, mode);
    QByteArray body;
    QStringList expected;
    for (int row = 0; row < 80000; ++row) {
        // The product scatters the row numbers, so neighbouring lines differ in their text as well
        // as in data-row, and a lost or swapped piece shows. Row 0 gives "0000".
        const QString line =
            u"<div class=\"view\" data-row=\"%1\"><span>%2</span></div>"_s.arg(row).arg(
                QString::number(quint64(row) * 2654435761U % 1000000007U, 36).repeated(4));
        expected.append(line);
        // Rows 0, 3, 6 and so on end in CR LF, the others in LF; both must yield the same bare
        // line.
        body.append(line.toLatin1() + (row % 3 ? "\n" : "\r\n"));
    }
    for (int photo = 0; photo < 3; ++photo) {
        expected.append(u"<img src=\"/live/%1_o.jpg\">"_s.arg(photo));
        body.append(expected.last().toLatin1() + '\n');
    }
    QVERIFY(body.size() > 5 * 1024 * 1024);
    m_server.setRoute("/page/", compressedRoute(body, encoding, mode));
    // An empty body means that the compression tool failed; without this check the read would be
    // blamed.
    QVERIFY(!m_server.route("/page/").body.isEmpty());

    QStringList lines;
    QVERIFY(m_retrieval.readPageLines(m_server.url(u"/page/"_s), lines));
    // The count, 80000 rows and 3 photos, is compared first, so a lost line fails with two
    // numbers.
    QCOMPARE(lines.size(), expected.size());
    QCOMPARE(lines, expected);
}

void TestCompressedPages::compressedPageIsHeldToTheLimit_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<qint64>("decodedBytes");
    QTest::addColumn<bool>("read");
    const qint64 limit = Retrieval::MaxPageBytes;
    QTest::newRow("gzip, a byte over") << QByteArray("gzip") << limit + 1 << false;
    QTest::newRow("zstd, a byte over") << QByteArray("zstd") << limit + 1 << false;
    QTest::newRow("zstd, at the limit") << QByteArray("zstd") << limit << true;
}

// A few kilobytes that decode to the page limit and past it: what is counted is the decoded page.
void TestCompressedPages::compressedPageIsHeldToTheLimit()
{
    QFETCH(QByteArray, encoding);
    QFETCH(qint64, decodedBytes);
    QFETCH(bool, read);
    // A line is 128 bytes with its break. For 1001 bytes, 7 lines make 896 and the other 105
    // become a last line of y without a break.
    const QByteArray line = QByteArray(127, 'x') + '\n';
    QByteArray body = line.repeated(decodedBytes / line.size());
    body.append(QByteArray(decodedBytes - body.size(), 'y'));
    m_server.setRoute("/limit/", compressedRoute(body, encoding, ReplyMode::Chunked));
    // Only the compressed copy is needed from here on, so the large one is let go before the read.
    body = QByteArray();
    // What travels stays far below the page limit, so a refusal can only come from counting
    // decoded bytes.
    QVERIFY(m_server.route("/limit/").body.size() < 1024 * 1024);

    QStringList lines{u"kept"_s};
    QCOMPARE(m_retrieval.readPageLines(m_server.url(u"/limit/"_s), lines), read);
    if (!read) {
        QCOMPARE(m_retrieval.lastResult().end, TransferEnd::TooLarge);
        // A refused page gives none of the lines it had already decoded; the caller's list stays
        // as it was.
        QCOMPARE(lines, QStringList{u"kept"_s});
        return;
    }
    // The y line exists only when the size is no multiple of 128; otherwise the last line is one
    // of x.
    const qsizetype rest = decodedBytes % line.size();
    QCOMPARE(lines.size(), decodedBytes / line.size() + (rest ? 1 : 0));
    QCOMPARE(lines.first(), QString(127, u'x'));
    QCOMPARE(lines.last(), rest ? QString(rest, u'y') : QString(127, u'x'));
}

QTEST_GUILESS_MAIN(TestCompressedPages)
#include "tst_CompressedPages.moc"
