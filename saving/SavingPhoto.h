#pragma once

#include "AttemptSource.h"
#include "OverwriteConsent.h"
#include "PendingTransfer.h"
#include "PhotoHostPace.h"
#include "PhotoSaver.h"

#include <QString>

#include <memory>
#include <optional>

namespace Shutterhoard {

// One photo of the saver from its start to its end: where its attempts come from and where it
// stands among them.
struct PhotoSaver::Photo
{
    std::unique_ptr<AttemptSource> source;
    quint64 number = 0;    // in the order photos start
    quint64 id = 0;        // the site's, where the photo's listing or address names it
    qsizetype attempt = 0; // the attempt under way, or the next
    bool logged = false;
    bool replaceConsented = false;
    bool replacing = false;
    bool asking = false; // its question is on screen, or it waits for another's answer
    std::optional<OverwriteConsent::Decision> answered;
    int stallsInARow = 0;
    int waits = 0; // for the site to slow down, at this attempt
    QString target;
    std::unique_ptr<PendingTransfer> transfer;
    QString host;                          // of its transfer
    quint64 request = 0;                   // its transfer's, for its host's pace
    PhotoHostPace::PhotoRefusals refusals; // when its hosts refused it, on the job's clock
    qint64 waitsUntil = -1;      // after a refusal it counts as its own wait, on the job's clock
    bool waitedForPlace = false; // until its first request: it waited only for a transfer
};

} // namespace Shutterhoard
