#pragma once

#include "AbandonedParts.h"
#include "DownloadService.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace Shutterhoard {

class ProgressView;
class StopToken;

// Page and photo retrieval for the download job: transfers show their progress on the front
// end and end as soon as a request is redirected or Stop is requested.
class Retrieval final
{
public:
    static constexpr qint64 MaxPageBytes = 64 * 1024 * 1024;
    // A photo's body must keep this pace over every stretch of twice the stall time.
    static constexpr qint64 MinPhotoBytesPerSecond = 1024;

    Retrieval(DownloadService &service, ProgressView &view, const StopToken &stop);
    Q_DISABLE_COPY_MOVE(Retrieval)

    // A new job: what was learnt of the output folders is forgotten.
    void startJob();

    // Saves a photo: true only for a whole image file in place; never throws. Part files a
    // killed run left for the same name are removed first.
    bool downloadPhoto(const QString &address, const QString &fileName);

    // Replaces lines with the page's lines, decoded as they arrive, and answers true; on false
    // lines stay untouched.
    bool readPageLines(const QString &address, QStringList &lines);

    // Replaces bytes with the whole answer at a web API's address (at most MaxPageBytes) and
    // answers true; on false bytes stay untouched. The address's query may hold a key, which
    // the diagnostic log never shows.
    bool readAnswer(const QString &address, QByteArray &bytes);

    void reportProgress(const DownloadProgress &progress, bool &cancel);

    // How the last transfer ended, for the caller that needs the reason.
    const TransferResult &lastResult() const { return m_lastResult; }

private:
    bool transfer(const QString &address, const QString &fileName, const TransferOptions &options);
    bool readBody(const QString &address, bool privateQuery, const BodyHandler &onBody);
    // Keeps an exception from a transfer as a failed result.
    bool keepResult(const std::function<TransferResult()> &transfer);

    DownloadService &m_service;
    ProgressView &m_view;
    const StopToken &m_stop;
    const ProgressHandler m_onProgress;
    TransferResult m_lastResult;
    qint64 m_expected = -1; // the transfer's length as last reported
    AbandonedParts m_abandonedParts;
};

} // namespace Shutterhoard
