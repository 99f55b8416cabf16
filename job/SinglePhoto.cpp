// A single photo's page: the photo alone, at the sizes its model or the site's API gives.
#include "DownloadJob.h"
#include "JobTexts.h"
#include "PhotoAddress.h"
#include "PhotoSaver.h"

namespace Shutterhoard {

void DownloadJob::saveSinglePhoto()
{
    if (m_readAddress.isEmpty()) {
        m_retrieval.readPage(m_galleryAddress, [this](bool ok) {
            if (!ok) {
                endWith(JobTexts::cannotOpen(m_galleryAddress));
                return;
            }
            takePageLines();
            m_readAddress = m_galleryAddress;
            saveSinglePhoto();
        });
        return;
    }
    // The page shows other photos around it: only this one is saved.
    harvest(m_galleryAddress, false, true, [this](const HarvestedPage &page) {
        const PhotoList &shown = page.photos;
        const quint64 id = m_gallery.photoId.toULongLong();
        for (qsizetype i = 0; i < shown.size() && m_photos.isEmpty(); ++i) {
            if (const ListedPhoto listed = shown.listing(i); listed.id == id)
                m_photos.offerListed(listed);
        }
        takeModelDetails(page.harvest);
        settleDetails(); // the saving starts once the API has told what it tells
        ApiListing *api = !m_request.onePage && (m_photos.isEmpty() || m_request.details)
                              ? apiListing(page.harvest.memberNsids)
                              : nullptr;
        if (!api) {
            saveListedPhoto(shown);
            return;
        }
        // The details the API tells of the photo, where they are wanted.
        const auto withInfo = [this, api, shown] {
            if (!m_request.details) {
                saveListedPhoto(shown);
                return;
            }
            api->photoInfo(m_gallery.photoId, [this, shown](std::optional<PhotoDetails> info) {
                if (info)
                    m_details.insert(m_gallery.photoId.toULongLong(), *info);
                saveListedPhoto(shown);
            });
        };
        if (!m_photos.isEmpty()) {
            withInfo();
            return;
        }
        api->photoSizes(m_gallery.photoId, [this, withInfo](std::optional<ListedPhoto> sizes) {
            if (sizes)
                m_photos.offerListed(*sizes);
            withInfo();
        });
    });
}

// The photo at the sizes a listing gave, else as the page showed it.
void DownloadJob::saveListedPhoto(const PhotoList &shown)
{
    const quint64 id = m_gallery.photoId.toULongLong();
    for (qsizetype i = 0; i < shown.size() && m_photos.isEmpty(); ++i) {
        if (photoFileId(shown.entries()[i]) == id)
            m_photos.offer(shown.entries()[i]);
    }
    if (m_photos.isEmpty()) {
        endWith(JobTexts::cannotFindPhotos());
        return;
    }
    startSaving(m_request.folder, [this] { finish(); });
    m_saver->listingEnded();
}

} // namespace Shutterhoard
