#pragma once

#include "PhotoPlan.h"
#include "TransferResult.h"

#include <QSet>
#include <QString>

#include <list>
#include <memory>
#include <optional>

namespace Shutterhoard {

class JobView;
class OverwriteConsent;
class PendingTransfer;
class PhotoFiles;
class PhotoList;
class PoliteRetrieval;
struct JobSummary;

// Saves a job's photos into its folder, several at once. Photos start in list order, so their
// "Downloading photo" lines, overwrite questions and refusals come in that order; each photo
// tries its sizes one after another, and every photo ends saved, kept, failed or cancelled once.
// With one transfer at a time it is exactly the one-at-a-time saving it grew from.
class PhotoSaver final
{
public:
    static constexpr int MaxStallsInARow = 2; // then the photo is given up
    static constexpr int MaxTransfers = 8;

    PhotoSaver(JobView &view, PoliteRetrieval &retrieval, const PhotoFiles &files,
               OverwriteConsent &consent);
    ~PhotoSaver();
    Q_DISABLE_COPY_MOVE(PhotoSaver)

    // Adds to the summary's counts; false when the job ended before the last photo (Stop, Cancel
    // to the question, a folder that refuses writing, the program quitting).
    bool saveAll(const PhotoList &photos, const QString &folder, int transfers,
                 JobSummary &summary);

private:
    enum class Outcome { Saved, Kept, Failed, EndJob };
    struct Photo;

    void startPhotos(const PhotoList &photos);
    // Goes on with the photo's attempts until one is under way; its outcome when it ended, or
    // nothing while it waits (for its name, or for its host's pause) or transfers.
    std::optional<Outcome> proceed(Photo &photo);
    std::optional<Outcome> clearTarget(Photo &photo);
    std::optional<Outcome> afterTransfer(Photo &photo);
    std::optional<Outcome> afterFailure(Photo &photo, const TransferResult &result);
    void record(const Photo &photo, Outcome outcome);
    void waitForNews();
    bool isClaimed(const QString &target, const Photo &by) const;
    void endAll();

    JobView &m_view;
    PoliteRetrieval &m_retrieval;
    const PhotoFiles &m_files;
    OverwriteConsent &m_consent;
    QString m_folder;
    int m_transfers = 1;
    JobSummary *m_summary = nullptr;
    std::list<Photo> m_inFlight; // in list order
    qsizetype m_next = 0;        // the next photo of the list to start
    bool m_ended = false;
    QSet<QString> m_savedTargets; // no photo of a job replaces another of the same job
};

} // namespace Shutterhoard
