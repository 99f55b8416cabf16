#include "DownloadService.h"
#include "FakeProgressView.h"
#include "Retrieval.h"
#include "StopToken.h"
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// A program of its own: once the application quits, every later nested loop returns at once.
class TestRetrievalQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitDuringTransferEndsAsCancel();
};

void TestRetrievalQuit::quitDuringTransferEndsAsCancel()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    Route route{200, jpeg(QByteArray(100000, 'p')), {}, ReplyMode::StallMidBody, 0, 429, {}};
    server.setRoute("/stall.jpg", route);
    QTemporaryDir folder;
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
    DownloadService patient; // only the quit can end this transfer early
    FakeProgressView view;
    StopToken stop;
    Retrieval retrieval(patient, view, stop);
    QVERIFY(!retrieval.downloadPhoto(server.url(u"/stall.jpg"_s), folder.filePath(u"stall.jpg"_s)));
    QCOMPARE(retrieval.lastResult().end, TransferEnd::Cancelled);
    QVERIFY(folderEntries(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestRetrievalQuit)
#include "tst_RetrievalQuit.moc"
