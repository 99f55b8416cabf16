#include "Retrieval.h"

#include "PageText.h"
#include "ProgressView.h"
#include "StopToken.h"

namespace Shutterhoard {

Retrieval::Retrieval(DownloadService &service, ProgressView &view, const StopToken &stop)
    : m_service(service)
    , m_view(view)
    , m_stop(stop)
    , m_onProgress([this](const DownloadProgress &progress, bool &cancel) {
        reportProgress(progress, cancel);
    })
{}

void Retrieval::startJob()
{
    m_abandonedParts.forget();
}

bool Retrieval::downloadPhoto(const QString &address, const QString &fileName)
{
    TransferOptions photo;
    photo.acceptCompressed = false; // a decoded body would have no bound
    photo.imageOnly = true;
    photo.minBytesPerSecond = MinPhotoBytesPerSecond;
    photo.keepFileTime = true;
    m_abandonedParts.removeFor(fileName);
    return keepResult([&] { return m_service.transfer(address, fileName, m_onProgress, photo); });
}

bool Retrieval::keepResult(const std::function<TransferResult()> &transfer)
{
    try {
        m_lastResult = transfer();
    } catch (const std::exception &error) {
        // The job's answer stays a plain false; the reason is kept, not swallowed.
        m_lastResult = TransferResult{TransferEnd::NetworkError, 0, QString::fromUtf8(error.what()),
                                      std::nullopt, false};
    }
    return m_lastResult.ok();
}

void Retrieval::reportProgress(const DownloadProgress &progress, bool &cancel)
{
    if (progress.stage == TransferStage::Starting)
        m_view.transferStarted();
    m_view.showTransferProgress(progress.received, progress.expected);
    m_expected = progress.expected;
    if (progress.stage == TransferStage::Redirecting || m_stop.isRequested())
        cancel = true;
}

bool Retrieval::readPageLines(const QString &address, QStringList &lines)
{
    // Each piece is decoded as it arrives, between the event loop's turns: the window answers
    // while a page at the size limit is read, and Stop ends the read as it ends a transfer.
    PageLineDecoder decoder;
    bool first = true;
    if (!readBody(address, false, [&](QByteArrayView piece) {
            if (std::exchange(first, false))
                decoder.expect(m_expected); // the answer's length, known from its head on
            decoder.feed(piece);
            return !m_stop.isRequested();
        }))
        return false;
    lines = decoder.finish();
    return true;
}

bool Retrieval::readAnswer(const QString &address, QByteArray &bytes)
{
    QByteArray answer;
    if (!readBody(address, true, [&answer](QByteArrayView piece) {
            answer.append(piece);
            return true;
        }))
        return false;
    bytes = std::move(answer);
    return true;
}

// No page or answer is stored: a hostile one cannot fill the disk, and nothing is left behind.
bool Retrieval::readBody(const QString &address, bool privateQuery, const BodyHandler &onBody)
{
    TransferOptions options{MaxPageBytes, FlushPolicy::Never};
    options.privateQuery = privateQuery;
    return keepResult([&] { return m_service.read(address, onBody, m_onProgress, options); });
}

} // namespace Shutterhoard
