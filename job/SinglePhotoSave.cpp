/*
 * Finds and saves the one photo an address names, as a chain of callbacks. The page's lines are
 * read or handed in and harvested, then the site's API is asked for sizes if the page's model gave
 * none, and for details if the request wants them. Sources are tried from best to poorest, and a
 * later one counts only while m_photos is still empty. The paths meet in save(), which either
 * reports that there is no photo or hands it to the saver.
 */
#include "SinglePhotoSave.h"

#include "ApiListing.h"
#include "JobContext.h"
#include "PageHarvesting.h"
#include "PhotoAddress.h"
#include "PhotoSaver.h"
#include "PoliteRetrieval.h"
#include "RequestCheck.h"
#include "SiteSession.h"

namespace Shutterhoard {

SinglePhotoSave::SinglePhotoSave(JobContext &job, GalleryIdentity photo, QString address,
                                 Ended ended, QObject *parent)
    : JobPart(parent)
    , m_job(job)
    , m_photo(std::move(photo))
    , m_address(std::move(address))
    , m_ended(std::move(ended))
{}

// Defined here because the header only declares PhotoSaver, and the unique_ptr needs the whole
// type to delete it.
SinglePhotoSave::~SinglePhotoSave() = default;

void SinglePhotoSave::start(std::optional<QStringList> page)
{
    // The page shows other photos around it: only this one is saved.
    const auto harvest = [this](QStringList lines) {
        harvestOffThread(m_job, std::move(lines), m_address, false, true,
                         [this](const HarvestedPage &harvested) { pageHarvested(harvested); });
    };
    if (page) {
        harvest(std::move(*page));
        return;
    }
    m_job.retrieval.readPage(m_address, [this, harvest](ReadOutcome read) {
        if (!read.ok) {
            m_ended(End::FirstPageUnread);
            return;
        }
        // Done while read is still whole: the next line moves its lines away. Lines handed to
        // start() skip this step.
        m_job.site.settleSignIn(read);
        harvest(std::move(read.lines));
    });
}

// Before save() has made the saver, this does nothing.
void SinglePhotoSave::cancel()
{
    if (m_saver)
        m_saver->cancel();
}

void SinglePhotoSave::pageHarvested(const HarvestedPage &page)
{
    // A view whose id is 0 is taken as this photo's own, and one with another id is ignored.
    const quint64 id = m_photo.photoId.toULongLong();
    // The model names no photo's media; the view the page starts with names its own photo's.
    if (const std::optional<PhotoPageView> &view = page.harvest.view;
        view && (view->id == 0 || view->id == id))
        m_viewedMedia = view->media;
    // Kept because save() may run after API answers, when the page passed by reference may be
    // gone.
    m_shown = page.photos;
    takeFrom(m_shown, true);
    // The saving starts once the API has told what it tells: the model's details meanwhile.
    if (m_job.request.details && page.harvest.details.contains(id))
        m_details.insert(id, page.harvest.details.value(id));
    // With onePage set, or when the site gives no API, m_api stays null and the photo is saved
    // from the page alone.
    if (!m_job.request.onePage && (m_photos.isEmpty() || m_job.request.details))
        m_api = m_job.site.api(page.harvest.memberNsids, m_address);
    if (!m_api) {
        save();
        return;
    }
    if (!m_photos.isEmpty()) {
        askDetails();
        return;
    }
    m_api->photoSizes(m_photo,
                      [this](std::optional<ListedPhoto> sizes) { sizesListed(std::move(sizes)); });
}

void SinglePhotoSave::sizesListed(std::optional<ListedPhoto> sizes)
{
    // Missing sizes do not end the job: save() still tries the photo as the page showed it.
    if (sizes)
        take(std::move(*sizes));
    askDetails();
}

void SinglePhotoSave::askDetails()
{
    if (!m_job.request.details) {
        save();
        return;
    }
    // m_api is set whenever this is reached, as pageHarvested() goes straight to save() without
    // it. A failed answer leaves the model's details in place.
    m_api->photoInfo(m_photo.photoId, [this](std::optional<PhotoDetails> info) {
        if (info)
            m_details.insert(m_photo.photoId.toULongLong(), *info);
        save();
    });
}

// The photo at the sizes a listing gave, else as the page showed it.
void SinglePhotoSave::save()
{
    // Does nothing when a listing has already filled m_photos.
    takeFrom(m_shown, false);
    if (m_photos.isEmpty()) {
        m_ended(End::NoPhotos);
        return;
    }
    m_saver = std::make_unique<PhotoSaver>(
        m_job, m_photos, m_job.request.folder, m_job.request.details ? &m_details : nullptr,
        m_photo.member, [this](bool whole) { m_ended(whole ? End::Saved : End::Stopped); });
    // The list was complete before the saver was made, so its end is told at once.
    m_saver->listingEnded();
}

void SinglePhotoSave::takeFrom(const PhotoList &shown, bool listed)
{
    const quint64 id = m_photo.photoId.toULongLong();
    for (qsizetype i = 0; i < shown.size() && m_photos.isEmpty(); ++i) {
        if (listed) {
            if (ListedPhoto listing = shown.listing(i); listing.id == id)
                take(std::move(listing));
        } else if (photoFileId(shown.entries()[i]) == id) {
            m_photos.offer(shown.entries()[i]);
        }
    }
}

void SinglePhotoSave::take(ListedPhoto photo)
{
    // Only a listing that says Photo is overruled by the page's view; one that names another kind
    // keeps it.
    if (m_viewedMedia && photo.media == ListedMedia::Photo) // a listing may name it itself
        photo.media = *m_viewedMedia;
    m_photos.offerListed(photo);
}

} // namespace Shutterhoard
