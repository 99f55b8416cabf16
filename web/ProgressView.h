#pragma once

#include <QtGlobal>

namespace Shutterhoard {

// What a front end shows of the transfers, in bytes.
class ProgressView
{
public:
    virtual ~ProgressView() = default;

    // Transfers begin after none ran.
    virtual void transferStarted() = 0;
    // The bytes of every transfer under way, summed; expected is -1 while any total is unknown.
    virtual void showTransferProgress(qint64 received, qint64 expected, int transfers) = 0;
};

} // namespace Shutterhoard
