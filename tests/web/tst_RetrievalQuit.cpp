#include "DownloadService.h"
#include "FakeProgressView.h"
#include "Retrieval.h"
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// A program of its own: the application quits while a transfer runs.
class TestRetrievalQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitDuringTransferLeavesNoFile();
};

void TestRetrievalQuit::quitDuringTransferLeavesNoFile()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    Route route{200, jpeg(QByteArray(100000, 'p')), {}, ReplyMode::StallMidBody, 0, 429, {}};
    server.setRoute("/stall.jpg", route);
    QTemporaryDir folder;
    DownloadService patient; // only the quit can end this transfer early
    FakeProgressView view;
    auto retrieval = std::make_unique<Retrieval>(patient, view);
    std::unique_ptr<PendingTransfer> pending =
        retrieval->beginPhoto(server.url(u"/stall.jpg"_s), folder.filePath(u"stall.jpg"_s));
    // Quits once the half the site sends has come, the part file written.
    view.setOnNotification([&view, half = route.body.size() / 2] {
        if (view.received() == half)
            QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    QVERIFY(!pending->isFinished());
    // The program's objects go as it ends: the transfer is cancelled with its part file.
    pending.reset();
    retrieval.reset();
    QVERIFY(folderEntries(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestRetrievalQuit)
#include "tst_RetrievalQuit.moc"
