// A member's albums, galleries or collections: each listed as its own gallery, into a folder of
// its own.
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
    if (end == ApiListing::End::NotFound) {
        // Said as an album nobody can list is, and counted so.
        m_view.addLog(JobTexts::cannotOpenCollection(m_gallery.collectionId));
        ++m_summary.albumsFailed;
        endDone();
        return;
    }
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

// The album's folder inside the output folder, under a folder for each collection it is in;
// empty when one of them cannot be made (something else has the name), which is said.
QString DownloadJob::albumFolder(const ListedAlbum &album)
{
    QString folder = m_request.folder;
    QString parent; // inside the output folder, "/" closed
    const auto enter = [&](const QString &title, const QString &id) {
        QString name = m_collectionFolders.value(parent + id);
        if (name.isEmpty()) {
            QSet<QString> &taken = m_folderNames[parent.toCaseFolded()];
            name = albumFolderName(title, id, taken);
            taken.insert(name.toCaseFolded());
            m_collectionFolders.insert(parent + id, name);
        }
        parent += name + u'/';
        folder += name + QDir::separator();
        if (m_context.files.makeFolder(QDir::fromNativeSeparators(folder)))
            return true;
        m_view.addLog(JobTexts::cannotSavePhotosIn(folder));
        return false;
    };
    for (const auto &[id, title] : album.within) {
        if (!enter(title, id))
            return QString();
    }
    return enter(album.title, album.id) ? folder : QString();
}

// Each gallery is listed and saved while the next waits: its photos start as its answers come.
void DownloadJob::saveAlbum(qsizetype index)
{
    const GalleryKind each = m_gallery.rule().eachListed;
    for (; index < m_albums.size(); ++index) {
        const ListedAlbum &album = m_albums[index];
        m_view.addLog(JobTexts::listedGallery(each, loggedName(album.title)));
        const QString folder = albumFolder(album);
        if (folder.isEmpty()) {
            ++m_summary.albumsFailed; // this one is lost, the others are not
            continue;
        }
        const GalleryIdentity identity = listedGallery(each, m_gallery.member, album.id);
        auto *part = new GallerySave(
            m_context, identity, galleryAddress(identity, m_settings.sitePrefix), folder, false,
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
        m_view.addLog(JobTexts::cannotOpenListed(m_gallery.rule().eachListed,
                                                 loggedName(m_albums[index].title)));
        ++m_summary.albumsFailed;
        break;
    case JobPart::End::Saved:
        break;
    }
    saveAlbum(index + 1);
}

} // namespace Shutterhoard
