#pragma once

#include "AbandonedParts.h"
#include "DownloadService.h"
#include "PendingRead.h"
#include "PendingTransfer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace Shutterhoard {

class ProgressView;

// The redirects a read may follow: at most maxHops, each to an address that allows accepts.
struct RedirectRule
{
    int maxHops = 0;
    std::function<bool(const QUrl &target)> allows;
};

// Page and photo retrieval for one download job: transfers run beside each other in the event
// loop, show their progress on the front end, summed over all under way, and end as soon as a
// request is redirected (unless the read's rule lets the redirect through).
class Retrieval final
{
public:
    static constexpr qint64 MaxPageBytes = 64 * 1024 * 1024;
    // A body (a photo's, a page's, an answer's) must keep this pace over every stretch of twice
    // the stall time: a server that trickles costs about a minute.
    static constexpr qint64 MinBytesPerSecond = 1024;

    Retrieval(DownloadService &service, ProgressView &view);
    Q_DISABLE_COPY_MOVE(Retrieval)

    // Begins saving a photo (or a video) beside any others under way: its result is a success
    // only for a whole image (video) file in place. Part files a killed run left for the same
    // name are removed first.
    std::unique_ptr<PendingTransfer> beginPhoto(const QString &address, const QString &fileName,
                                                WholeFile kind = WholeFile::Image);
    // Begins reading a page's lines, decoded as they arrive; its result tells where followed
    // redirects led.
    // cookies: the request's Cookie header, which no redirect to another host takes along.
    std::unique_ptr<PendingRead> beginPage(const QString &address,
                                           const RedirectRule &redirects = {},
                                           const QByteArray &cookies = {});
    // Begins reading the whole answer at a web API's address (at most MaxPageBytes). The address
    // holds keys, which no log line and no reason shows.
    std::unique_ptr<PendingRead> beginAnswer(const QString &address, const QStringList &secrets,
                                             const QByteArray &cookies = {});

    // Every transfer under way ends as cancelled; their part files go with them.
    void cancelAll(const QString &why);

private:
    struct Flight
    {
        qint64 received = 0;
        qint64 expected = -1;
        QPointer<PendingTransfer> transfer;
    };

    std::unique_ptr<PendingRead> beginRead(const QString &address, const QStringList &secrets,
                                           const RedirectRule &redirects, const QByteArray &cookies,
                                           PendingRead::Body body);
    // Each transfer's own handler: its numbers join the sum until it has ended (landed).
    ProgressHandler tracker(quint64 id, const RedirectRule &redirects = {});
    void track(quint64 id, PendingTransfer &pending);
    void report();

    DownloadService &m_service;
    ProgressView &m_view;
    std::map<quint64, Flight> m_flights;
    quint64 m_lastId = 0;
    AbandonedParts m_abandonedParts;
    // The context of the transfers' connections: a transfer that outlives the retrieval calls
    // nothing of it.
    QObject m_context;
};

} // namespace Shutterhoard
