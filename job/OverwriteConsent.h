#pragma once

#include <QString>

namespace Shutterhoard {

class JobView;

// Whether a photo already in the folder may be replaced, for one job: always with
// "Automatically Overwrite" chosen, else as the user answers the question, which an answer for
// all ("Yes to All", "No to All") gives for every later photo of the job.
class OverwriteConsent final
{
public:
    enum class Decision { Replace, Keep, EndJob };

    explicit OverwriteConsent(JobView &view);

    // A new job: overwrite is the request's choice, which holds for the whole job.
    void reset(bool overwrite);
    Decision decide(const QString &fileName);

private:
    JobView &m_view;
    bool m_overwrite = false;
    enum class ForAll { Ask, Replace, Keep } m_forAll = ForAll::Ask;
};

} // namespace Shutterhoard
