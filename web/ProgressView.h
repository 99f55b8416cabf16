#pragma once

namespace Shutterhoard {

// What a transfer's progress display touches of the window.
class ProgressView
{
public:
    virtual ~ProgressView() = default;

    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual bool isStopEnabled() const = 0;
};

} // namespace Shutterhoard
