/*
 * Collects a transfer's body in memory, as decoded lines or as plain bytes, and settles the
 * outcome when the transfer ends. Pieces come in through take, attach ties this object's end to
 * the transfer's, and the take methods give empty results unless the outcome is ok.
 */
#include "PendingRead.h"

#include "PageText.h"
#include "PendingTransfer.h"

namespace Shutterhoard {

PendingRead::PendingRead(Body body)
    : m_body(body)
{
    if (m_body == Body::PageLines)
        m_decoder = std::make_unique<PageLineDecoder>();
}

// The transfer goes first: it may still hand a piece to the decoder.
PendingRead::~PendingRead()
{
    m_transfer.reset();
}

bool PendingRead::take(QByteArrayView piece)
{
    if (m_decoder)
        return m_decoder->feed(piece);
    m_bytes.append(piece);
    return true;
}

void PendingRead::attach(std::unique_ptr<PendingTransfer> transfer)
{
    m_transfer = std::move(transfer);
    // A transfer that ended while it was being started has already emitted its signal, with nobody
    // connected, so its end is handled here and finished goes out before attach returns.
    if (m_transfer->isFinished())
        onFinished();
    else
        connect(m_transfer.get(), &PendingTransfer::finished, this, &PendingRead::onFinished);
}

bool PendingRead::isFinished() const
{
    return m_transfer && m_transfer->isFinished();
}

const TransferResult &PendingRead::result() const
{
    return m_result;
}

void PendingRead::cancel(const QString &why)
{
    if (m_transfer)
        m_transfer->cancel(why);
}

QStringList PendingRead::takeLines()
{
    return m_decoder && m_result.ok() ? m_decoder->finish(m_result.charset) : QStringList();
}

QByteArray PendingRead::takeBytes()
{
    return m_result.ok() ? std::exchange(m_bytes, QByteArray()) : QByteArray();
}

void PendingRead::onFinished()
{
    m_result = m_transfer->result();
    // The decoder's refusal replaces whatever end the transfer reports, so the caller learns of
    // the long line; status, address and charset are kept.
    if (m_decoder && m_decoder->isRefused())
        m_result = TransferResult{
            TransferEnd::TooLarge, m_result.status, QStringLiteral("a line longer than any page's"),
            std::nullopt,          false,           m_result.address,
            m_result.charset};
    if (!m_result.ok())
        m_bytes.clear(); // a failed read holds nothing
    Q_EMIT finished();
}

} // namespace Shutterhoard
