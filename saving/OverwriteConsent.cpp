/*
 * Turns the job's overwrite choice or the user's reply into a decision; a reply for all is stored
 * by answer(), so decided() settles later photos unasked.
 */
#include "OverwriteConsent.h"

namespace Shutterhoard {

void OverwriteConsent::reset(bool overwrite)
{
    m_overwrite = overwrite;
    // Without this, one job's reply for all would decide for the next.
    m_forAll = ForAll::Ask;
}

std::optional<OverwriteConsent::Decision> OverwriteConsent::decided() const
{
    if (m_overwrite || m_forAll == ForAll::Replace)
        return Decision::Replace;
    if (m_forAll == ForAll::Keep)
        return Decision::Keep;
    return std::nullopt;
}

OverwriteConsent::Decision OverwriteConsent::answer(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::YesToAll:
        m_forAll = ForAll::Replace;
        return Decision::Replace;
    case MessageAnswer::Yes:
        return Decision::Replace;
    case MessageAnswer::NoToAll:
        m_forAll = ForAll::Keep;
        return Decision::Keep;
    case MessageAnswer::No:
        return Decision::Keep;
    default:
        // Every other reply ends the job, not just this photo.
        return Decision::EndJob;
    }
}

} // namespace Shutterhoard
