#pragma once

#include <QUrl>
#include <QtGlobal>

namespace Shutterhoard {

// Where a transfer stands at a progress notification.
enum class TransferStage {
    Starting,    // the first notification of a transfer, before any request
    Redirecting, // an answer names another address; nothing of it is stored yet
    Receiving,
};

// One progress notification of a transfer, in bytes; an expected total of -1 is unknown.
struct DownloadProgress
{
    qint64 received = 0;
    qint64 expected = -1;
    TransferStage stage = TransferStage::Receiving;
    QUrl redirectTarget; // where a redirect leads, at Redirecting
};

} // namespace Shutterhoard
