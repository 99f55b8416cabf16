#pragma once

#include "ApiListing.h"
#include "JobSummary.h"
#include "OverwriteConsent.h"
#include "PhotoHarvest.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace Shutterhoard {

class JobView;
class PhotoFiles;
class Retrieval;
class StopToken;
struct Settings;

// One press of Download, for a request that passed its checks: with the front end's controls
// locked, settles the gallery address, walks its pages harvesting photo addresses and saves
// every photo.
class DownloadJob final
{
public:
    static constexpr int AllPagesLimit = 1000;

    // waitSecond: how long a second of a wait for a site that asks to slow down lasts.
    DownloadJob(JobView &view, Retrieval &retrieval, const PhotoFiles &files,
                const Settings &settings, const StopToken &stop,
                std::chrono::milliseconds waitSecond = std::chrono::seconds(1));
    Q_DISABLE_COPY_MOVE(DownloadJob)

    // Returns when the job is over. The controls are unlocked again on every way out, also
    // when an error no phase handles passes on.
    JobSummary run(const JobRequest &request);

private:
    bool resolveGalleryAddress();
    bool walkPages();
    // After the first page: the photos it leaves out, through the site's API when it can.
    ApiListing::End listRest(const PageHarvest &firstPage);
    void savePhotos();
    bool endWith(const QString &message);
    bool stopPressed() const;

    JobView &m_view;
    PoliteRetrieval m_retrieval;
    const PhotoFiles &m_files;
    const Settings &m_settings;
    OverwriteConsent m_consent;

    JobRequest m_request;
    GalleryKind m_kind = GalleryKind::Other;
    JobSummary m_summary;
    int m_pageLimit = AllPagesLimit;
    QString m_galleryAddress;
    qint64 m_galleryPhotoCount = -1;
    QStringList m_pageLines;
    PhotoList m_photos;
};

} // namespace Shutterhoard
