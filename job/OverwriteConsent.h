#pragma once

#include <QString>

namespace Shutterhoard {

class JobWindow;

// Whether a photo already in the folder may be replaced, for one job: always with
// "Automatically Overwrite" ticked, else as the user answers the question, which an answer for
// all ("Yes to All", "No to All") gives for every later photo of the job.
class OverwriteConsent final
{
public:
    enum class Decision { Replace, Keep, EndJob };

    explicit OverwriteConsent(JobWindow &window);

    void reset();
    Decision decide(const QString &fileName);

private:
    JobWindow &m_window;
    enum class ForAll { Ask, Replace, Keep } m_forAll = ForAll::Ask;
};

} // namespace Shutterhoard
