#pragma once

#include "ExceptionFence.h"
#include "GalleryIdentity.h"
#include "JobContext.h"
#include "JobPart.h"
#include "JobSummary.h"
#include "OverwriteConsent.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"
#include "Retrieval.h"
#include "SignInAccess.h"
#include "SiteSession.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace Shutterhoard {

class DownloadService;
class JobView;
class PhotoFiles;
class ProgressView;
struct Settings;

// One press of Download, made for one checked request and dropped after its end, run as
// events: reads the sign-in the request names (off the window's thread), follows a short link,
// settles the gallery address, and saves the gallery its kind's row names (a gallery into the
// folder, a single photo, or a member's albums each into a folder of its own) through parts
// made for it. start returns at once; finished follows once, after
// the event that ended the job.
class DownloadJob final : public QObject
{
    Q_OBJECT

public:
    // waitSecond: how long a second of a wait for a site that asks to slow down lasts.
    DownloadJob(DownloadService &service, JobView &view, ProgressView &progress,
                const PhotoFiles &files, const SignInAccess &signInAccess, const Settings &settings,
                JobRequest request, std::chrono::milliseconds waitSecond = std::chrono::seconds(1),
                QObject *parent = nullptr);
    ~DownloadJob() override;
    Q_DISABLE_COPY_MOVE(DownloadJob)

    // Begins the job with the front end's controls locked.
    void start();
    // Ends the job at once: its transfers cancelled, nothing left in the folder, no Done.
    void stop();

Q_SIGNALS:
    void finished(const Shutterhoard::JobSummary &summary);

private:
    // The sign-in is read before anything else; Stop ends the job while it is read.
    void readSignIn();
    void openAddress();
    // The given address's page is read to find the gallery, unless only that page is wanted.
    void findGallery(const QString &address);
    // The gallery the page read (or the given address itself) names, saved as its row says.
    void settleGallery(const QString &address, std::optional<QStringList> page);
    void saveGallery();
    void saveSinglePhoto();
    void galleryEnded(JobPart::End end);
    void saveAlbums();
    void albumsListed(ApiListing::End end);
    void albumEnded(qsizetype index, JobPart::End end);
    // The part that saves next, a child of the job; the one before may be what called.
    void replacePart(JobPart *part);
    void saveAlbum(qsizetype index);
    QString albumFolder(const ListedAlbum &album);
    void endWithMessage(const QString &message, JobSummary::End end = JobSummary::End::Message);
    void endDone();
    // Everything under way ends at once; the front end hears of the end after this event.
    void conclude();

    const JobRequest m_request;
    const SignInAccess m_signInAccess;
    const Settings &m_settings;
    JobView &m_view;
    Retrieval m_transfers;
    const ExceptionFence m_fence;
    PoliteRetrieval m_retrieval;
    OverwriteConsent m_consent;
    JobSummary m_summary;
    SiteSession m_site;
    JobContext m_context;
    bool m_ended = false;

    bool m_tagListing = false;
    QString m_galleryAddress;
    GalleryIdentity m_gallery;
    QString m_pageAddress;             // of the page read to find the gallery
    std::optional<QStringList> m_page; // its lines, until a part takes them
    QPointer<JobPart> m_part;          // the part saving the gallery, or the album under way
    QList<ListedAlbum> m_albums;
    QHash<QString, QSet<QString>> m_folderNames; // by their folder, case folded: case folded
    QHash<QString, QString> m_collectionFolders; // by their folder and collection id
};

} // namespace Shutterhoard
