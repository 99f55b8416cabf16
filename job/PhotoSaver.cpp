#include "PhotoSaver.h"

#include "JobLog.h"
#include "JobSummary.h"
#include "JobTexts.h"
#include "JobView.h"
#include "OverwriteConsent.h"
#include "PendingTransfer.h"
#include "PhotoFiles.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"
#include "StopToken.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace Shutterhoard {

struct PhotoSaver::Photo
{
    PhotoPlan plan;
    qsizetype attempt = 0; // the attempt under way, or the next
    bool logged = false;
    bool replaceConsented = false;
    bool replacing = false;
    int stallsInARow = 0;
    int waits = 0; // for the site to slow down, at this attempt
    QString target;
    std::unique_ptr<PendingTransfer> transfer;
};

PhotoSaver::PhotoSaver(JobView &view, PoliteRetrieval &retrieval, const PhotoFiles &files,
                       OverwriteConsent &consent)
    : m_view(view)
    , m_retrieval(retrieval)
    , m_files(files)
    , m_consent(consent)
{}

PhotoSaver::~PhotoSaver() = default;

bool PhotoSaver::saveAll(const PhotoList &photos, const QString &folder, int transfers,
                         JobSummary &summary)
{
    m_folder = folder;
    m_transfers = qBound(1, transfers, MaxTransfers);
    m_summary = &summary;
    m_next = 0;
    m_ended = false;
    m_savedTargets.clear();
    summary.photos += photos.size();
    m_view.showPhotos(summary.saved + summary.kept + summary.failed, summary.photos);
    while (!m_ended) {
        if (m_retrieval.stopRequested()) {
            endAll();
            break;
        }
        // Photos already under way go on first, in list order.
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
            startPhotos(photos);
        if (m_ended || m_inFlight.empty())
            break;
        waitForNews();
    }
    m_inFlight.clear(); // what is left is cancelled, its part files with it
    return !m_ended;
}

void PhotoSaver::startPhotos(const PhotoList &photos)
{
    while (!m_ended && m_next < photos.size() && qsizetype(m_inFlight.size()) < m_transfers) {
        // Photos start in list order: one that waits holds back those after it.
        if (std::any_of(m_inFlight.begin(), m_inFlight.end(),
                        [](const Photo &photo) { return !photo.transfer; }))
            return;
        Photo &photo = m_inFlight.emplace_back();
        photo.plan = planPhoto(photos.entries()[m_next], photos.listing(m_next));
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
        if (m_retrieval.stopRequested())
            return Outcome::EndJob;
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
        if (isClaimed(photo.target, photo) || m_retrieval.isPaused(attempt.address))
            return std::nullopt;
        photo.replacing = m_files.fileExists(photo.target);
        if (const std::optional<Outcome> refused = clearTarget(photo))
            return refused;
        // The old file stays until a complete new copy replaces it in one step.
        photo.transfer = m_retrieval.beginPhoto(attempt.address, photo.target);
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
        switch (m_consent.decide(fileName)) {
        case OverwriteConsent::Decision::Replace:
            photo.replaceConsented = true;
            break;
        case OverwriteConsent::Decision::Keep:
            return Outcome::Kept;
        case OverwriteConsent::Decision::EndJob:
            return Outcome::EndJob;
        }
    }
    if (!m_files.canReplace(photo.target)) {
        // Nothing changes between attempts: once told, the photo is passed over.
        m_view.showMessage(JobTexts::cannotOverwrite(fileName), MessageKind::Information);
        return Outcome::Failed;
    }
    return std::nullopt;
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
        return Outcome::Saved;
    }
    if (m_retrieval.stopRequested())
        return Outcome::EndJob; // whichever attempt Stop cut, it is no failure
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
        m_view.showMessage(JobTexts::cannotSavePhotosIn(m_folder), MessageKind::Information);
        return Outcome::EndJob;
    }
    if (result.end == TransferEnd::CommitFailed) {
        if (photo.replacing)
            m_view.showMessage(
                JobTexts::cannotOverwrite(photo.plan.attempts[photo.attempt].fileName),
                MessageKind::Information);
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
    m_view.showPhotos(m_summary->saved + m_summary->kept + m_summary->failed, m_summary->photos);
}

// Until a transfer ends, Stop is pressed or a host's pause is over.
void PhotoSaver::waitForNews()
{
    QEventLoop loop;
    bool news = false;
    const auto wake = [&] {
        news = true;
        loop.quit();
    };
    int sources = 0;
    for (const Photo &photo : m_inFlight) {
        if (!photo.transfer)
            continue;
        if (photo.transfer->isFinished())
            return; // there is news already
        QObject::connect(photo.transfer.get(), &PendingTransfer::finished, &loop, wake);
        ++sources;
    }
    QObject::connect(&m_retrieval.stopToken(), &StopToken::stopRequested, &loop, wake);
    QTimer pauseOver;
    pauseOver.setSingleShot(true);
    pauseOver.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pauseOver, &QTimer::timeout, &loop, wake);
    if (const std::optional<qint64> soonest = m_retrieval.soonestPauseEndMs()) {
        pauseOver.start(int(qMin<qint64>(*soonest + 1, std::numeric_limits<int>::max())));
        ++sources;
    }
    // Nothing to wait for: a pause ended meanwhile, or Stop came.
    if (sources == 0 || m_retrieval.stopRequested())
        return;
    loop.exec();
    if (!news) // a loop left for nothing: the program quits
        endAll();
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

} // namespace Shutterhoard
