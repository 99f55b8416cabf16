/*
 * Emits stopRequested once per stop; repeated requests are silent until clear.
 */
#include "StopToken.h"

namespace Shutterhoard {

void StopToken::request()
{
    if (m_requested)
        return;
    m_requested = true;
    emit stopRequested();
}

} // namespace Shutterhoard
