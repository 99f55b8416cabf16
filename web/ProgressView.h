#pragma once

#include <QtGlobal>

namespace Shutterhoard {

// What a front end shows of the transfers, in bytes.
class ProgressView
{
public:
    virtual ~ProgressView() = default;

    virtual void transferStarted() = 0;
    // expected is -1 while the total is unknown.
    virtual void showTransferProgress(qint64 received, qint64 expected) = 0;
};

} // namespace Shutterhoard
