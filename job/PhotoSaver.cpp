#include "PhotoSaver.h"

#include "DetailsSidecar.h"
#include "JobLog.h"
#include "JobSteps.h"
#include "JobSummary.h"
#include "JobTexts.h"
#include "PendingTransfer.h"
#include "PhotoAddress.h"
#include "PhotoFiles.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace Shutterhoard {

struct PhotoSaver::Photo
{
    PhotoPlan plan;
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
};

PhotoSaver::PhotoSaver(JobView &view, PoliteRetrieval &retrieval, const PhotoFiles &files,
                       OverwriteConsent &consent, const JobSteps &steps, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_retrieval(retrieval)
    , m_files(files)
    , m_consent(consent)
    , m_steps(steps)
{
    m_pauseOver.setSingleShot(true);
    m_pauseOver.setTimerType(Qt::PreciseTimer);
    connect(&m_pauseOver, &QTimer::timeout, this, &PhotoSaver::advanceSoon);
}

PhotoSaver::~PhotoSaver() = default;

void PhotoSaver::begin(const PhotoList &photos, const QString &folder, int transfers,
                       JobSummary &summary, Ended ended)
{
    cancel();
    ++m_round;
    m_photos = &photos;
    m_folder = folder;
    m_transfers = qBound(1, transfers, MaxTransfers);
    m_summary = &summary;
    m_counted = summary.photos;
    m_expected = -1;
    m_next = 0;
    m_listingEnded = false;
    m_ended = false;
    m_questionOpen = false;
    m_onEnded = std::move(ended);
    m_savedTargets.clear();
    listed();
}

void PhotoSaver::listed()
{
    if (m_ended || !m_photos)
        return; // over, or not begun
    m_summary->photos = m_counted + m_photos->size();
    showCount();
    advance();
}

void PhotoSaver::listingEnded()
{
    m_listingEnded = true;
    m_expected = -1; // what is listed is all there is
    listed();
}

void PhotoSaver::expect(qint64 count)
{
    m_expected = count;
}

void PhotoSaver::saveDetails(const DetailsBook *book, const QString &sitePrefix,
                             const QString &member)
{
    m_details = book;
    m_sitePrefix = sitePrefix;
    m_member = member;
}

void PhotoSaver::holdForDetails(bool hold)
{
    m_holdForDetails = hold;
    if (!hold)
        listed();
}

void PhotoSaver::cancel()
{
    m_onEnded = {};
    endAll();
    m_inFlight.clear(); // their part files go with them
    m_pauseOver.stop();
}

// Photos under way go on first, in list order, then new ones start.
void PhotoSaver::advance()
{
    m_advanceQueued = false;
    if (m_ended)
        return;
    for (auto photo = m_inFlight.begin(); !m_ended && photo != m_inFlight.end();) {
        std::optional<Outcome> outcome;
        if (!photo->transfer)
            outcome = proceed(*photo);
        else if (photo->transfer->isFinished())
            outcome = afterTransfer(*photo);
        if (!outcome) {
            ++photo;
            continue;
        }
        record(*photo, *outcome);
        photo = m_inFlight.erase(photo);
    }
    if (!m_ended)
        startPhotos();
    if (m_ended) {
        end(false);
    } else if (m_inFlight.empty() && m_listingEnded && m_next >= m_photos->size()) {
        m_ended = true;
        end(true);
    } else {
        armPauseTimer();
    }
}

// After the event that brought the news has been dealt with: its sender may still be on the
// stack, and many ends at once make one round.
void PhotoSaver::advanceSoon()
{
    if (std::exchange(m_advanceQueued, true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { m_steps.run([this] { advance(); }); }, Qt::QueuedConnection);
}

void PhotoSaver::startPhotos()
{
    while (!m_ended && m_next < m_photos->size() && qsizetype(m_inFlight.size()) < m_transfers) {
        // Photos start in list order: one that waits holds back those after it.
        if (std::any_of(m_inFlight.begin(), m_inFlight.end(),
                        [](const Photo &photo) { return !photo.transfer; }))
            return;
        const QString &entry = m_photos->entries()[m_next];
        const ListedPhoto listing = m_photos->listing(m_next);
        const quint64 id = listing.id ? listing.id : photoFileId(entry);
        if (m_holdForDetails && m_details && !m_details->contains(id))
            return; // its details are still to come
        Photo &photo = m_inFlight.emplace_back();
        photo.plan = planPhoto(entry, listing);
        photo.id = id;
        ++m_next;
        if (const std::optional<Outcome> outcome = proceed(photo)) {
            record(photo, *outcome);
            m_inFlight.pop_back();
        }
    }
}

std::optional<PhotoSaver::Outcome> PhotoSaver::proceed(Photo &photo)
{
    const QList<PhotoAttempt> &attempts = photo.plan.attempts;
    for (; photo.attempt < attempts.size(); ++photo.attempt, photo.waits = 0) {
        if (!std::exchange(photo.logged, true))
            m_view.addLog(JobTexts::downloadingPhoto(photo.plan.name));
        const PhotoAttempt &attempt = attempts[photo.attempt];
        photo.target = QDir::fromNativeSeparators(m_folder + attempt.fileName);
        // Never a target: a name that is no photo file, or a photo this job saved already.
        if (!attempt.usable || m_savedTargets.contains(photo.target)) {
            qCDebug(jobLog).noquote()
                << "photo" << photo.plan.name << ": passed over as" << attempt.fileName;
            continue;
        }
        // The photo saving under that name ends first; a host that asked for a pause gets it.
        if (photo.asking || isClaimed(photo.target, photo) || m_retrieval.isPaused(attempt.address))
            return std::nullopt;
        photo.replacing = m_files.fileExists(photo.target);
        if (const std::optional<Outcome> refused = clearTarget(photo))
            return refused;
        if (photo.asking || photo.answered)
            return std::nullopt; // its answer is taken up at the next round
        // The old file stays until a complete new copy replaces it in one step.
        photo.transfer = m_retrieval.beginPhoto(attempt.address, photo.target);
        if (photo.transfer->isFinished()) // refused before any request
            advanceSoon();
        else
            connect(photo.transfer.get(), &PendingTransfer::finished, this,
                    &PhotoSaver::advanceSoon);
        return std::nullopt;
    }
    return Outcome::Failed;
}

std::optional<PhotoSaver::Outcome> PhotoSaver::clearTarget(Photo &photo)
{
    const QString &fileName = photo.plan.attempts[photo.attempt].fileName;
    if (m_files.isTakenByNonFile(photo.target)) {
        qCDebug(jobLog).noquote() << "photo" << photo.plan.name << ": not a file at"
                                  << photo.target;
        return Outcome::Failed; // a folder of that name would take no size either
    }
    if (!photo.replacing)
        return std::nullopt;
    if (!photo.replaceConsented) {
        std::optional<OverwriteConsent::Decision> decision = std::exchange(photo.answered, {});
        if (!decision)
            decision = m_consent.decided();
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
    if (!m_files.canReplace(photo.target)) {
        // Nothing changes between attempts: once told, the photo is passed over.
        m_view.showMessage(JobTexts::cannotOverwrite(fileName));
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
    m_view.ask(JobTexts::overwriteQuestion(fileName),
               [saver = QPointer(this), round = m_round, asker = &photo](MessageAnswer answer) {
                   if (!saver || saver->m_round != round || saver->m_ended)
                       return;
                   saver->m_questionOpen = false;
                   for (Photo &waiting : saver->m_inFlight)
                       waiting.asking = false;
                   asker->answered = saver->m_consent.answer(answer);
                   saver->advanceSoon();
               });
}

std::optional<PhotoSaver::Outcome> PhotoSaver::afterTransfer(Photo &photo)
{
    const TransferResult result = photo.transfer->result();
    photo.transfer.reset();
    const PhotoAttempt &attempt = photo.plan.attempts[photo.attempt];
    qCDebug(jobLog).noquote() << "photo" << photo.plan.name << ": attempt" << photo.attempt + 1
                              << "of" << photo.plan.attempts.size() << attempt.address << "->"
                              << describe(result);
    if (result.ok()) {
        m_savedTargets.insert(photo.target);
        writeDetails(photo, true);
        return Outcome::Saved;
    }
    if (PoliteRetrieval::asksToSlowDown(result) && photo.waits < PoliteRetrieval::MaxWaits) {
        // Every new request to the host waits; told once, whichever transfer met the answer.
        m_retrieval.slowDown(attempt.address, result.retryAfterSeconds, photo.waits++,
                             attempt.address + QStringLiteral(" (") + describe(result) + u')');
        return std::nullopt; // the same attempt once the pause is over
    }
    if (const std::optional<Outcome> ended = afterFailure(photo, result))
        return ended;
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
        qCDebug(jobLog).noquote() << "photo" << photo.plan.name << ": stalled" << photo.stallsInARow
                                  << "times in a row, passed over";
        return Outcome::Failed;
    }
    if (result.folderRefused) {
        // Every other photo would fail alike: the rest is cancelled, said once, and the job ends.
        endAll();
        m_summary->end = JobSummary::End::Message;
        m_view.showMessage(JobTexts::cannotSavePhotosIn(m_folder));
        return Outcome::EndJob;
    }
    if (result.end == TransferEnd::CommitFailed) {
        if (photo.replacing)
            m_view.showMessage(
                JobTexts::cannotOverwrite(photo.plan.attempts[photo.attempt].fileName));
        return Outcome::Failed; // the next size would not rename either
    }
    return std::nullopt;
}

void PhotoSaver::record(const Photo &photo, Outcome outcome)
{
    switch (outcome) {
    case Outcome::Saved:
        ++m_summary->saved;
        break;
    case Outcome::Kept:
        ++m_summary->kept;
        break;
    case Outcome::Failed:
        ++m_summary->failed;
        m_view.addLog(JobTexts::cannotDownloadPhoto(photo.plan.name));
        break;
    case Outcome::EndJob:
        endAll();
        return;
    }
    showCount();
}

void PhotoSaver::writeDetails(const Photo &photo, bool replace)
{
    if (!m_details)
        return;
    const QString sidecar = sidecarPath(photo.target);
    if (!replace && m_files.fileExists(sidecar))
        return; // the sidecar of a photo kept is kept too: the user may have written it
    const PhotoDetails details = m_details->value(photo.id);
    if (replace) {
        if (const std::optional<QDateTime> time =
                photoFileTime(details, QDateTime::currentDateTimeUtc()))
            m_files.setModified(photo.target, *time);
    }
    const QString page =
        photo.id ? photoPageAddress(m_sitePrefix, photo.id, details, m_member) : QString();
    if (details.isEmpty() && page.isEmpty())
        return; // the site told nothing of the photo: there is nothing to write
    const SidecarEnd end = saveSidecar(m_files, sidecar, details, page);
    if (end != SidecarEnd::Saved)
        m_view.addLog(end == SidecarEnd::NotUpdated ? JobTexts::cannotUpdateDetails(photo.plan.name)
                                                    : JobTexts::cannotSaveDetails(photo.plan.name));
}

// The photos ended of those the listing expects; what is listed counts until a count is known.
void PhotoSaver::showCount()
{
    const qint64 count = m_counted + qMax<qint64>(m_photos->size(), m_expected);
    if (count == 0)
        return; // nothing known yet: the view stays busy
    m_view.showPhotos(m_summary->saved + m_summary->kept + m_summary->failed, count);
}

// A photo held back by its host's pause goes on when the first pause runs out.
void PhotoSaver::armPauseTimer()
{
    const std::optional<qint64> soonest = m_retrieval.soonestPauseEndMs();
    if (!soonest) {
        m_pauseOver.stop();
        return;
    }
    m_pauseOver.start(int(qMin<qint64>(*soonest + 1, std::numeric_limits<int>::max())));
}

// An earlier photo still saving under the name keeps it, as it would one photo at a time.
bool PhotoSaver::isClaimed(const QString &target, const Photo &by) const
{
    for (const Photo &photo : m_inFlight) {
        if (&photo == &by)
            return false;
        if (photo.target == target)
            return true;
    }
    return false;
}

// Nothing more starts, and every transfer under way is cancelled; their part files go with them.
void PhotoSaver::endAll()
{
    m_ended = true;
    for (Photo &photo : m_inFlight) {
        if (photo.transfer)
            photo.transfer->cancel(QStringLiteral("the job ended"));
    }
}

// The job goes on from a fresh event, so it may begin the saver again.
void PhotoSaver::end(bool whole)
{
    m_inFlight.clear();
    m_pauseOver.stop();
    QMetaObject::invokeMethod(
        this,
        [this, whole, round = m_round] {
            if (round != m_round)
                return;
            if (Ended ended = std::exchange(m_onEnded, {}))
                m_steps.run([&] { ended(whole); });
        },
        Qt::QueuedConnection);
}

} // namespace Shutterhoard
