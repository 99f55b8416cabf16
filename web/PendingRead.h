#pragma once

#include "TransferResult.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <memory>

namespace Shutterhoard {

class PageLineDecoder;
class PendingTransfer;

// A page or an answer read into memory, from its start to its end. A page's lines are decoded
// as its pieces arrive; an answer is held as its bytes. Dropped before its end, it is cancelled.
class PendingRead final : public QObject
{
    Q_OBJECT

public:
    enum class Body { PageLines, AnswerBytes };

    explicit PendingRead(Body body);
    ~PendingRead() override;
    Q_DISABLE_COPY_MOVE(PendingRead)

    // Takes the next piece of the body; false ends the transfer.
    bool take(QByteArrayView piece);
    // The transfer that brings the body; its end is the read's.
    void attach(std::unique_ptr<PendingTransfer> transfer);

    bool isFinished() const;
    bool ok() const { return isFinished() && result().ok(); }
    // How the read ended: a page with a line longer than any page's is too large.
    const TransferResult &result() const;
    void cancel(const QString &why);
    // What a successful read brought; each can be taken once.
    QStringList takeLines();
    QByteArray takeBytes();

Q_SIGNALS:
    // Receivers may not delete it there.
    void finished();

private:
    void onFinished();

    const Body m_body;
    std::unique_ptr<PageLineDecoder> m_decoder;
    QByteArray m_bytes;
    std::unique_ptr<PendingTransfer> m_transfer;
    TransferResult m_result;
};

} // namespace Shutterhoard
