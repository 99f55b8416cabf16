#include "Retrieval.h"

#include "PageText.h"
#include "ProgressView.h"
#include "StopToken.h"

#include <QScopeGuard>

namespace Shutterhoard {

Retrieval::Retrieval(DownloadService &service, ProgressView &view, const StopToken &stop)
    : m_service(service)
    , m_view(view)
    , m_stop(stop)
{}

void Retrieval::startJob()
{
    m_abandonedParts.forget();
}

std::unique_ptr<PendingTransfer> Retrieval::beginPhoto(const QString &address,
                                                       const QString &fileName)
{
    TransferOptions photo;
    photo.acceptCompressed = false; // a decoded body would have no bound
    photo.imageOnly = true;
    photo.minBytesPerSecond = MinBytesPerSecond;
    photo.keepFileTime = true;
    m_abandonedParts.removeFor(fileName);
    const quint64 id = ++m_lastId;
    std::unique_ptr<PendingTransfer> pending =
        m_service.begin(address, fileName, tracker(id), photo);
    landWhenOver(id, *pending);
    return pending;
}

bool Retrieval::downloadPhoto(const QString &address, const QString &fileName)
{
    return keepResult([&] { return beginPhoto(address, fileName)->wait(); });
}

bool Retrieval::keepResult(const std::function<TransferResult()> &transfer)
{
    try {
        m_lastResult = transfer();
    } catch (const std::exception &error) {
        // The job's answer stays a plain false; the reason is kept, not swallowed.
        m_lastResult = TransferResult{TransferEnd::NetworkError,
                                      0,
                                      QString::fromUtf8(error.what()),
                                      std::nullopt,
                                      false,
                                      QUrl()};
    }
    return m_lastResult.ok();
}

ProgressHandler Retrieval::tracker(quint64 id, const RedirectRule &redirects)
{
    return [this, id, redirects](const DownloadProgress &progress, bool &cancel) {
        const bool first = m_flights.empty();
        m_flights[id] = Flight{progress.received, progress.expected};
        if (first && progress.stage == TransferStage::Starting)
            m_view.transferStarted();
        report(progress, cancel, redirects);
    };
}

void Retrieval::landWhenOver(quint64 id, const PendingTransfer &pending)
{
    if (pending.isFinished()) {
        m_flights.erase(id);
        return;
    }
    const auto land = [this, id] { m_flights.erase(id); };
    QObject::connect(&pending, &PendingTransfer::finished, &pending, land);
    QObject::connect(&pending, &QObject::destroyed, land);
}

void Retrieval::report(const DownloadProgress &progress, bool &cancel,
                       const RedirectRule &redirects)
{
    qint64 received = 0;
    qint64 expected = 0;
    for (const auto &[id, flight] : m_flights) {
        received += flight.received;
        expected = expected < 0 || flight.expected < 0 ? -1 : expected + flight.expected;
    }
    m_view.showTransferProgress(received, expected, int(m_flights.size()));
    applyRules(progress, cancel, redirects);
}

// A redirect is followed only where the read's rule allows it, and Stop ends every transfer at
// its next notice.
void Retrieval::applyRules(const DownloadProgress &progress, bool &cancel,
                           const RedirectRule &redirects)
{
    const bool refusedRedirect = progress.stage == TransferStage::Redirecting &&
                                 !(redirects.allows && redirects.allows(progress.redirectTarget));
    if (refusedRedirect || m_stop.isRequested())
        cancel = true;
}

bool Retrieval::readPageLines(const QString &address, QStringList &lines,
                              const RedirectRule &redirects)
{
    // Each piece is decoded as it arrives, between the event loop's turns: the window answers
    // while a page at the size limit is read, and Stop ends the read as it ends a transfer.
    PageLineDecoder decoder;
    if (!readBody(
            address, QString(),
            [&](QByteArrayView piece) { return decoder.feed(piece) && !m_stop.isRequested(); },
            redirects)) {
        if (decoder.isRefused())
            m_lastResult = TransferResult{TransferEnd::TooLarge,
                                          m_lastResult.status,
                                          QStringLiteral("a line longer than any page's"),
                                          std::nullopt,
                                          false,
                                          m_lastResult.address};
        return false;
    }
    lines = decoder.finish();
    return true;
}

bool Retrieval::readAnswer(const QString &address, const QString &key, QByteArray &bytes)
{
    QByteArray answer;
    if (!readBody(address, key, [&answer](QByteArrayView piece) {
            answer.append(piece);
            return true;
        }))
        return false;
    bytes = std::move(answer);
    return true;
}

// No page or answer is stored: a hostile one cannot fill the disk, and nothing is left behind.
bool Retrieval::readBody(const QString &address, const QString &secret, const BodyHandler &onBody,
                         const RedirectRule &redirects)
{
    TransferOptions options{MaxPageBytes, FlushPolicy::Never};
    options.secret = secret;
    options.maxRedirects = redirects.maxHops;
    options.minBytesPerSecond = MinBytesPerSecond;
    const quint64 id = ++m_lastId;
    const auto land = qScopeGuard([this, id] { m_flights.erase(id); });
    return keepResult(
        [&] { return m_service.read(address, onBody, tracker(id, redirects), options); });
}

} // namespace Shutterhoard
