/*
 * Settles for one file name whether it is replaced, kept or ends the job; the user is asked only
 * when neither the request's choice nor an earlier answer for all decides.
 */
#include "OverwriteConsent.h"

#include "JobTexts.h"
#include "JobView.h"

namespace Shutterhoard {

OverwriteConsent::OverwriteConsent(JobView &view)
    : m_view(view)
{}

void OverwriteConsent::reset(bool overwrite)
{
    m_overwrite = overwrite;
    m_forAll = ForAll::Ask;
}

OverwriteConsent::Decision OverwriteConsent::decide(const QString &fileName)
{
    if (m_overwrite || m_forAll == ForAll::Replace)
        return Decision::Replace;
    if (m_forAll == ForAll::Keep)
        return Decision::Keep;
    switch (m_view.showMessage(JobTexts::overwriteQuestion(fileName), MessageKind::Confirmation)) {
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
    // Cancel lands here, and so would Ok: without a clear yes or no the job ends.
    default:
        return Decision::EndJob;
    }
}

} // namespace Shutterhoard
