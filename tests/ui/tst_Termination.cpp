#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// The program as a whole, signalled while a transfer is under way.
class TestTermination : public QObject
{
    Q_OBJECT

private slots:
    void signalStopsAndClosesCleanly_data();
    void signalStopsAndClosesCleanly();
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
    server.serve("/photos/someone/", "<meta property=\"og:url\" content=\"" +
                                         server.url(u"/photos/someone"_s).toUtf8() +
                                         "\">\n<div data-photo-owner=\"x\"><img src=\"" +
                                         server.url(u"/live/1_aa_m.jpg"_s).toUtf8() +
                                         "\"></div>\n");
    Route stalled{200, jpeg(QByteArray(400000, 'p')), {}, ReplyMode::StallMidBody, 0, 429, {}};
    server.setRoute("/live/1_aa_o.jpg", stalled);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(WINDOW_JOB),
                  {server.url(u"/"_s), server.url(u"/photos/someone/"_s), folder.path()});
    QVERIFY(program.waitForStarted());
    // Half the photo is in its part file when the signal comes.
    const auto partFileHoldsData = [&folder] {
        const QStringList entries = folderEntries(folder.path());
        return entries.size() == 1 && QFileInfo(folder.filePath(entries[0])).size() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(partFileHoldsData(), 10000);
    ::kill(pid_t(program.processId()), signal);
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 5000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(folderEntries(folder.path()).isEmpty(), "no part file is left");
}

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_Termination.moc"
