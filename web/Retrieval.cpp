/*
 * Starts transfers and keeps an entry in m_flights for those under way, keyed by a growing id. The
 * begin methods take an id, set the options and hand the new transfer a tracker; track then ties
 * the entry's end to the transfer's. Progress flows from a transfer through its tracker into its
 * entry, and report sums the entries for the view. The caller owns what is returned, while the map
 * holds weak pointers.
 */
#include "Retrieval.h"

#include "ProgressView.h"
#include "WebLog.h"

#include <vector>

namespace Shutterhoard {

Retrieval::Retrieval(DownloadService &service, ProgressView &view)
    : m_service(service)
    , m_view(view)
{}

std::unique_ptr<PendingTransfer> Retrieval::beginPhoto(const QString &address,
                                                       const QString &fileName, WholeFile kind)
{
    TransferOptions photo;
    photo.acceptCompressed = false; // a decoded body would have no bound
    photo.wholeFile = kind;
    photo.minBytesPerSecond = MinBytesPerSecond;
    photo.keepFileTime = true;
    m_abandonedParts.removeFor(fileName);
    // The id is taken before the transfer exists, as the tracker may be called while intoFile
    // still runs; it then makes the entry, and track adds the pointer later.
    const quint64 id = ++m_lastId;
    std::unique_ptr<PendingTransfer> pending =
        PendingTransfer::intoFile(m_service, address, fileName, tracker(id), photo);
    track(id, *pending);
    return pending;
}

std::unique_ptr<PendingRead> Retrieval::beginPage(const QString &address,
                                                  const RedirectRule &redirects,
                                                  const QByteArray &cookies)
{
    return beginRead(address, {}, redirects, cookies, PendingRead::Body::PageLines);
}

std::unique_ptr<PendingRead> Retrieval::beginAnswer(const QString &address,
                                                    const QStringList &secrets,
                                                    const QByteArray &cookies)
{
    return beginRead(address, secrets, RedirectRule{}, cookies, PendingRead::Body::AnswerBytes);
}

// No page or answer is stored: a hostile one cannot fill the disk, and nothing is left behind.
std::unique_ptr<PendingRead> Retrieval::beginRead(const QString &address,
                                                  const QStringList &secrets,
                                                  const RedirectRule &redirects,
                                                  const QByteArray &cookies, PendingRead::Body body)
{
    // acceptCompressed keeps its default of true; onBody counts bytes as libcurl hands them over,
    // decoded, so the bound of 64 MiB holds for the decoded page.
    TransferOptions options{MaxPageBytes, FlushPolicy::Never};
    options.secrets = secrets;
    options.cookies = cookies;
    if (!cookies.isEmpty()) // how many, never what they hold
        qCDebug(webLog).noquote() << "request" << loggedAddress(QUrl(address), secrets) << "with"
                                  << cookies.count("; ") + 1 << "cookies";
    options.maxRedirects = redirects.maxHops;
    options.minBytesPerSecond = MinBytesPerSecond;
    auto read = std::make_unique<PendingRead>(body);
    const quint64 id = ++m_lastId;
    // The handler keeps a plain pointer to the read, which stays valid when the unique_ptr is
    // returned, since the object itself does not move.
    std::unique_ptr<PendingTransfer> pending = PendingTransfer::toReader(
        m_service, address,
        [target = read.get()](QByteArrayView piece) { return target->take(piece); },
        tracker(id, redirects), options);
    track(id, *pending);
    read->attach(std::move(pending));
    return read;
}

void Retrieval::cancelAll(const QString &why)
{
    // A cancel ends its transfer at once, and its end may drop others: each is held weakly.
    std::vector<QPointer<PendingTransfer>> underWay;
    // The pointers are copied out first: an ending transfer erases its entry from m_flights, which
    // would break a walk over the map itself.
    for (const auto &[id, flight] : m_flights)
        underWay.push_back(flight.transfer);
    for (const QPointer<PendingTransfer> &transfer : underWay) {
        if (transfer)
            transfer->cancel(why);
    }
}

// A redirect is followed only where the read's rule allows it.
ProgressHandler Retrieval::tracker(quint64 id, const RedirectRule &redirects)
{
    return [this, id, redirects](const DownloadProgress &progress, bool &cancel) {
        // Read before the next line, whose operator[] adds the entry and would make the map look
        // used.
        const bool first = m_flights.empty();
        Flight &flight = m_flights[id];
        flight.received = progress.received;
        flight.expected = progress.expected;
        if (first && progress.stage == TransferStage::Starting)
            m_view.transferStarted();
        report();
        if (progress.stage == TransferStage::Redirecting &&
            !(redirects.allows && redirects.allows(progress.redirectTarget)))
            cancel = true;
    };
}

void Retrieval::track(quint64 id, PendingTransfer &pending)
{
    // A transfer that ended before this call has sent its finished signal to no one here. The
    // entry its tracker made is dropped by hand, or it would stay in the sums and keep
    // transferStarted from being called again.
    if (pending.isFinished()) {
        m_flights.erase(id);
        return;
    }
    m_flights[id].transfer = &pending;
    const auto land = [this, id] { m_flights.erase(id); };
    QObject::connect(&pending, &PendingTransfer::finished, &m_context, land);
    QObject::connect(&pending, &QObject::destroyed, &m_context, land);
}

void Retrieval::report()
{
    qint64 received = 0;
    qint64 expected = 0;
    for (const auto &[id, flight] : m_flights) {
        received += flight.received;
        // One unknown total makes the sum unknown for good: totals of 100, -1 and 50 give 100, -1
        // and -1.
        expected = expected < 0 || flight.expected < 0 ? -1 : expected + flight.expected;
    }
    m_view.showTransferProgress(received, expected, int(m_flights.size()));
}

} // namespace Shutterhoard
