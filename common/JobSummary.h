#pragma once

#include <QString>
#include <QtGlobal>

namespace Shutterhoard {

// How a job ended, for a caller that reports it (the command line's exit status).
struct JobSummary
{
    enum class End {
        Message, // a message ended it (nothing to read, no photos, a folder refusing writes)
        Refused, // the sign-in it was given could not be read, as a refused request
        Stopped, // Stop, or Cancel to the overwrite question
        Done,
    };
    End end = End::Stopped;
    QString message; // the message that ended it
    qsizetype photos = 0;
    qsizetype saved = 0;
    qsizetype kept = 0; // already in the folder and not replaced, by the user's choice
    qsizetype failed = 0;
    qsizetype savedAtSiteLimit = 0; // saved at 1,024 pixels, the most the site gives out of them
    qsizetype videosPassed = 0;     // left out by the job's choice, or not finished by the site
    qsizetype albumsFailed = 0;     // of a member's albums: albums that could not be saved
};

} // namespace Shutterhoard
