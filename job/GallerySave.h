#pragma once

#include "ApiListing.h"
#include "GalleryIdentity.h"
#include "JobPart.h"
#include "PhotoDetails.h"
#include "PhotoList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Shutterhoard {

class PhotoSaver;
struct HarvestedPage;
struct JobContext;
struct PageHarvest;

// One gallery of a job saved into one folder: its photos listed from its pages and the site's
// API and each saved as soon as it is listed, with its own list, details and count. Made for one
// gallery and dropped after it has ended.
class GallerySave final : public JobPart
{
    Q_OBJECT

public:
    using Ended = std::function<void(End)>;

    // tagListing: its pages are read as a tag's, by the tag's marker.
    GallerySave(JobContext &job, GalleryIdentity gallery, QString address, QString folder,
                bool tagListing, Ended ended, QObject *parent = nullptr);
    ~GallerySave() override;
    Q_DISABLE_COPY_MOVE(GallerySave)

    // Walks its pages from the first, the site's API after that first; firstPage: the first
    // page's lines when the job has read them already.
    void walkFromFirstPage(std::optional<QStringList> firstPage);
    // Lists it through the site's API first, the pages only where the API lists it short or
    // not at all (an album of a member's albums).
    void listFromApi();
    void cancel() override;

private:
    enum class Walk { Photos, NoPhotos, FirstPageUnread };

    void walkPages(std::function<void(Walk)> ended);
    void walkPage(int page);
    void takePage(int page, const QString &address, const HarvestedPage &harvested);
    void walkEnded();
    // The site's API that lists what the first page leaves out; null where the pages are all
    // there is.
    ApiListing *restListing(const PageHarvest &firstPage);
    // After the first page: the photos it leaves out, through the API when there is one.
    void listRest(ApiListing *api, ApiListing::Ended ended);
    // Each answer of the API's listing, with its count of the gallery.
    void apiAnswered(qint64 total);
    void apiListed(ApiListing::End end, qint64 total);
    void takeModelDetails(const PageHarvest &harvest);
    // The models' details join those of the API where it told none, and the photos held for
    // them go on.
    void settleDetails();
    void startSaving();
    void savingEnded(bool whole);
    // The count the bar shows the photos ended of, once the listing knows the gallery's.
    void expectCount();

    JobContext &m_job;
    const GalleryIdentity m_gallery;
    const QString m_address;
    const QString m_folder;
    const bool m_tagListing;
    const Ended m_ended;
    PhotoList m_photos;
    DetailsBook m_details;     // with the request's details: what the listings told of the photos
    DetailsBook m_pageDetails; // what the pages' models told, until the API has had its say
    qint64 m_count = -1;       // the gallery's, as its pages and the API tell it
    qint64 m_apiCount = -1;    // the gallery's, as its listing by the API tells it so far
    bool m_apiTried = false;   // the site's API listed it already, or tried to
    bool m_apiFailed = false;
    std::optional<QStringList> m_firstPage;
    std::function<void(Walk)> m_walkEnded;
    std::unique_ptr<PhotoSaver> m_saver;
};

} // namespace Shutterhoard
