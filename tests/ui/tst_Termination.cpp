/*
 * Starts the real program as a child process against a local HTTP server and judges it from
 * outside: by how it exits, what it leaves in the folder and what it writes to its standard error.
 * Both tests serve the same gallery page and differ in what the photo's address answers, a body
 * that stalls or a redirect. After the start they wait with QTRY macros, which keep this process
 * handling events between checks.
 */
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

namespace {

// A gallery at /photos/someone/ of one photo, /live/1_aa_o.jpg, whose address the test serves.
void serveOnePhotoGallery(TestHttpServer &server)
{
    // The page names only the _m size, so the requests for _o and _b come from the program's own
    // rules, and the test decides what they answer. The addresses come from server.url(), so both
    // tests listen first.
    server.serve("/photos/someone/", "<meta property=\"og:url\" content=\"" +
                                         server.url(u"/photos/someone"_s).toUtf8() +
                                         "\">\n<div data-photo-owner=\"x\"><img src=\"" +
                                         server.url(u"/live/1_aa_m.jpg"_s).toUtf8() +
                                         "\"></div>\n");
}

} // namespace

// The program as a whole: signalled while a transfer is under way, and asked for its
// diagnostic log.
class TestTermination : public QObject
{
    Q_OBJECT

private slots:
    void signalStopsAndClosesCleanly_data();
    void signalStopsAndClosesCleanly();
    void verboseLogsEveryRequestWithItsStatus();
};

void TestTermination::signalStopsAndClosesCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTermination::signalStopsAndClosesCleanly()
{
    QFETCH(int, signal);
    TestHttpServer server;
    QVERIFY(server.listen());
    serveOnePhotoGallery(server);
    // The body stops halfway and the connection stays open, so the transfer cannot end by itself
    // before the signal.
    Route stalled{200, jpeg(QByteArray(400000, 'p')), {}, ReplyMode::StallMidBody, 0, 429, {}};
    server.setRoute("/live/1_aa_o.jpg", stalled);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(WINDOW_JOB),
                  {server.url(u"/"_s), server.url(u"/photos/someone/"_s), folder.path()});
    // processId() is 0 until the program runs, and kill() with 0 would signal this test's own
    // process group.
    QVERIFY(program.waitForStarted());
    // Half the photo is written when the signal comes.
    QTRY_VERIFY_WITH_TIMEOUT(holdsFileWithData(program.processId(), folder.path()), 10000);
    ::kill(pid_t(program.processId()), signal);
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 5000);
    // A process that dies of an unhandled signal is reported as CrashExit, so this shows that the
    // program caught the signal and returned.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(folderEntries(folder.path()).isEmpty(), "no part file is left");
}

void TestTermination::verboseLogsEveryRequestWithItsStatus()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    serveOnePhotoGallery(server);
    server.redirect("/live/1_aa_o.jpg", server.url(u"/unavailable.png"_s));
    server.serve("/live/1_aa_b.jpg", jpeg("large"));
    QTemporaryDir folder;
    QProcess program;
    program.start(QStringLiteral(WINDOW_JOB), {u"--verbose"_s, server.url(u"/"_s),
                                               server.url(u"/photos/someone/"_s), folder.path()});
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 20000);
    QCOMPARE(program.exitCode(), 0);
    const QStringList log = QString::fromUtf8(program.readAllStandardError()).split(u'\n');
    QStringList requests;
    for (const QString &line : log) {
        // Split at blanks, a line's fields 0 and 1 are "shutterhoard.web:" and "request"; fields 2
        // to 5 are the address, ":", "HTTP" and the status.
        if (line.startsWith(u"shutterhoard.web: request "_s))
            requests.append(line.section(u' ', 2, 5));
    }
    // The given page (page 1 too), then page 2 beside the photo's refused original (a redirect)
    // and its large size.
    const QString site = server.url(u"/"_s);
    QCOMPARE(requests.value(0), site + u"photos/someone/ : HTTP 200"_s);
    // Page 2 and the photo are asked for side by side, so their lines may mix; only the order
    // within each group is compared.
    QCOMPARE(requests.filter(u"/live/"_s), (QStringList{site + u"live/1_aa_o.jpg : HTTP 302"_s,
                                                        site + u"live/1_aa_b.jpg : HTTP 200"_s}));
    QCOMPARE(requests.filter(u"/page2/"_s),
             QStringList{site + u"photos/someone/page2/ : HTTP 404"_s});
    QCOMPARE(server.requests().size(), requests.size());
    QVERIFY(log.filter(u"shutterhoard.job: page 1 "_s).size() == 1);
    // The redirected original was the first attempt, so the large size is the second.
    QVERIFY(log.filter(u"shutterhoard.job: photo 1_aa : attempt 2 of 11"_s).size() == 1);
}

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_Termination.moc"
