/*
 * Starts a transfer, watches its pace on a timer, reports progress and settles its one result.
 * Both factories go through begin, which constructs the object and starts it; after that, session
 * steps and timer ticks drive it. A stop is chosen in finish, which keeps the first reason, and
 * carried out in end, which stops the timer, stores the result and emits finished once. Between
 * the two, m_finishing is set and m_ended is not, and the next tick completes the end if nothing
 * else has.
 */
#include "PendingTransfer.h"

#include "CurlEasy.h"
#include "CurlSession.h"
#include "DownloadService.h"
#include "PartFile.h"
#include "WebLog.h"

// A transfer's life: its start or refusal, its ticks and reports, and its one end.
namespace Shutterhoard {

std::unique_ptr<PendingTransfer>
PendingTransfer::intoFile(DownloadService &service, const QString &address, const QString &filePath,
                          const ProgressHandler &onProgress, const TransferOptions &options)
{
    return begin(service, address, std::make_unique<PartFile>(filePath), {}, onProgress, options);
}

std::unique_ptr<PendingTransfer> PendingTransfer::toReader(DownloadService &service,
                                                           const QString &address,
                                                           const BodyHandler &onBody,
                                                           const ProgressHandler &onProgress,
                                                           const TransferOptions &options)
{
    return begin(service, address, nullptr, onBody, onProgress, options);
}

std::unique_ptr<PendingTransfer>
PendingTransfer::begin(DownloadService &service, const QString &address,
                       std::unique_ptr<PartFile> file, BodyHandler onBody,
                       const ProgressHandler &onProgress, const TransferOptions &options)
{
    // Owned at once: the constructor is private so that every transfer is started.
    std::unique_ptr<PendingTransfer> transfer(
        new PendingTransfer(service, std::move(file), std::move(onBody), onProgress, options));
    // An end reached in here emits finished before the caller has a pointer to connect to, so
    // callers check isFinished first, as PendingRead::attach does.
    transfer->start(QUrl(address));
    return transfer;
}

PendingTransfer::PendingTransfer(DownloadService &service, std::unique_ptr<PartFile> file,
                                 BodyHandler onBody, ProgressHandler onProgress,
                                 const TransferOptions &options)
    : m_service(service)
    , m_file(std::move(file))
    , m_onBody(std::move(onBody))
    , m_onProgress(std::move(onProgress))
    , m_options(options)
    , m_watchdog(service.options().stallTimeout, options.minBytesPerSecond)
{
    m_ticker.setInterval(TickInterval);
    connect(&m_ticker, &QTimer::timeout, this, &PendingTransfer::onTick);
}

void PendingTransfer::EasyCleanup::operator()(void *easy) const
{
    curl_easy_cleanup(easy);
}

// The request leaves the session before its part file goes, which it may still write to.
PendingTransfer::~PendingTransfer()
{
    if (m_added)
        m_service.session().remove(m_easy.get());
    m_easy.reset();
}

void PendingTransfer::start(const QUrl &url)
{
    m_shownAs = loggedAddress(url, m_options.secrets);
    // The result is built by hand because result() takes its address from m_requested, which is
    // still empty here.
    if (!isTransferableUrl(url)) {
        end(TransferResult{
            TransferEnd::SchemeRefused, 0, url.scheme(), std::nullopt, false, url, {}});
        return;
    }
    // The part file is made before any request, so an unusable name or folder costs no traffic.
    if (m_file && !m_file->open()) {
        end(partFileResult(*m_file));
        return;
    }
    m_firstHost = url.host();
    connect(&m_service.session(), &CurlSession::stepped, this, &PendingTransfer::onStep);
    m_ticker.start();
    notify(TransferStage::Starting);
    // The handler may have cancelled during the Starting report; the transfer has then already
    // ended and no request may go out.
    if (!m_finishing)
        fetch(url);
}

void PendingTransfer::cancel(const QString &why)
{
    finish(TransferEnd::Cancelled, why);
}

TransferResult PendingTransfer::complete()
{
    if (!m_file)
        return result(TransferEnd::Completed);
    // Set before commit, which puts the time on the file while it is still open.
    if (m_options.keepFileTime)
        m_file->setModificationTime(hostFileTime(m_easy.get(), m_answer.head));
    // Only the kind of end comes from partFileResult; result() adds this request's status, address
    // and charset.
    if (!m_file->commit(m_options.flush))
        return result(partFileResult(*m_file).end, m_file->errorString());
    return result(TransferEnd::Completed);
}

TransferResult PendingTransfer::result(TransferEnd end, const QString &detail) const
{
    TransferResult result{end,
                          m_status,
                          withoutSecret(detail, m_options.secrets),
                          std::nullopt,
                          false,
                          m_requested,
                          m_answer.head.charset};
    if (end == TransferEnd::Refused)
        result.retryAfterSeconds = m_answer.retryAfterSeconds;
    if (end == TransferEnd::WriteFailed)
        result.folderRefused = m_file && m_file->folderRefused();
    return result;
}

void PendingTransfer::onTick()
{
    // An end noted inside a libcurl callback is carried out here when no step has done it first.
    if (m_finishing) {
        end(result(m_end, m_detail));
        return;
    }
    // The stall clock runs from the moment the request goes out, not while it waits for a
    // connection.
    curl_off_t untilSent = 0;
    // The pretransfer time stays 0 until the connection is ready for the request, so a value above
    // 0 starts the clock, and isSent keeps it from being started again.
    if (m_added && !m_watchdog.isSent() &&
        curl_easy_getinfo(m_easy.get(), CURLINFO_PRETRANSFER_TIME_T, &untilSent) == CURLE_OK &&
        untilSent > 0)
        m_watchdog.requestSent();
    if (const auto failure = m_watchdog.check(m_status != 0, m_received)) {
        finish(failure->verdict == PaceWatchdog::Verdict::Stalled ? TransferEnd::Stalled
                                                                  : TransferEnd::TooSlow,
               failure->detail);
        return;
    }
    // Repeated even when no bytes came, so a handler can cancel a transfer that is only waiting.
    notify(m_lastStage);
}

// Also called once the last answer has ended, for the closing report; a cancel then still
// turns the transfer into a failure.
void PendingTransfer::notify(TransferStage stage, const QUrl &redirectTarget)
{
    if (m_finishing)
        return;
    // Starting is not repeated by later ticks: they report Receiving until another stage is
    // notified.
    m_lastStage = stage == TransferStage::Starting ? TransferStage::Receiving : stage;
    m_reported = m_received;
    m_sinceLastNotice.start();
    bool cancel = false;
    if (m_onProgress)
        m_onProgress(DownloadProgress{m_received, m_total, stage, redirectTarget}, cancel);
    // Cancelling at a redirect declines the new address, so it ends as Redirected and not as
    // Cancelled.
    if (cancel)
        finish(stage == TransferStage::Redirecting ? TransferEnd::Redirected
                                                   : TransferEnd::Cancelled);
}

void PendingTransfer::finish(TransferEnd end, const QString &detail)
{
    // A later reason changes nothing: a cancel after a stall leaves the end as Stalled.
    if (m_finishing)
        return;
    m_finishing = true;
    m_end = end;
    m_detail = detail;
    // libcurl does not allow a handle to be removed or cleaned up from within its own callbacks,
    // so there the end is only noted.
    if (!m_inCallback)
        this->end(result(end, detail));
}

void PendingTransfer::end(const TransferResult &result)
{
    if (m_ended)
        return;
    // Set here too because start() comes straight to this method; any later finish or notify then
    // returns at once.
    m_finishing = true;
    m_ended = true;
    m_ticker.stop();
    disconnect(&m_service.session(), &CurlSession::stepped, this, &PendingTransfer::onStep);
    // Stored before the signal goes out, so a receiver that asks for the result gets the final
    // one.
    m_result = result;
    endRequest();
    qCDebug(webLog).noquote() << "transfer" << m_shownAs << "->" << describe(m_result);
    Q_EMIT finished(); // receivers may not delete it there: callers go on after an end
}

} // namespace Shutterhoard
