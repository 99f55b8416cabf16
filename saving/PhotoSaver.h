#pragma once

#include "JobView.h"
#include "PhotoDetails.h"
#include "PhotoHostPace.h"
#include "PhotoPlan.h"
#include "TransferResult.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace Shutterhoard {

class PendingTransfer;
class PhotoList;
struct JobContext;

// Saves a job's photos into its folder as they are listed, several at once. Photos start in
// list order, so their "Downloading photo" lines, overwrite questions and refusals come in that
// order; each photo tries its sizes one after another, and every photo ends saved, kept, failed
// or cancelled once; one refused by its host waits aside while those after it go. With one
// transfer at a time it saves one photo after another, but for those waiting aside. It acts on
// events only: a transfer's end, a host's pause running out, an answer to its question.
class PhotoSaver final : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxStallsInARow = 2; // then the photo is given up
    static constexpr int MaxTransfers = 8;

    // Called once the saving is over: whole is false when the job ended before the last photo
    // (Cancel to the question, a folder that refuses writing).
    using Ended = std::function<void(bool whole)>;

    // Saves the photos of the list, which may grow until listingEnded, into the folder, adding
    // to the job's counts. With a book, each photo saved gets the details the book holds of it
    // in a sidecar beside it, and its file their date; a photo kept gets a sidecar where it has
    // none. The photos' pages are under the site prefix, the member's unless the details name
    // their owner.
    PhotoSaver(JobContext &job, const PhotoList &photos, QString folder, const DetailsBook *details,
               QString member, Ended ended, QObject *parent = nullptr);
    ~PhotoSaver() override;
    Q_DISABLE_COPY_MOVE(PhotoSaver)

    // The list has grown.
    void listed();
    // The list is complete: the saving ends with its last photo.
    void listingEnded();
    // How many photos the listing expects, once it knows: the count the view shows.
    void expect(qint64 count);
    // While a listing that tells the details goes on, a photo starts only once the book holds
    // its details (and those after it wait, in list order).
    void holdForDetails(bool hold);
    // While the site's API is still to name what the photos listed so far are (a page's model
    // names no video), none of them starts: a video would be saved as its still frame.
    void holdForMedia(bool hold);
    // Every transfer under way ends as cancelled and nothing more starts; ended is not called.
    void cancel();
    // The videos of the list the site has not finished: they were not saved, nor failed.
    qsizetype videosNotReady() const { return m_videosNotReady; }

private:
    enum class Outcome { Saved, Kept, Failed, GivenUp, NotReady, PlaylistOnly, LeftOut, EndJob };
    struct Photo;

    void advance();
    void advanceSoon();
    void proceedInFlight();
    void startPhotos();
    // Goes on with the photo's attempts until one is under way; its outcome when it ended, or
    // nothing while it waits (for its name, its host's pause or an answer) or transfers.
    std::optional<Outcome> proceed(Photo &photo);
    std::optional<Outcome> clearTarget(Photo &photo);
    void ask(Photo &photo, const QString &fileName);
    void answered(quint64 asker, MessageAnswer answer);
    std::optional<Outcome> afterTransfer(Photo &photo);
    std::optional<Outcome> afterFailure(Photo &photo, const TransferResult &result);
    // An item starts at its attempts: a photo at its sizes, a video at its streams unless the
    // job leaves videos out; an item of another kind fails.
    std::optional<Outcome> start(Photo &photo, const QString &entry, const ListedPhoto &listing);
    void record(const Photo &photo, Outcome outcome);
    // The details beside a photo in place; replace: the photo itself is new or replaced.
    void writeDetails(const Photo &photo, bool replace);
    void showCount();
    // Whether a photo may be asked of the host now; if not, when to look again.
    bool hostTakes(const QString &host);
    // A photo that waits its own time after a refusal, or behind the others while its host
    // refuses: it holds no place and holds back no photo after it.
    bool waitsAside(const Photo &photo);
    // GivenUp once the host refused every photo for long.
    std::optional<Outcome> givenUpOn(const QString &host);
    // Whether the photo waits its own time, or behind the others while its host refuses.
    bool waitsItsTurn(Photo &photo);
    // A refusal of the photo's attempt: true when it is to ask the same attempt again.
    bool refusedAgain(Photo &photo, const TransferResult &result,
                      const PhotoHostPace::Refusal &refusal);
    void wakeIn(qint64 ms);
    void armPauseTimer();
    bool isClaimed(const QString &target, const Photo &by) const;
    void endAll();
    void end(bool whole);

    JobContext &m_job;
    const PhotoList &m_photos;
    const QString m_folder;
    const int m_transfers;
    const DetailsBook *const m_details;
    const QString m_member;
    const qsizetype m_counted; // the job's photos before this list
    Ended m_onEnded;
    qint64 m_expected = -1;
    std::list<Photo> m_inFlight; // in list order
    qsizetype m_next = 0;        // the next photo of the list to start
    quint64 m_started = 0;       // photos started, each one's number
    bool m_listingEnded = false;
    bool m_ended = false;
    bool m_questionOpen = false;
    bool m_advanceQueued = false;
    bool m_holdForDetails = false;
    bool m_holdForMedia = false;
    QTimer m_pauseOver;
    std::optional<qint64> m_wakeInMs; // when a photo held by its host's pause or pace may go
    bool m_behindMayGo = false;       // this round, a photo behind the others may go
    bool m_behindHeld = false;        // a photo behind the others was held this round
    bool m_placeWanted = false;       // the next photo to start waits for a transfer of the job's
    QSet<QString> m_savedTargets;     // no photo of a job replaces another of the same job
    qsizetype m_videosLeftOut = 0;
    qsizetype m_videosNotReady = 0;
};

} // namespace Shutterhoard
