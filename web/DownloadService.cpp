#include "DownloadService.h"

#include "BuildSettings.h"
#include "CurlSession.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace Shutterhoard {

namespace {

constexpr long ReceiveBufferSize = 256 * 1024;
constexpr qint64 MaxDiscardedBytes = 1024 * 1024;
// Data arrives in many small pieces; reporting each one would repaint the window for each.
constexpr qint64 DataNoticeIntervalMs = 20;
constexpr int MaxRedirects = 20;

bool isTransferableUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    const bool web = scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return web && url.isValid() && !url.host().isEmpty();
}

bool isSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

// The answers that name another address for the same resource. They are followed here, one
// request per address, so each is reported before anything of the new address is stored.
bool isFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// The state of one transfer, alive for one DownloadService::transfer call.
class Transfer final
{
public:
    Transfer(CurlSession &session, PartFile &part, const ProgressHandler &onProgress,
             const TransferOptions &options, std::chrono::milliseconds stallTimeout,
             const QByteArray &authorityFile)
        : m_session(session)
        , m_part(part)
        , m_onProgress(onProgress)
        , m_options(options)
        , m_stallTimeout(stallTimeout)
        , m_authorityFile(authorityFile)
    {}

    bool run(const QUrl &url)
    {
        m_sinceLastData.start();
        notify(TURLDownloadStatus::dsConnecting);
        QUrl address = url;
        for (int redirects = 0; !m_cancelled && !m_failed; ++redirects) {
            fetch(address);
            if (m_redirectTarget.isEmpty())
                break;
            if (redirects == MaxRedirects)
                return false;
            address = std::exchange(m_redirectTarget, QUrl());
        }
        if (m_cancelled || m_failed || m_result != CURLE_OK || !isSuccessStatus(m_status))
            return false;
        notify(TURLDownloadStatus::dsEndDownloadData);
        return !m_cancelled && m_part.commit(m_options.flush);
    }

private:
    // Runs one request until it has ended, been cancelled or failed.
    void fetch(const QUrl &url)
    {
        m_easy.reset(curl_easy_init());
        if (!m_easy || !configure(url) || !m_session.add(m_easy.get())) {
            m_failed = true;
            return;
        }
        m_status = 0;
        m_headersDone = false;
        m_accepted = false;
        m_discarded = 0;

        QEventLoop loop;
        m_loop = &loop;
        QTimer ticker;
        ticker.setInterval(DownloadService::TickInterval);
        QObject::connect(&ticker, &QTimer::timeout, &loop, [this] { onTick(); });
        QObject::connect(&m_session, &CurlSession::stepped, &loop, [this] { onStep(); });
        ticker.start();
        loop.exec();
        m_loop = nullptr;
        if (!m_ended)
            m_cancelled = true; // the application is quitting
        m_session.remove(m_easy.get());
        m_ended = false;
    }

    bool configure(const QUrl &url)
    {
        CURL *easy = m_easy.get();
        const QByteArray address = url.toEncoded();
        bool ok = curl_easy_setopt(easy, CURLOPT_URL, address.constData()) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        curl_easy_setopt(easy, CURLOPT_USERAGENT, DownloadService::userAgent().constData());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        if (!m_authorityFile.isEmpty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, m_authorityFile.constData());
        return ok;
    }

    // libcurl's callbacks only record and store; every report is made from onStep, outside
    // libcurl, so a handler may run the event loop.
    static size_t onHeader(char *data, size_t size, size_t count, void *transfer)
    {
        auto *self = static_cast<Transfer *>(transfer);
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        self->m_sinceLastData.restart();
        if (line.startsWith("HTTP/")) {
            self->m_inHeaders = true;
            self->m_encoded = false;
        } else if (line.isEmpty() && self->m_inHeaders) { // not the end of a chunked trailer
            self->m_inHeaders = false;
            long status = 0;
            curl_easy_getinfo(self->m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200) { // interim answers (100 Continue) are not the answer
                self->m_status = status;
                self->m_accepted = isSuccessStatus(status);
                self->m_headersDone = true;
            }
        } else if (line.toLower().startsWith("content-encoding:")) {
            self->m_encoded = line.mid(17).trimmed().compare("identity", Qt::CaseInsensitive) != 0;
        }
        return size * count;
    }

    static size_t onBody(char *data, size_t size, size_t count, void *transfer)
    {
        auto *self = static_cast<Transfer *>(transfer);
        const auto bytes = qint64(size * count);
        self->m_sinceLastData.restart();
        if (!self->m_accepted) {
            // The body of a refused or redirected answer is never stored.
            self->m_discarded += bytes;
            return self->m_discarded > MaxDiscardedBytes ? 0 : size_t(bytes);
        }
        self->m_received += bytes;
        if ((self->m_options.maxBytes >= 0 && self->m_received > self->m_options.maxBytes) ||
            !self->m_part.write(data, bytes)) {
            self->m_failed = true;
            return 0;
        }
        return size_t(bytes);
    }

    void onStep()
    {
        if (m_headersDone) {
            m_headersDone = false;
            onAnswer();
        }
        if (m_accepted && m_received != m_reported &&
            m_sinceLastNotice.hasExpired(DataNoticeIntervalMs))
            notify(TURLDownloadStatus::dsDownloadingData);
        // An answer that has already ended leaves its connection open for the next request,
        // even when it is refused now (a cancelled redirect).
        if (const std::optional<CURLcode> result = m_session.takeResult(m_easy.get())) {
            m_result = *result;
            end();
        }
        if (m_cancelled || m_failed)
            end();
    }

    void onAnswer()
    {
        if (m_accepted) {
            curl_off_t length = -1;
            curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            m_total = m_encoded ? -1 : qint64(length);
            notify(TURLDownloadStatus::dsBeginDownloadData);
            return;
        }
        const char *location = nullptr;
        if (isFollowedRedirect(m_status))
            curl_easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_URL, &location);
        if (!location)
            return; // refused: its body is read and dropped, up to a bound, to keep the connection
        const QUrl target = QUrl::fromEncoded(location);
        notify(TURLDownloadStatus::dsRedirecting, target.toString());
        if (m_cancelled)
            return;
        if (!isTransferableUrl(target))
            m_failed = true;
        else
            m_redirectTarget = target; // its own body is read first, to keep the connection
    }

    void onTick()
    {
        if (m_sinceLastData.hasExpired(m_stallTimeout.count()))
            m_failed = true;
        else
            notify(m_lastStatus);
        if (m_cancelled || m_failed)
            end();
    }

    // Also called once the last answer has ended, for the closing report; a cancel then
    // still turns the transfer into a failure.
    void notify(TURLDownloadStatus statusCode, const QString &statusText = QString())
    {
        if (m_cancelled)
            return;
        m_lastStatus = statusCode;
        m_reported = m_received;
        m_sinceLastNotice.start();
        bool cancel = false;
        if (m_onProgress)
            m_onProgress(DownloadProgress{m_received, m_total, statusCode, statusText}, cancel);
        m_cancelled = cancel;
    }

    void end()
    {
        m_ended = true;
        if (m_loop)
            m_loop->quit();
    }

    CurlSession &m_session;
    PartFile &m_part;
    const ProgressHandler &m_onProgress;
    const TransferOptions &m_options;
    const std::chrono::milliseconds m_stallTimeout;
    const QByteArray &m_authorityFile;
    EasyHandle m_easy{nullptr, &curl_easy_cleanup};
    QEventLoop *m_loop = nullptr;
    QUrl m_redirectTarget;
    QElapsedTimer m_sinceLastData;
    QElapsedTimer m_sinceLastNotice;
    TURLDownloadStatus m_lastStatus = TURLDownloadStatus::dsFindingResource;
    CURLcode m_result = CURLE_OK;
    long m_status = 0;
    qint64 m_received = 0;
    qint64 m_reported = 0;
    qint64 m_total = -1;
    qint64 m_discarded = 0;
    bool m_inHeaders = false;
    bool m_headersDone = false;
    bool m_encoded = false;
    bool m_accepted = false;
    bool m_ended = false;
    bool m_cancelled = false;
    bool m_failed = false;
};

} // namespace

DownloadService::DownloadService(std::chrono::milliseconds stallTimeout)
    : m_session(std::make_unique<CurlSession>())
    , m_stallTimeout(stallTimeout)
{}

DownloadService::~DownloadService() = default;

void DownloadService::setCertificateAuthorityFile(const QString &pemFile)
{
    m_authorityFile = QFile::encodeName(pemFile);
}

QByteArray DownloadService::userAgent()
{
    return QByteArrayLiteral("Shutterhoard/" SHUTTERHOARD_VERSION);
}

bool DownloadService::transfer(const QString &address, const QString &filePath,
                               const ProgressHandler &onProgress, const TransferOptions &options)
{
    const QUrl url(address);
    if (!isTransferableUrl(url))
        return false;
    PartFile part(filePath);
    if (!part.open())
        return false;
    Transfer transfer(*m_session, part, onProgress, options, m_stallTimeout, m_authorityFile);
    return transfer.run(url);
}

} // namespace Shutterhoard
