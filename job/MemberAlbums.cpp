// A member's albums: each album listed as an album, into a folder of its own.
#include "AlbumFolder.h"
#include "DownloadJob.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PhotoFiles.h"
#include "PhotoPlan.h"
#include "PhotoSaver.h"
#include "Settings.h"

#include <QDir>

namespace Shutterhoard {

void DownloadJob::saveAlbums()
{
    // The albums' covers are on the page: only its members are wanted of it.
    harvest(m_galleryAddress, false, true, [this](const HarvestedPage &page) {
        ApiListing *api = apiListing(page.harvest.memberNsids);
        if (!api) {
            albumsListed(ApiListing::End::Failed);
            return;
        }
        api->listAlbums(m_gallery, m_albums, AllPagesLimit,
                        [this](ApiListing::End end) { albumsListed(end); });
    });
}

void DownloadJob::albumsListed(ApiListing::End end)
{
    if (end == ApiListing::End::Failed && m_albums.isEmpty()) {
        saveGallery(); // the pages serve, as for any gallery
        return;
    }
    if (m_albums.isEmpty()) {
        endWith(JobTexts::cannotFindPhotos());
        return;
    }
    m_member = m_gallery.member;
    saveAlbum(0);
}

// Each album is listed and saved while the next waits: its photos start as its answers come.
void DownloadJob::saveAlbum(qsizetype index)
{
    if (index == m_albums.size()) {
        finish();
        return;
    }
    const ListedAlbum &album = m_albums[index];
    const QString name = albumFolderName(album.title, album.id, m_albumFolders);
    m_albumFolders.insert(name.toCaseFolded());
    const QString folder = m_request.folder + name + QDir::separator();
    m_gallery = GalleryIdentity{};
    m_gallery.kind = GalleryKind::Album;
    m_gallery.member = m_member;
    m_gallery.albumId = album.id;
    m_galleryAddress = m_settings.sitePrefix + QStringLiteral("photos/") + m_member +
                       QStringLiteral("/albums/") + album.id + u'/';
    m_view.addLog(JobTexts::album(loggedName(album.title)));
    if (!m_files.makeFolder(QDir::fromNativeSeparators(folder))) {
        endWith(JobTexts::cannotSavePhotosIn(folder));
        return;
    }
    m_photos.clear();
    m_apiTried = true;
    m_galleryPhotoCount = -1;
    startSaving(folder, [this, index] { saveAlbum(index + 1); });
    m_saver->holdForDetails(m_request.details);
    m_api->list(
        m_gallery, m_galleryAddress, m_photos, AllPagesLimit,
        [this] {
            expectCount();
            m_saver->listed();
        },
        [this](ApiListing::End listing) {
            m_galleryPhotoCount = m_api->total();
            settleDetails();
            // An album the API lists in part, or not at all, is walked by its pages as any
            // gallery.
            if (listing == ApiListing::End::Failed || m_photos.size() < m_galleryPhotoCount)
                walkPages([this](Walk) { m_saver->listingEnded(); });
            else
                m_saver->listingEnded();
        });
}

} // namespace Shutterhoard
