// A photo's way through its attempts: its target cleared (the question asked where it is taken),
// its transfer's end judged, its details written beside it.
#include "DetailsSidecar.h"
#include "ExceptionFence.h"
#include "JobContext.h"
#include "JobLog.h"
#include "JobSummary.h"
#include "JobTexts.h"
#include "PhotoAddress.h"
#include "PhotoFiles.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"
#include "Retrieval.h"
#include "SavingPhoto.h"
#include "Settings.h"
#include "VideoStreamAttempts.h"

#include <QDir>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace Shutterhoard {

std::optional<PhotoSaver::Outcome> PhotoSaver::start(Photo &photo, const QString &entry,
                                                     const ListedPhoto &listing)
{
    if (listing.media == ListedMedia::Photo) {
        photo.source = std::make_unique<SizeAttempts>(planPhoto(entry, listing));
        return proceed(photo);
    }
    if (listing.media == ListedMedia::Video) {
        if (!m_job.request.videos)
            return Outcome::LeftOut;
        photo.source = std::make_unique<VideoStreamAttempts>(photo.id, listing, m_job.site,
                                                             [this] { advanceSoon(); });
        return proceed(photo);
    }
    photo.source = std::make_unique<SizeAttempts>(PhotoPlan{loggedName(listing.name), {}});
    qCDebug(jobLog).noquote() << "item" << photo.source->name() << ": neither photo nor video";
    return Outcome::Failed;
}

std::optional<PhotoSaver::Outcome> PhotoSaver::proceed(Photo &photo)
{
    AttemptSource &source = *photo.source;
    if (!photo.logged && !source.attempts().isEmpty() &&
        m_job.retrieval.photoHostGivenUp(QUrl(source.attempts().first().address).host()))
        return Outcome::GivenUp; // its host refuses everything: the job said so once
    if (!std::exchange(photo.logged, true))
        m_job.view.addLog(source.downloadingLine());
    switch (source.readiness()) {
    case AttemptSource::Readiness::Ready:
        break;
    case AttemptSource::Readiness::Awaited:
        return std::nullopt; // the source tells when they come
    case AttemptSource::Readiness::Failed:
        return Outcome::Failed;
    case AttemptSource::Readiness::NotReady:
        return Outcome::NotReady;
    case AttemptSource::Readiness::PlaylistOnly:
        return Outcome::PlaylistOnly;
    }
    const QList<PhotoAttempt> &attempts = source.attempts();
    for (; photo.attempt < attempts.size(); ++photo.attempt, photo.waits = 0) {
        const PhotoAttempt &attempt = attempts[photo.attempt];
        photo.target = QDir::fromNativeSeparators(m_folder + attempt.fileName);
        // Never a target: a name that is no photo file, or a photo this job saved already.
        if (!attempt.usable || m_savedTargets.contains(photo.target)) {
            qCDebug(jobLog).noquote()
                << "photo" << source.name() << ": passed over as" << attempt.fileName;
            continue;
        }
        // The photo saving under that name ends first; a host that asked for a pause gets it.
        const QString host = QUrl(attempt.address).host();
        if (const std::optional<Outcome> givenUp = givenUpOn(host))
            return givenUp;
        if (waitsItsTurn(photo) || photo.asking || isClaimed(photo.target, photo) ||
            !hostTakes(host)) {
            photo.waitedForPlace = false; // now something else holds it
            return std::nullopt;
        }
        photo.replacing = m_job.files.fileExists(photo.target);
        if (const std::optional<Outcome> refused = clearTarget(photo))
            return refused;
        if (photo.asking || photo.answered) {
            photo.waitedForPlace = false;
            return std::nullopt; // its answer is taken up at the next round
        }
        // The old file stays until a complete new copy replaces it in one step.
        photo.host = host;
        photo.request = m_job.retrieval.photoSent(host, std::exchange(photo.waitedForPlace, false));
        photo.transfer =
            m_job.transfers.beginPhoto(attempt.address, photo.target, source.wholeFile());
        if (photo.transfer->isFinished()) { // refused before any request
            advanceSoon();
        } else {
            connect(photo.transfer.get(), &PendingTransfer::finished, this,
                    &PhotoSaver::advanceSoon);
            // The host's pace learns of it as its answer begins, not once a large photo ends.
            connect(photo.transfer.get(), &PendingTransfer::accepted, this,
                    [this, host, request = photo.request] {
                        m_job.retrieval.photoAccepted(host, request);
                        advanceSoon(); // the host's pace may let the next photos go now
                    });
        }
        return std::nullopt;
    }
    return Outcome::Failed;
}

std::optional<PhotoSaver::Outcome> PhotoSaver::clearTarget(Photo &photo)
{
    const QString &fileName = photo.source->attempts()[photo.attempt].fileName;
    if (m_job.files.isTakenByNonFile(photo.target)) {
        qCDebug(jobLog).noquote() << "photo" << photo.source->name() << ": not a file at"
                                  << photo.target;
        return Outcome::Failed; // a folder of that name would take no size either
    }
    if (!photo.replacing)
        return std::nullopt;
    if (!photo.replaceConsented) {
        std::optional<OverwriteConsent::Decision> decision = std::exchange(photo.answered, {});
        if (!decision)
            decision = m_job.consent.decided();
        if (!decision) {
            ask(photo, fileName);
            return std::nullopt;
        }
        switch (*decision) {
        case OverwriteConsent::Decision::Replace:
            photo.replaceConsented = true;
            break;
        case OverwriteConsent::Decision::Keep:
            writeDetails(photo, false);
            return Outcome::Kept;
        case OverwriteConsent::Decision::EndJob:
            return Outcome::EndJob;
        }
    }
    if (!m_job.files.canReplace(photo.target)) {
        // Nothing changes between attempts: once told, the photo is passed over.
        m_job.view.showMessage(JobTexts::cannotOverwrite(fileName));
        return Outcome::Failed;
    }
    return std::nullopt;
}

// One question on screen at a time: a photo that needs another waits for the open one's answer,
// which may decide for it as well (an answer for all).
void PhotoSaver::ask(Photo &photo, const QString &fileName)
{
    photo.asking = true;
    if (std::exchange(m_questionOpen, true))
        return;
    m_job.view.ask(JobTexts::overwriteQuestion(fileName),
                   [saver = QPointer(this), asker = photo.number](MessageAnswer answer) {
                       if (saver)
                           saver->answered(asker, answer);
                   });
}

// The answer is the asking photo's; those waiting ask again, unless it was an answer for all.
void PhotoSaver::answered(quint64 asker, MessageAnswer answer)
{
    if (m_ended)
        return;
    m_questionOpen = false;
    const OverwriteConsent::Decision decision = m_job.consent.answer(answer);
    for (Photo &waiting : m_inFlight) {
        waiting.asking = false;
        if (waiting.number == asker)
            waiting.answered = decision;
    }
    advanceSoon();
}

std::optional<PhotoSaver::Outcome> PhotoSaver::afterTransfer(Photo &photo)
{
    const TransferResult result = photo.transfer->result();
    photo.transfer.reset();
    const PhotoAttempt &attempt = photo.source->attempts()[photo.attempt];
    qCDebug(jobLog).noquote() << "photo" << photo.source->name() << ": attempt" << photo.attempt + 1
                              << "of" << photo.source->attempts().size() << attempt.address << "->"
                              << describe(result);
    // A refusal holds every new request to the host; told once, whichever transfer met it.
    const PhotoHostPace::Refusal refusal =
        m_job.retrieval.photoAnswered(attempt.address, photo.request, photo.refusals, result);
    if (result.ok()) {
        m_savedTargets.insert(photo.target);
        if (photo.source->isAtSiteLimit(photo.attempt))
            ++m_job.summary.savedAtSiteLimit;
        writeDetails(photo, true);
        return Outcome::Saved;
    }
    if (refusedAgain(photo, result, refusal))
        return proceed(photo); // held until it and its host let the same attempt go
    if (const std::optional<Outcome> ended = afterFailure(photo, result))
        return ended;
    if (photo.source->renewAfter(photo.attempt, result)) {
        photo.attempt = 0;
        photo.waits = 0;
        return proceed(photo); // the same attempt anew, once the source has told them again
    }
    ++photo.attempt;
    photo.waits = 0;
    return proceed(photo); // its next attempt follows its own failed one
}

std::optional<PhotoSaver::Outcome> PhotoSaver::afterFailure(Photo &photo,
                                                            const TransferResult &result)
{
    // A host that goes silent on one size mostly does on the next: a photo costs a minute.
    const bool stalled = result.end == TransferEnd::Stalled || result.end == TransferEnd::TooSlow;
    photo.stallsInARow = stalled ? photo.stallsInARow + 1 : 0;
    if (photo.stallsInARow == MaxStallsInARow) {
        qCDebug(jobLog).noquote() << "photo" << photo.source->name() << ": stalled"
                                  << photo.stallsInARow << "times in a row, passed over";
        return Outcome::Failed;
    }
    if (result.folderRefused) {
        // Every other photo would fail alike: the rest is cancelled, said once, and the job ends.
        endAll();
        m_job.summary.end = JobSummary::End::Message;
        m_job.summary.message = JobTexts::cannotSavePhotosIn(m_folder);
        m_job.view.showMessage(m_job.summary.message);
        return Outcome::EndJob;
    }
    if (result.end == TransferEnd::CommitFailed) {
        if (photo.replacing)
            m_job.view.showMessage(
                JobTexts::cannotOverwrite(photo.source->attempts()[photo.attempt].fileName));
        return Outcome::Failed; // the next size would not rename either
    }
    return std::nullopt;
}

void PhotoSaver::writeDetails(const Photo &photo, bool replace)
{
    if (!m_details)
        return;
    const QString sidecar = sidecarPath(photo.target);
    if (!replace && m_job.files.fileExists(sidecar))
        return; // the sidecar of a photo kept is kept too: the user may have written it
    const PhotoDetails details = m_details->value(photo.id);
    if (replace) {
        if (const std::optional<QDateTime> time =
                photoFileTime(details, QDateTime::currentDateTimeUtc()))
            m_job.files.setModified(photo.target, *time);
    }
    const QString page =
        photo.id ? photoPageAddress(m_job.settings.sitePrefix, photo.id, details, m_member)
                 : QString();
    if (details.isEmpty() && page.isEmpty())
        return; // the site told nothing of the photo: there is nothing to write
    const SidecarEnd end = saveSidecar(m_job.files, sidecar, details, page);
    if (end != SidecarEnd::Saved)
        m_job.view.addLog(end == SidecarEnd::NotUpdated
                              ? JobTexts::cannotUpdateDetails(photo.source->name())
                              : JobTexts::cannotSaveDetails(photo.source->name()));
}

} // namespace Shutterhoard
