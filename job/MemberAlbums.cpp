// A member's albums: each album listed as an album, into a folder of its own.
#include "AlbumFolder.h"
#include "DownloadJob.h"
#include "GallerySave.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PageHarvesting.h"
#include "PhotoFiles.h"
#include "PhotoPlan.h"
#include "Settings.h"

#include <QDir>

namespace Shutterhoard {

void DownloadJob::saveAlbums()
{
    // The albums' covers are on the page: only its members and key are wanted of it.
    harvestOffThread(m_context, *m_page, m_galleryAddress, false, true,
                     [this](const HarvestedPage &page) {
                         ApiListing *api = m_site.api(page.harvest.memberNsids, m_galleryAddress);
                         if (!api) {
                             albumsListed(ApiListing::End::Failed);
                             return;
                         }
                         api->listAlbums(m_gallery, m_albums,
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
        endWithMessage(JobTexts::cannotFindPhotos());
        return;
    }
    saveAlbum(0);
}

// Each album is listed and saved while the next waits: its photos start as its answers come.
void DownloadJob::saveAlbum(qsizetype index)
{
    for (; index < m_albums.size(); ++index) {
        const ListedAlbum &album = m_albums[index];
        const QString name = albumFolderName(album.title, album.id, m_albumFolders);
        m_albumFolders.insert(name.toCaseFolded());
        const QString folder = m_request.folder + name + QDir::separator();
        m_view.addLog(JobTexts::album(loggedName(album.title)));
        if (!m_context.files.makeFolder(QDir::fromNativeSeparators(folder))) {
            // Something else has the name: this album is lost, the others are not.
            m_view.addLog(JobTexts::cannotSavePhotosIn(folder));
            ++m_summary.albumsFailed;
            continue;
        }
        GalleryIdentity identity;
        identity.kind = GalleryKind::Album;
        identity.member = m_gallery.member;
        identity.albumId = album.id;
        const QString address = m_settings.sitePrefix + QStringLiteral("photos/") +
                                m_gallery.member + QStringLiteral("/albums/") + album.id + u'/';
        auto *part = new GallerySave(
            m_context, identity, address, folder, false,
            [this, index](JobPart::End end) { albumEnded(index, end); }, this);
        replacePart(part);
        part->listFromApi();
        return;
    }
    endDone();
}

void DownloadJob::albumEnded(qsizetype index, JobPart::End end)
{
    switch (end) {
    case JobPart::End::Stopped:
        conclude();
        return;
    case JobPart::End::FirstPageUnread:
    case JobPart::End::NoPhotos:
        m_view.addLog(JobTexts::cannotOpenAlbum(loggedName(m_albums[index].title)));
        ++m_summary.albumsFailed;
        break;
    case JobPart::End::Saved:
        break;
    }
    saveAlbum(index + 1);
}

} // namespace Shutterhoard
