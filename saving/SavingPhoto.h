#pragma once

#include "OverwriteConsent.h"
#include "PendingTransfer.h"
#include "PhotoPlan.h"
#include "PhotoSaver.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Shutterhoard {

// One photo of the saver from its start to its end: its plan of attempts and where it stands.
struct PhotoSaver::Photo
{
    PhotoPlan plan;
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
    QString host;      // of its transfer
    quint64 request = 0; // its transfer's, for its host's pace

    // A video's attempts are its streams, best first, asked for right before it is fetched.
    bool video = false;
    QString secret; // its getStreamInfo takes it
    QString origin; // where its stills are: the only host its streams are taken from
    bool awaitingStreams = false;
    bool streamsFailed = false; // the site gave no stream that may be fetched
    bool notReady = false;      // the site has not finished it
    QStringList streamTypes;    // beside plan.attempts
    bool renewing = false;      // its streams are asked for again after a refusal
    QStringList renewedTypes;   // streams whose address was asked for again, each once
    QStringList triedTypes;     // streams that failed and are not tried again
};

} // namespace Shutterhoard
