#pragma once

#include "AnswerHead.h"
#include "PaceWatchdog.h"
#include "TransferOptions.h"
#include "TransferResult.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace Shutterhoard {

class DownloadService;
class PartFile;

// One transfer from its start to its end, run on the download service's session in the caller's
// event loop beside any other: requests the address, follows its redirects one request per
// address and hands an accepted body to its part file, committed once the body is whole, or piece
// by piece to a reader. Every report to the progress handler is made outside libcurl's callbacks,
// so the handler may start, cancel or drop transfers. Dropped before its end, it is cancelled and
// leaves no file.
class PendingTransfer final : public QObject
{
    Q_OBJECT

public:
    // While a transfer waits, its pace is checked and the progress handler called this often.
    static constexpr std::chrono::milliseconds TickInterval{100};

    // Begins a transfer into the file; the result may be there at once (a refused address, a
    // part file that cannot be made).
    static std::unique_ptr<PendingTransfer>
    intoFile(DownloadService &service, const QString &address, const QString &filePath,
             const ProgressHandler &onProgress, const TransferOptions &options = {});
    // The same, with the body handed to onBody piece by piece instead of written to a file.
    static std::unique_ptr<PendingTransfer>
    toReader(DownloadService &service, const QString &address, const BodyHandler &onBody,
             const ProgressHandler &onProgress, const TransferOptions &options = {});
    ~PendingTransfer() override;
    Q_DISABLE_COPY_MOVE(PendingTransfer)

    bool isFinished() const { return m_ended; }
    const TransferResult &result() const { return m_result; }
    // Ends the transfer under way as cancelled.
    void cancel(const QString &why);

Q_SIGNALS:
    // A success status came: the server took the request, and its body follows. Receivers may
    // not delete it there.
    void accepted();
    // Receivers may not delete it there.
    void finished();

private:
    // The answer under way.
    struct Answer
    {
        bool inHead = false;
        bool headEnded = false; // the head is complete and not yet acted on
        bool accepted = false;  // a success status: the body is stored
        AnswerHead head;
        std::optional<qint64> retryAfterSeconds;
    };

    PendingTransfer(DownloadService &service, std::unique_ptr<PartFile> file, BodyHandler onBody,
                    ProgressHandler onProgress, const TransferOptions &options);
    static std::unique_ptr<PendingTransfer>
    begin(DownloadService &service, const QString &address, std::unique_ptr<PartFile> file,
          BodyHandler onBody, const ProgressHandler &onProgress, const TransferOptions &options);
    // Refused at once, or the first request made; finished may come before this returns.
    void start(const QUrl &url);
    void fetch(const QUrl &url);
    const QByteArray &cookiesFor(const QUrl &url) const;
    static size_t onHeader(char *data, size_t size, size_t count, void *transfer);
    static size_t onBody(char *data, size_t size, size_t count, void *transfer);
    void onStep();
    void onAnswer();
    void onTick();
    void answerEnded();
    void conclude();
    void checkPhotoStart(const char *data, qint64 bytes);
    bool store(const char *data, qint64 bytes);
    void deliverPending();
    TransferResult complete();
    void notify(TransferStage stage, const QUrl &redirectTarget = QUrl());
    // The one place a transfer stops: the first end given is the one kept. Inside libcurl's
    // callbacks it is only noted, and the transfer ends at the next step.
    void finish(TransferEnd end, const QString &detail = QString());
    void end(const TransferResult &result);
    void endRequest();
    TransferResult result(TransferEnd end, const QString &detail = QString()) const;

    DownloadService &m_service;
    const std::unique_ptr<PartFile> m_file; // null for a reader
    const BodyHandler m_onBody;
    const ProgressHandler m_onProgress;
    const TransferOptions m_options;
    QString m_shownAs; // the address as the diagnostic log may show it
    PaceWatchdog m_watchdog;
    QTimer m_ticker;
    // libcurl stays out of this header, which the job includes: the request's easy handle goes
    // through this deleter, and libcurl's own words for a failure into a buffer of this size.
    struct EasyCleanup
    {
        void operator()(void *easy) const;
    };
    static constexpr std::size_t ErrorTextSize = 256;
    std::unique_ptr<void, EasyCleanup> m_easy;
    QUrl m_requested;          // the address of the request under way
    QString m_firstHost;       // of the first request: its cookies go to no other
    bool m_added = false;      // the request is in the session
    bool m_inCallback = false; // libcurl is calling back
    bool m_paused = false;     // the body waits for its handler to take what is pending
    bool m_finishing = false;  // an end is chosen
    bool m_ended = false;      // the end is reported
    TransferEnd m_end = TransferEnd::Completed;
    QString m_detail;
    TransferResult m_result;
    int m_redirects = 0;
    Answer m_answer;
    QUrl m_redirectTarget;
    QByteArray m_photoStart; // the first bytes of a photo's body, for its signature
    QByteArray m_pending;    // bytes for the body handler, taken from libcurl's callback
    QElapsedTimer m_sinceLastNotice;
    TransferStage m_lastStage = TransferStage::Receiving;
    std::optional<QString> m_networkError; // why libcurl ended the last request, if it failed
    char m_errorText[ErrorTextSize] = {};
    long m_status = 0;
    qint64 m_received = 0;
    qint64 m_reported = 0;
    qint64 m_total = -1;
    qint64 m_discarded = 0;
};

} // namespace Shutterhoard
