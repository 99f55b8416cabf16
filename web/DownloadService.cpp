#include "DownloadService.h"

#include "BuildSettings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

namespace Shutterhoard {

namespace {

constexpr qint64 ReadChunkSize = 256 * 1024;
constexpr qint64 ReadAheadBytes = 4 * 1024 * 1024;
constexpr qint64 MaxDiscardedBytes = 1024 * 1024;
// Data arrives in many small pieces; reporting each one would repaint the window for each.
constexpr qint64 DataNoticeIntervalMs = 20;

bool isTransferableUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    const bool web = scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return web && url.isValid() && !url.host().isEmpty();
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// The answers that name another address for the same resource.
bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Redirects are followed here, one reply per address, rather than by the manager: a reply the
// manager redirects can keep headers of the redirecting answer (a Content-Length among them).
constexpr int MaxRedirects = 20;

// The state of one transfer, alive for one DownloadService::transfer call.
class Transfer final
{
public:
    Transfer(QNetworkAccessManager &manager, PartFile &part, const ProgressHandler &onProgress,
             const TransferOptions &options, std::chrono::milliseconds stallTimeout)
        : m_manager(manager)
        , m_part(part)
        , m_onProgress(onProgress)
        , m_options(options)
        , m_stallTimeout(stallTimeout)
        , m_buffer(ReadChunkSize)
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
        if (m_cancelled || m_failed)
            return false;
        store();
        if (m_failed || !completed())
            return false;
        notify(TURLDownloadStatus::dsEndDownloadData);
        return !m_cancelled && !m_failed && m_part.commit(m_options.flush);
    }

private:
    // Runs one request until its reply has ended; the reply stays for the checks that follow.
    void fetch(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::UserAgentHeader, DownloadService::userAgent());
        m_reply.reset(m_manager.get(request));
        // Bounds what the network thread reads ahead of the disk, and so the memory of a transfer.
        m_reply->setReadBufferSize(ReadAheadBytes);
        m_accepted = false;
        m_ended = false;
        m_discarded = 0;

        QEventLoop loop;
        QTimer ticker;
        ticker.setInterval(DownloadService::TickInterval);
        QObject::connect(&ticker, &QTimer::timeout, &loop, [this] { onTick(); });
        QObject::connect(m_reply.get(), &QNetworkReply::metaDataChanged, &loop,
                         [this] { onMetaData(); });
        QObject::connect(m_reply.get(), &QIODevice::readyRead, &loop, [this] { store(); });
        QObject::connect(m_reply.get(), &QNetworkReply::downloadProgress, &loop,
                         [this](qint64 received, qint64 total) { onProgress(received, total); });
        // abort() emits finished() at once, so this also ends the loop on every cancel.
        QObject::connect(m_reply.get(), &QNetworkReply::finished, &loop, [this, &loop] {
            m_ended = true;
            loop.quit();
        });
        ticker.start();
        loop.exec();
        if (!m_ended) {
            // The loop returned early (the application is quitting): treat it as a cancel.
            m_cancelled = true;
            m_reply->abort();
        }
    }

    int status() const
    {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    bool completed() const
    {
        if (m_reply->error() != QNetworkReply::NoError || !isSuccessStatus(status()))
            return false;
        // A body cut short must not pass for a photo, even where the transport did not notice.
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const bool decoded =
            m_reply->hasRawHeader("Content-Encoding") &&
            m_reply->rawHeader("Content-Encoding").compare("identity", Qt::CaseInsensitive) != 0;
        return !length.isValid() || decoded || length.toLongLong() == m_written;
    }

    // Also called once the reply has finished, for the closing report; a cancel then still
    // turns the transfer into a failure.
    void notify(TURLDownloadStatus statusCode, const QString &statusText = QString())
    {
        if (m_cancelled)
            return;
        m_lastStatus = statusCode;
        m_sinceLastNotice.start();
        bool cancel = false;
        if (m_onProgress)
            m_onProgress(DownloadProgress{m_received, m_total, statusCode, statusText}, cancel);
        if (cancel) {
            m_cancelled = true;
            abortReply();
        }
    }

    void fail()
    {
        m_failed = true;
        abortReply();
    }

    void abortReply()
    {
        if (m_reply && !m_ended)
            m_reply->abort();
    }

    void onMetaData()
    {
        m_sinceLastData.restart();
        const int code = status();
        m_accepted = isSuccessStatus(code);
        if (m_accepted) {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            m_total = length.isValid() ? length.toLongLong() : -1;
            notify(TURLDownloadStatus::dsBeginDownloadData);
        } else if (isFollowedRedirect(code) && m_reply->hasRawHeader("Location")) {
            onRedirect();
        } else {
            // The reply reports its own error and ends by itself; aborting it now would make
            // it report twice. Its body is read and dropped, up to a bound.
            m_failed = true;
        }
    }

    void onRedirect()
    {
        const QUrl target =
            m_reply->url().resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
        notify(TURLDownloadStatus::dsRedirecting, target.toString());
        if (m_cancelled)
            return;
        if (!isTransferableUrl(target)) {
            fail();
            return;
        }
        // The redirecting answer's body is read to its end, so its connection can serve the
        // next address.
        m_redirectTarget = target;
    }

    void onProgress(qint64 received, qint64 total)
    {
        if (!m_accepted)
            return;
        m_received = received;
        m_total = total;
        if (!m_sinceLastNotice.isValid() || m_sinceLastNotice.hasExpired(DataNoticeIntervalMs))
            notify(TURLDownloadStatus::dsDownloadingData);
    }

    void onTick()
    {
        if (m_sinceLastData.hasExpired(m_stallTimeout.count()))
            fail();
        else
            notify(m_lastStatus);
    }

    void store()
    {
        for (;;) {
            const qint64 count = m_reply->read(m_buffer.data(), ReadChunkSize);
            if (count <= 0)
                return;
            m_sinceLastData.restart();
            if (!m_accepted) {
                // The body of a refused or redirected answer is never stored.
                m_discarded += count;
                if (m_discarded > MaxDiscardedBytes)
                    fail();
                continue;
            }
            m_written += count;
            if ((m_options.maxBytes >= 0 && m_written > m_options.maxBytes) ||
                !m_part.write(m_buffer.data(), count)) {
                fail();
                return;
            }
        }
    }

    QNetworkAccessManager &m_manager;
    PartFile &m_part;
    const ProgressHandler &m_onProgress;
    const TransferOptions &m_options;
    const std::chrono::milliseconds m_stallTimeout;
    std::vector<char> m_buffer;
    std::unique_ptr<QNetworkReply> m_reply;
    QUrl m_redirectTarget;
    QElapsedTimer m_sinceLastData;
    QElapsedTimer m_sinceLastNotice;
    TURLDownloadStatus m_lastStatus = TURLDownloadStatus::dsFindingResource;
    qint64 m_received = 0;
    qint64 m_total = -1;
    qint64 m_written = 0;
    qint64 m_discarded = 0;
    bool m_accepted = false;
    bool m_ended = false;
    bool m_cancelled = false;
    bool m_failed = false;
};

} // namespace

DownloadService::DownloadService(QNetworkAccessManager &manager,
                                 std::chrono::milliseconds stallTimeout)
    : m_manager(manager)
    , m_stallTimeout(stallTimeout)
{}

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
    Transfer transfer(m_manager, part, onProgress, options, m_stallTimeout);
    return transfer.run(url);
}

} // namespace Shutterhoard
