#include "PendingTransfer.h"

#include "CurlEasy.h"
#include "CurlSession.h"
#include "DownloadService.h"
#include "PhotoAcceptance.h"
#include "WebLog.h"

#include <utility>

// A transfer's requests: one an address, each seen to the end of its answer.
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

// A redirect to another host goes without the cookies.
const QByteArray &PendingTransfer::cookiesFor(const QUrl &url) const
{
    static const QByteArray none;
    return url.host().compare(m_firstHost, Qt::CaseInsensitive) == 0 ? m_options.cookies : none;
}

// Starts one request; onStep sees it to the end of its answer.
void PendingTransfer::fetch(const QUrl &url)
{
    static_assert(ErrorTextSize >= CURL_ERROR_SIZE);
    m_requested = url;
    m_easy.reset(curl_easy_init());
    m_errorText[0] = 0;
    // Which step of the set-up failed is the reason a report needs.
    QString problem;
    if (!m_easy)
        problem = QStringLiteral("cannot make a transfer");
    else if (!configureEasy(m_easy.get(), url,
                            {m_options, m_service.options(), m_errorText,
                             &PendingTransfer::onHeader, &PendingTransfer::onBody, this,
                             m_service.session().multiplexes(authority(url)), cookiesFor(url)}))
        problem = QStringLiteral("cannot set the request's options");
    else if (const QString refused = m_service.session().add(m_easy.get()); !refused.isEmpty())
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

void PendingTransfer::answerEnded()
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

void PendingTransfer::conclude()
{
    if (m_networkError) {
        finish(TransferEnd::NetworkError, *m_networkError);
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

void PendingTransfer::onStep()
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
    if (const std::optional<CURLcode> curlResult = m_service.session().takeResult(m_easy.get())) {
        m_networkError = std::nullopt;
        if (*curlResult != CURLE_OK)
            m_networkError =
                QString::fromUtf8(m_errorText[0] ? m_errorText : curl_easy_strerror(*curlResult));
        answerEnded();
    } else if (!m_service.session().failure().isEmpty()) {
        finish(TransferEnd::NetworkError, m_service.session().failure());
    }
}

void PendingTransfer::onAnswer()
{
    if (!m_watchdog.isSent())
        m_watchdog.requestSent(); // answered before a tick saw it go out
    long version = CURL_HTTP_VERSION_NONE;
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
        version >= CURL_HTTP_VERSION_2_0)
        m_service.session().noteMultiplexing(authority(m_requested));
    if (m_answer.accepted) {
        curl_off_t length = -1;
        curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        m_total = m_answer.head.encoded ? -1 : qint64(length);
        m_watchdog.bodyStarted(m_received);
        if (m_options.wholeFile != WholeFile::Any) {
            if (const auto problem = photoHeadProblem(m_status, m_answer.head, m_options.wholeFile))
                finish(TransferEnd::NotAPhoto, *problem);
        }
        if (!m_finishing)
            Q_EMIT accepted();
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

// The request leaves the session; an answer that has ended whole leaves its connection open for
// the next request, even when it is refused now (a cancelled redirect).
void PendingTransfer::endRequest()
{
    if (!m_added)
        return;
    m_added = false;
    m_service.session().remove(m_easy.get());
    qCDebug(webLog).noquote() << "request" << loggedAddress(m_requested, m_options.secrets)
                              << ": HTTP" << m_status << "," << m_received << "bytes,"
                              << m_watchdog.sinceRequestMs() << "ms"
                              << (m_finishing ? describe(result(m_end, m_detail)) : QString());
}

} // namespace Shutterhoard
