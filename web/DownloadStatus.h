#pragma once

#include <QString>
#include <QtGlobal>

namespace Shutterhoard {

// The transfer states a progress notification reports; the ordinals are fixed.
enum class TURLDownloadStatus {
    dsFindingResource = 0,
    dsConnecting = 1,
    dsRedirecting = 2,
    dsBeginDownloadData = 3,
    dsDownloadingData = 4,
    dsEndDownloadData = 5,
};

// One progress notification of a transfer. Amounts are in bytes; a total of -1 is unknown.
struct DownloadProgress
{
    qint64 progress = 0;
    qint64 progressMax = -1;
    TURLDownloadStatus statusCode = TURLDownloadStatus::dsFindingResource;
    QString statusText;
};

} // namespace Shutterhoard
