#include "PhotoSaver.h"

#include "ExceptionFence.h"
#include "JobContext.h"
#include "JobLog.h"
#include "JobSummary.h"
#include "JobTexts.h"
#include "PhotoAddress.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"
#include "SavingPhoto.h"

#include <algorithm>
#include <limits>

namespace Shutterhoard {

PhotoSaver::PhotoSaver(JobContext &job, const PhotoList &photos, QString folder,
                       const DetailsBook *details, QString member, Ended ended, QObject *parent)
    : QObject(parent)
    , m_job(job)
    , m_photos(photos)
    , m_folder(std::move(folder))
    , m_transfers(qBound(1, job.request.transfers, MaxTransfers))
    , m_details(details)
    , m_member(std::move(member))
    , m_counted(job.summary.photos)
    , m_onEnded(std::move(ended))
{
    m_pauseOver.setSingleShot(true);
    m_pauseOver.setTimerType(Qt::PreciseTimer);
    connect(&m_pauseOver, &QTimer::timeout, this, &PhotoSaver::advanceSoon);
}

PhotoSaver::~PhotoSaver() = default;

void PhotoSaver::listed()
{
    if (m_ended)
        return;
    m_job.summary.photos = m_counted + m_photos.size();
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

void PhotoSaver::holdForDetails(bool hold)
{
    m_holdForDetails = hold;
    if (!hold)
        listed();
}

void PhotoSaver::holdForMedia(bool hold)
{
    if (std::exchange(m_holdForMedia, hold) && !hold)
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
    m_wakeInMs.reset();
    m_behindHeld = false;
    proceedInFlight();
    if (!m_ended && !m_holdForMedia)
        startPhotos();
    else
        m_placeWanted = false; // what holds the photos is not the job's transfers
    const bool underWay = std::any_of(m_inFlight.begin(), m_inFlight.end(),
                                      [](const Photo &photo) { return photo.transfer != nullptr; });
    if (!m_ended && m_behindHeld && !underWay) {
        m_behindMayGo = true; // no other photo may go: one refused in the spell asks again
        proceedInFlight();
        m_behindMayGo = false;
    }
    if (m_ended) {
        end(false);
    } else if (m_inFlight.empty() && m_listingEnded && m_next >= m_photos.size()) {
        m_ended = true;
        if (m_videosLeftOut > 0)
            m_job.view.addLog(JobTexts::videosLeftOut(m_videosLeftOut));
        end(true);
    } else {
        armPauseTimer();
    }
}

void PhotoSaver::proceedInFlight()
{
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
}

// After the event that brought the news has been dealt with: its sender may still be on the
// stack, and many ends at once make one round.
void PhotoSaver::advanceSoon()
{
    if (std::exchange(m_advanceQueued, true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { m_job.fence.run([this] { advance(); }); }, Qt::QueuedConnection);
}

void PhotoSaver::startPhotos()
{
    while (!m_ended && m_next < m_photos.size()) {
        // Photos start in list order: one that waits for its host, its name or an answer holds
        // back those after it; one that waits aside after a refusal holds no place.
        qsizetype places = 0;
        for (const Photo &photo : m_inFlight) {
            if (waitsAside(photo))
                continue;
            if (!photo.transfer) {
                m_placeWanted = false; // held behind a photo that waits for its host or name
                return;
            }
            if (++places >= m_transfers) {
                m_placeWanted = true; // held by the job's own transfers, not by its host
                return;
            }
        }
        const QString &entry = m_photos.entries()[m_next];
        const ListedPhoto listing = m_photos.listing(m_next);
        const quint64 id = listing.id ? listing.id : photoFileId(entry);
        if (m_holdForDetails && m_details && !m_details->contains(id)) {
            m_placeWanted = false;
            return; // its details are still to come
        }
        Photo &photo = m_inFlight.emplace_back();
        photo.number = ++m_started;
        photo.id = id;
        photo.waitedForPlace = std::exchange(m_placeWanted, false);
        ++m_next;
        if (const std::optional<Outcome> outcome = start(photo, entry, listing)) {
            record(photo, *outcome);
            m_inFlight.pop_back();
        }
    }
}

void PhotoSaver::record(const Photo &photo, Outcome outcome)
{
    switch (outcome) {
    case Outcome::Saved:
        ++m_job.summary.saved;
        break;
    case Outcome::Kept:
        ++m_job.summary.kept;
        break;
    case Outcome::Failed:
        ++m_job.summary.failed;
        m_job.view.addLog(JobTexts::cannotDownloadPhoto(photo.source->name()));
        break;
    case Outcome::PlaylistOnly:
        ++m_job.summary.failed;
        m_job.view.addLog(JobTexts::videoOnlyAsPlaylist(photo.source->name()));
        break;
    case Outcome::GivenUp:
        ++m_job.summary.failed; // the job said once why the rest were not saved
        break;
    case Outcome::NotReady:
        ++m_videosNotReady;
        ++m_job.summary.videosPassed;
        m_job.view.addLog(JobTexts::videoNotReady(photo.source->name()));
        break;
    case Outcome::LeftOut:
        ++m_videosLeftOut;
        ++m_job.summary.videosPassed;
        break;
    case Outcome::EndJob:
        endAll();
        return;
    }
    showCount();
}

// The photos ended of those the listing expects; what is listed counts until a count is known.
void PhotoSaver::showCount()
{
    const qint64 count = m_counted + qMax<qint64>(m_photos.size(), m_expected);
    if (count == 0)
        return; // nothing known yet: the view stays busy
    const JobSummary &ended = m_job.summary;
    m_job.view.showPhotos(ended.saved + ended.kept + ended.failed + ended.videosPassed, count);
}

bool PhotoSaver::hostTakes(const QString &host)
{
    // A transfer that ended, its end still to be taken up, holds no place.
    const auto underWay =
        std::count_if(m_inFlight.begin(), m_inFlight.end(), [&](const Photo &photo) {
            return photo.transfer && !photo.transfer->isFinished() && photo.host == host;
        });
    const std::optional<qint64> wait = m_job.retrieval.photoWaitMs(host, int(underWay));
    if (wait && *wait > 0)
        wakeIn(*wait);
    return wait == 0; // nothing: one of its transfers ends first
}

void PhotoSaver::wakeIn(qint64 ms)
{
    m_wakeInMs = qMin(m_wakeInMs.value_or(ms), ms);
}

// A photo held back by its host's pause or pace goes on when the first of them lets it.
void PhotoSaver::armPauseTimer()
{
    if (!m_wakeInMs) {
        m_pauseOver.stop();
        return;
    }
    m_pauseOver.start(int(qMin<qint64>(*m_wakeInMs + 1, std::numeric_limits<int>::max())));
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

// The job goes on from a fresh event, so it may drop the saver.
void PhotoSaver::end(bool whole)
{
    m_inFlight.clear();
    m_pauseOver.stop();
    QMetaObject::invokeMethod(
        this,
        [this, whole] {
            if (Ended ended = std::exchange(m_onEnded, {}))
                m_job.fence.run([&] { ended(whole); });
        },
        Qt::QueuedConnection);
}

} // namespace Shutterhoard
