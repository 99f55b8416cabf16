/*
 * Turns an exception that leaves a step into one call of the failure handler, with its text read
 * as UTF-8.
 */
#include "ExceptionFence.h"

#include <exception>

namespace Shutterhoard {

void ExceptionFence::run(const std::function<void()> &step) const
{
    try {
        step();
    } catch (const std::exception &error) {
        m_onFailure(QString::fromUtf8(error.what()));
    } catch (...) {
        m_onFailure(QStringLiteral("Unknown error."));
    }
}

} // namespace Shutterhoard
