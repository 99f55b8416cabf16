// Measuring tool for the retrieval: one transfer into a file, or Stop latency on stalled transfers.
#include "DownloadService.h"
#include "ProgressView.h"
#include "Retrieval.h"
#include "WaitingRetrieval.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Shutterhoard;
using Shutterhoard::Testing::WaitingRetrieval;
using namespace Qt::StringLiterals;

namespace {

// Takes the progress reports and drops them, so that the timings hold no cost of showing them.
class BenchProgress final : public ProgressView
{
public:
    void transferStarted() override {}
    void showTransferProgress(qint64, qint64, int) override {}
};

// Times one transfer by the wall clock, failed ones included, and returns the program's exit code.
int transfer(WaitingRetrieval &retrieval, const QString &address, const QString &target)
{
    QElapsedTimer clock;
    clock.start();
    const bool saved = retrieval.downloadPhoto(address, target);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%s %.3f s\n", saved ? "saved" : "FAILED", seconds);
    return saved ? 0 : 1;
}

// Transfers every address of a list file, one after another, into a folder: the transport's
// own cost, without the window.
int transferList(DownloadService &service, WaitingRetrieval &retrieval, const QString &listFile,
                 const QString &folder)
{
    QFile list(listFile);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    int failed = 0;
    int index = 0;
    // Blank lines are skipped and take no number. A failed transfer is counted and the list goes
    // on, but a single failure makes the exit code 1.
    while (!list.atEnd()) {
        const QString address = QString::fromUtf8(list.readLine()).trimmed();
        if (address.isEmpty())
            continue;
        // The running number keeps apart addresses that end in the same file name: the first
        // ".../b.jpg" becomes "0_b.jpg". An address ending in a slash has an empty last part, so
        // its file is named by the number and underscore alone.
        const QString name = QString::number(index++) + u'_' + address.section(u'/', -1);
        const QString target = folder + u'/' + name;
        // Pages as the page read takes them, photos as photos.
        const bool saved = address.endsWith(u'/')
                               ? Testing::transfer(service, address, target, {},
                                                   {Retrieval::MaxPageBytes, FlushPolicy::Never})
                                     .ok()
                               : retrieval.downloadPhoto(address, target);
        failed += saved ? 0 : 1;
    }
    std::printf("%d transfers, %d failed\n", index, failed);
    return failed == 0 ? 0 : 1;
}

// Stops, as the job does, at a random moment of a transfer that never receives anything, and
// reports the time from the stop until the photo's transfer has returned.
int stopLatency(WaitingRetrieval &retrieval, int presses)
{
    // Accepts connections but never answers, so a transfer can end only by the stop or by a limit
    // of its own.
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost))
        return 1;
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.append(socket);
    });
    const QString address = u"http://127.0.0.1:%1/stalled.jpg"_s.arg(silent.serverPort());
    const QTemporaryDir folder;
    std::vector<double> latencies;
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer sincePress;
        // Set before the transfer because downloadPhoto returns only when the transfer is over;
        // the timer fires in the event loop that runs meanwhile, after 150 to 449 ms. It holds
        // sincePress by reference, so the transfer must outlast the timer.
        QTimer::singleShot(int(QRandomGenerator::global()->bounded(150, 450)), [&] {
            sincePress.start();
            retrieval.retrieval().cancelAll(u"stopped"_s);
        });
        retrieval.downloadPhoto(address, folder.filePath(u"stalled.jpg"_s));
        // The clock was started by the timer, so the wait before the press is not part of the
        // latency.
        latencies.push_back(sincePress.nsecsElapsed() / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    // The median is the element at half the size of the sorted list, the sixth of ten presses.
    std::printf("stop latency over %d presses: median %.1f ms, max %.1f ms\n", presses,
                latencies[latencies.size() / 2], latencies.back());
    qDeleteAll(held);
    return 0;
}

} // namespace

// The first argument picks the mode and must come with exactly the arguments that mode takes.
// Anything else prints the usage and exits with 2, which tells a wrong call from a failed
// measurement, 1.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    DownloadService service;
    BenchProgress progress;
    WaitingRetrieval retrieval(service, progress);
    if (arguments.size() == 4 && arguments[1] == u"transfer")
        return transfer(retrieval, arguments[2], arguments[3]);
    if (arguments.size() == 4 && arguments[1] == u"list")
        return transferList(service, retrieval, arguments[2], arguments[3]);
    if (arguments.size() == 3 && arguments[1] == u"stop")
        return stopLatency(retrieval, arguments[2].toInt());
    std::fprintf(stderr, "usage: %s transfer URL FILE | list URL_FILE FOLDER | stop PRESSES\n",
                 argv[0]);
    return 2;
}
