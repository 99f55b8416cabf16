#pragma once

#include "JobView.h"

#include <optional>

namespace Shutterhoard {

// Whether a photo already in the folder may be replaced, for one job: always with
// "Automatically Overwrite" chosen, else as the user answers the question, which an answer for
// all ("Yes to All", "No to All") gives for every later photo of the job.
class OverwriteConsent final
{
public:
    enum class Decision { Replace, Keep, EndJob };

    // A new job: overwrite is the request's choice, which holds for the whole job.
    void reset(bool overwrite);
    // The decision when no question is needed for it.
    std::optional<Decision> decided() const;
    // The decision an answer to the question gives.
    Decision answer(MessageAnswer answer);

private:
    bool m_overwrite = false;
    enum class ForAll { Ask, Replace, Keep } m_forAll = ForAll::Ask;
};

} // namespace Shutterhoard
