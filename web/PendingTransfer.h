#pragma once

#include "TransferResult.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Shutterhoard {

class CurlTransfer;
class PartFile;

// A transfer of the download service from its start to its end, with the part file it writes.
// Dropped before its end, it is cancelled and leaves no file.
class PendingTransfer final : public QObject
{
    Q_OBJECT

public:
    // Already over: refused before any request.
    PendingTransfer(TransferResult refused, QString shownAs);
    PendingTransfer(std::unique_ptr<PartFile> file, std::unique_ptr<CurlTransfer> transfer,
                    QString shownAs);
    ~PendingTransfer() override;
    Q_DISABLE_COPY_MOVE(PendingTransfer)

    bool isFinished() const { return m_finished; }
    const TransferResult &result() const { return m_result; }
    void cancel(const QString &why);

Q_SIGNALS:
    // Receivers may not delete it there.
    void finished();

private:
    void onFinished();

    std::unique_ptr<PartFile> m_file;
    std::unique_ptr<CurlTransfer> m_transfer;
    const QString m_shownAs; // the address as the diagnostic log may show it
    TransferResult m_result;
    bool m_finished = false;
};

} // namespace Shutterhoard
