#pragma once

#include "Settings.h"
#include "SignInSource.h"

#include <QString>

namespace Shutterhoard {

// What one press of Download asks for.
struct JobRequest
{
    // Photos saved at once, 1 to 8: as many as a browser opens to one host, for on a link of
    // some distance four leave it idle for a round trip each time they end together.
    static constexpr int DefaultTransfers = 6;

    QString address;
    QString folder; // as the folder box shows it; with its closing separator once checked
    bool onePage = false;
    bool overwrite = false;   // photos already in the folder are replaced without a question
    bool details = false;     // each photo's details in a sidecar beside it
    bool videos = true;       // videos saved as videos; false: left out
    SignInSource signIn = {}; // read by the job itself, its cookies held by that job only
    int transfers = DefaultTransfers;
};

struct RequestCheck
{
    JobRequest request; // the texts as the form shows them after the check
    QString problem;    // the message that refuses the request; empty when it passes

    bool passed() const { return problem.isEmpty(); }
};

// Trims the texts, puts the address into the site prefix's form, checks the address and the
// folder and closes the folder with a separator. A short link or a photo's image address passes
// as it is.
RequestCheck checkRequest(JobRequest entered, const Settings &settings);

// Whether the address is one of the site's short links, to be followed to the site.
bool isShortLink(const QString &address, const Settings &settings);

// Removes every character of code 32 or less from both ends.
QString trimControls(const QString &text);

} // namespace Shutterhoard
