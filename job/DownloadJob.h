#pragma once

#include "ApiListing.h"
#include "GalleryIdentity.h"
#include "JobSummary.h"
#include "OverwriteConsent.h"
#include "PhotoHarvest.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace Shutterhoard {

class JobView;
class PhotoFiles;
class Retrieval;
class StopToken;
struct Settings;

// One press of Download, for a request that passed its checks: with the front end's controls
// locked, follows a short link, settles the gallery address, lists every photo of the gallery
// (its pages and the site's API) and saves them; a member's albums each into a folder of its own.
class DownloadJob final
{
public:
    static constexpr int AllPagesLimit = 1000;

    // waitSecond: how long a second of a wait for a site that asks to slow down lasts.
    DownloadJob(JobView &view, Retrieval &retrieval, const PhotoFiles &files,
                const Settings &settings, const StopToken &stop,
                std::chrono::milliseconds waitSecond = std::chrono::seconds(1));
    ~DownloadJob();
    Q_DISABLE_COPY_MOVE(DownloadJob)

    // Returns when the job is over. The controls are unlocked again on every way out, also
    // when an error no phase handles passes on.
    JobSummary run(const JobRequest &request);

private:
    // How the walk of one gallery's pages ended.
    enum class Walk { Photos, NoPhotos, FirstPageUnread, Stopped };

    bool resolveGalleryAddress(const QString &address);
    bool saveGallery();
    Walk walkPages();
    // After the first page: the photos it leaves out, through the site's API when it can.
    ApiListing::End listRest(const PageHarvest &firstPage);
    ApiListing *apiListing(const QHash<QString, QString> &memberNsids);
    bool saveSinglePhoto();
    bool saveAlbums();
    bool saveAlbum(const ListedAlbum &album, const QString &folder);
    // Saves the listed photos into the folder, then tells what the gallery's count says is missing.
    bool savePhotos(const QString &folder);
    void finish();
    bool endWith(const QString &message);
    bool stopPressed() const;
    std::function<bool()> goOn() const;

    JobView &m_view;
    PoliteRetrieval m_retrieval;
    const PhotoFiles &m_files;
    const Settings &m_settings;
    OverwriteConsent m_consent;

    JobRequest m_request;
    JobSummary m_summary;
    bool m_tagListing = false;
    int m_pageLimit = AllPagesLimit;
    QString m_galleryAddress;
    GalleryIdentity m_gallery;
    qint64 m_galleryPhotoCount = -1;
    bool m_apiTried = false; // the site's API listed this gallery already, or tried to
    QStringList m_pageLines;
    // Where the page the lines hold was read, while they hold the given address's (or the page a
    // short link led to); empty once the walk reads its own.
    QString m_readAddress;
    PhotoList m_photos;
    std::unique_ptr<ApiListing> m_api;
};

} // namespace Shutterhoard
