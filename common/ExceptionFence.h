#pragma once

#include <QString>

#include <functional>

namespace Shutterhoard {

// Runs each step a job takes from the event loop (a read's end, a wait's end, a photo's news, an
// answer): an exception that escapes a step ends the job with its words as a message instead of
// crossing the event loop.
class ExceptionFence final
{
public:
    explicit ExceptionFence(std::function<void(const QString &why)> onFailure)
        : m_onFailure(std::move(onFailure))
    {}

    void run(const std::function<void()> &step) const;

private:
    const std::function<void(const QString &why)> m_onFailure;
};

} // namespace Shutterhoard
