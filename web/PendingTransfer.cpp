#include "PendingTransfer.h"

#include "CurlTransfer.h"
#include "PartFile.h"
#include "WebLog.h"

namespace Shutterhoard {

PendingTransfer::PendingTransfer(TransferResult refused, QString shownAs)
    : m_shownAs(std::move(shownAs))
    , m_result(std::move(refused))
    , m_finished(true)
{
    qCDebug(webLog).noquote() << "transfer" << m_shownAs << "->" << describe(m_result);
}

PendingTransfer::PendingTransfer(std::unique_ptr<PartFile> file,
                                 std::unique_ptr<CurlTransfer> transfer, QString shownAs)
    : m_file(std::move(file))
    , m_transfer(std::move(transfer))
    , m_shownAs(std::move(shownAs))
{
    connect(m_transfer.get(), &CurlTransfer::finished, this, &PendingTransfer::onFinished);
}

// The transfer goes before its part file, which it may still write to.
PendingTransfer::~PendingTransfer()
{
    m_transfer.reset();
}

void PendingTransfer::cancel(const QString &why)
{
    if (m_transfer && !m_finished)
        m_transfer->cancel(why);
}

void PendingTransfer::onFinished()
{
    m_finished = true;
    m_result = m_transfer->result();
    qCDebug(webLog).noquote() << "transfer" << m_shownAs << "->" << describe(m_result);
    Q_EMIT finished();
}

} // namespace Shutterhoard
