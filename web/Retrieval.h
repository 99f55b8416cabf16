#pragma once

#include "AbandonedParts.h"
#include "DownloadService.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace Shutterhoard {

class ProgressView;
class StopToken;

// The redirects a read may follow: at most maxHops, each to an address that allows accepts.
struct RedirectRule
{
    int maxHops = 0;
    std::function<bool(const QUrl &target)> allows;
};

// Page and photo retrieval for the download job: transfers show their progress on the front
// end, summed over all under way, and end as soon as a request is redirected (unless the read's
// rule lets the redirect through) or Stop is requested.
class Retrieval final
{
public:
    static constexpr qint64 MaxPageBytes = 64 * 1024 * 1024;
    // A body (a photo's, a page's, an answer's) must keep this pace over every stretch of twice
    // the stall time: a server that trickles costs about a minute.
    static constexpr qint64 MinBytesPerSecond = 1024;

    Retrieval(DownloadService &service, ProgressView &view, const StopToken &stop);
    Q_DISABLE_COPY_MOVE(Retrieval)

    // A new job: what was learnt of the output folders is forgotten.
    void startJob();

    // Begins saving a photo beside any others under way: its result is a success only for a
    // whole image file in place. Part files a killed run left for the same name are removed
    // first.
    std::unique_ptr<PendingTransfer> beginPhoto(const QString &address, const QString &fileName);
    // The same, waited for; never throws.
    bool downloadPhoto(const QString &address, const QString &fileName);

    // Replaces lines with the page's lines, decoded as they arrive, and answers true; on false
    // lines stay untouched. lastResult() tells where followed redirects led.
    bool readPageLines(const QString &address, QStringList &lines,
                       const RedirectRule &redirects = {});

    // Replaces bytes with the whole answer at a web API's address (at most MaxPageBytes) and
    // answers true; on false bytes stay untouched. The address holds the key, which no log line
    // and no reason shows.
    bool readAnswer(const QString &address, const QString &key, QByteArray &bytes);

    // How the last transfer ended, for the caller that needs the reason.
    const TransferResult &lastResult() const { return m_lastResult; }

private:
    struct Flight
    {
        qint64 received = 0;
        qint64 expected = -1;
    };

    bool readBody(const QString &address, const QString &secret, const BodyHandler &onBody,
                  const RedirectRule &redirects = {});
    // Keeps an exception from a transfer as a failed result.
    bool keepResult(const std::function<TransferResult()> &transfer);
    // Each transfer's own handler: its numbers join the sum until it has ended (landed).
    ProgressHandler tracker(quint64 id, const RedirectRule &redirects = {});
    void landWhenOver(quint64 id, const PendingTransfer &pending);
    void report(const DownloadProgress &progress, bool &cancel, const RedirectRule &redirects);
    void applyRules(const DownloadProgress &progress, bool &cancel, const RedirectRule &redirects);

    DownloadService &m_service;
    ProgressView &m_view;
    const StopToken &m_stop;
    TransferResult m_lastResult;
    std::map<quint64, Flight> m_flights;
    quint64 m_lastId = 0;
    AbandonedParts m_abandonedParts;
};

} // namespace Shutterhoard
