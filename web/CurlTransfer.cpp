#include "CurlTransfer.h"

#include "CurlEasy.h"
#include "CurlSession.h"
#include "PartFile.h"
#include "PhotoAcceptance.h"
#include "WebLog.h"

#include <algorithm>
#include <utility>

namespace Shutterhoard {

namespace {

// Data arrives in many small pieces; reporting each one would repaint the window for each.
constexpr qint64 DataNoticeIntervalMs = 20;

// The host and port a connection goes to.
QString authority(const QUrl &url)
{
    return url.host() + u':' + QString::number(url.port(url.scheme() == u"https" ? 443 : 80));
}

} // namespace

CurlTransfer::CurlTransfer(CurlSession &session, BodyTarget target, ProgressHandler onProgress,
                           TransferOptions options, std::chrono::milliseconds stallTimeout,
                           const QByteArray &authorityFile)
    : m_session(session)
    , m_target(std::move(target))
    , m_onProgress(std::move(onProgress))
    , m_options(options)
    , m_authorityFile(authorityFile)
    , m_watchdog(stallTimeout, options.minBytesPerSecond)
{
    m_ticker.setInterval(TickInterval);
    connect(&m_ticker, &QTimer::timeout, this, &CurlTransfer::onTick);
}

CurlTransfer::~CurlTransfer()
{
    if (m_added)
        m_session.remove(m_easy.get());
}

void CurlTransfer::start(const QUrl &url)
{
    m_firstHost = url.host();
    connect(&m_session, &CurlSession::stepped, this, &CurlTransfer::onStep);
    m_ticker.start();
    notify(TransferStage::Starting);
    if (!m_finishing)
        fetch(url);
}

void CurlTransfer::cancel(const QString &why)
{
    finish(TransferEnd::Cancelled, why);
}

// A redirect to another host goes without the cookies.
const QByteArray &CurlTransfer::cookiesFor(const QUrl &url) const
{
    static const QByteArray none;
    return url.host().compare(m_firstHost, Qt::CaseInsensitive) == 0 ? m_options.cookies : none;
}

// Starts one request; onStep sees it to the end of its answer.
void CurlTransfer::fetch(const QUrl &url)
{
    m_requested = url;
    m_easy.reset(curl_easy_init());
    m_errorText[0] = 0;
    // Which step of the set-up failed is the reason a report needs.
    QString problem;
    if (!m_easy)
        problem = QStringLiteral("cannot make a transfer");
    else if (!configureEasy(m_easy.get(), url,
                            {m_options, m_authorityFile, m_errorText, &CurlTransfer::onHeader,
                             &CurlTransfer::onBody, this, m_session.multiplexes(authority(url)),
                             long(m_watchdog.stallMs()), cookiesFor(url)}))
        problem = QStringLiteral("cannot set the request's options");
    else if (const QString refused = m_session.add(m_easy.get()); !refused.isEmpty())
        problem = QStringLiteral("cannot start the transfer: ") + refused;
    if (!problem.isEmpty()) {
        finish(TransferEnd::NetworkError, problem);
        return;
    }
    m_added = true;
    m_status = 0;
    m_answer = Answer{};
    m_discarded = 0;
    m_watchdog.requestStarted();
}

void CurlTransfer::answerEnded()
{
    endRequest();
    if (m_redirectTarget.isEmpty()) {
        conclude();
    } else if (++m_redirects > m_options.maxRedirects) {
        finish(TransferEnd::TooManyRedirects);
    } else {
        fetch(std::exchange(m_redirectTarget, QUrl()));
    }
}

void CurlTransfer::conclude()
{
    if (m_curlResult != CURLE_OK) {
        finish(TransferEnd::NetworkError,
               QString::fromUtf8(m_errorText[0] ? m_errorText : curl_easy_strerror(m_curlResult)));
        return;
    }
    if (!isSuccessStatus(m_status)) {
        finish(TransferEnd::Refused);
        return;
    }
    if (m_options.wholeFile != WholeFile::Any) {
        if (const auto problem =
                photoBodyProblem(m_received, m_photoStart, m_answer.head, m_options.wholeFile)) {
            finish(TransferEnd::NotAPhoto, *problem);
            return;
        }
    }
    deliverPending();
    notify(TransferStage::Receiving); // the closing report
    if (!m_finishing)
        end(complete());
}

TransferResult CurlTransfer::complete()
{
    PartFile *file = m_target.file;
    if (!file)
        return result(TransferEnd::Completed);
    if (m_options.keepFileTime)
        file->setModificationTime(hostFileTime(m_easy.get(), m_answer.head));
    if (!file->commit(m_options.flush))
        return result(partFileResult(*file).end, file->errorString());
    return result(TransferEnd::Completed);
}

TransferResult CurlTransfer::result(TransferEnd end, const QString &detail) const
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
        result.folderRefused = m_target.file && m_target.file->folderRefused();
    return result;
}

void CurlTransfer::onStep()
{
    if (m_finishing) {
        end(result(m_end, m_detail)); // chosen inside a callback
        return;
    }
    if (m_answer.headEnded) {
        m_answer.headEnded = false;
        onAnswer();
    }
    deliverPending();
    if (m_paused && !m_finishing && m_added) {
        m_paused = false; // what waited is taken: the rest may come
        curl_easy_pause(m_easy.get(), CURLPAUSE_CONT);
    }
    if (m_answer.accepted && m_received != m_reported &&
        m_sinceLastNotice.hasExpired(DataNoticeIntervalMs))
        notify(TransferStage::Receiving);
    // An answer that has already ended leaves its connection open for the next request,
    // even when it is refused now (a cancelled redirect).
    if (m_finishing || !m_added)
        return;
    if (const std::optional<CURLcode> curlResult = m_session.takeResult(m_easy.get())) {
        m_curlResult = *curlResult;
        answerEnded();
    } else if (!m_session.failure().isEmpty()) {
        finish(TransferEnd::NetworkError, m_session.failure());
    }
}

void CurlTransfer::onAnswer()
{
    if (!m_watchdog.isSent())
        m_watchdog.requestSent(); // answered before a tick saw it go out
    long version = CURL_HTTP_VERSION_NONE;
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
        version >= CURL_HTTP_VERSION_2_0)
        m_session.noteMultiplexing(authority(m_requested));
    if (m_answer.accepted) {
        curl_off_t length = -1;
        curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        m_total = m_answer.head.encoded ? -1 : qint64(length);
        m_watchdog.bodyStarted(m_received);
        if (m_options.wholeFile != WholeFile::Any) {
            if (const auto problem = photoHeadProblem(m_status, m_answer.head))
                finish(TransferEnd::NotAPhoto, *problem);
        }
        notify(TransferStage::Receiving);
        return;
    }
    m_answer.retryAfterSeconds = retryAfter(m_easy.get(), m_answer.head);
    const char *location = nullptr;
    if (isFollowedRedirect(m_status))
        curl_easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_URL, &location);
    if (!location)
        return; // refused: its body is read and dropped, up to a bound, to keep the connection
    const QUrl target = QUrl::fromEncoded(location);
    qCDebug(webLog).noquote() << "redirect" << m_status << "to"
                              << loggedAddress(target, m_options.secrets);
    notify(TransferStage::Redirecting, target);
    if (m_finishing)
        return;
    if (!isTransferableUrl(target))
        finish(TransferEnd::SchemeRefused, target.scheme());
    else
        m_redirectTarget = target; // its own body is read first, to keep the connection
}

void CurlTransfer::onTick()
{
    if (m_finishing) {
        end(result(m_end, m_detail));
        return;
    }
    // The stall clock runs from the moment the request goes out, not while it waits for a
    // connection.
    curl_off_t untilSent = 0;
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
    notify(m_lastStage);
}

// Also called once the last answer has ended, for the closing report; a cancel then still
// turns the transfer into a failure.
void CurlTransfer::notify(TransferStage stage, const QUrl &redirectTarget)
{
    if (m_finishing)
        return;
    m_lastStage = stage == TransferStage::Starting ? TransferStage::Receiving : stage;
    m_reported = m_received;
    m_sinceLastNotice.start();
    bool cancel = false;
    if (m_onProgress)
        m_onProgress(DownloadProgress{m_received, m_total, stage, redirectTarget}, cancel);
    if (cancel)
        finish(stage == TransferStage::Redirecting ? TransferEnd::Redirected
                                                   : TransferEnd::Cancelled);
}

void CurlTransfer::finish(TransferEnd end, const QString &detail)
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_end = end;
    m_detail = detail;
    if (!m_inCallback)
        this->end(result(end, detail));
}

void CurlTransfer::end(const TransferResult &result)
{
    if (m_ended)
        return;
    m_finishing = true;
    m_ended = true;
    m_ticker.stop();
    disconnect(&m_session, &CurlSession::stepped, this, &CurlTransfer::onStep);
    m_result = result;
    endRequest();
    Q_EMIT finished(); // receivers may not delete it there: callers go on after an end
}

// The request leaves the session; an answer that has ended whole leaves its connection open for
// the next request, even when it is refused now (a cancelled redirect).
void CurlTransfer::endRequest()
{
    if (!m_added)
        return;
    m_added = false;
    m_session.remove(m_easy.get());
    qCDebug(webLog).noquote() << "request" << loggedAddress(m_requested, m_options.secrets)
                              << ": HTTP" << m_status << "," << m_received << "bytes,"
                              << m_watchdog.sinceRequestMs() << "ms"
                              << (m_finishing ? describe(result(m_end, m_detail)) : QString());
}

} // namespace Shutterhoard
