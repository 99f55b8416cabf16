// A member's albums: each album listed as an album, into a folder of its own.
#include "AlbumFolder.h"
#include "DownloadJob.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PhotoFiles.h"
#include "PhotoPlan.h"
#include "Settings.h"

#include <QDir>
#include <QSet>

namespace Shutterhoard {

bool DownloadJob::saveAlbums()
{
    PhotoList shown; // the albums' covers: only the page's members are wanted of it
    const PageHarvest page = harvestPage(m_pageLines, false, m_galleryAddress, shown, goOn());
    if (stopPressed())
        return false;
    ApiListing *api = apiListing(page.memberNsids);
    QList<ListedAlbum> albums;
    const ApiListing::End end =
        api ? api->listAlbums(m_gallery, albums, AllPagesLimit) : ApiListing::End::Failed;
    if (end == ApiListing::End::Stopped)
        return false;
    if (end == ApiListing::End::Failed && albums.isEmpty())
        return saveGallery(); // the pages serve, as for any gallery
    if (albums.isEmpty())
        return endWith(JobTexts::cannotFindPhotos());
    const QString member = m_gallery.member;
    QSet<QString> taken;
    for (const ListedAlbum &album : albums) {
        const QString name = albumFolderName(album.title, album.id, taken);
        taken.insert(name.toCaseFolded());
        m_gallery = GalleryIdentity{};
        m_gallery.kind = GalleryKind::Album;
        m_gallery.member = member;
        m_gallery.albumId = album.id;
        m_galleryAddress = m_settings.sitePrefix + QStringLiteral("photos/") + member +
                           QStringLiteral("/albums/") + album.id + u'/';
        if (!saveAlbum(album, m_request.folder + name + QDir::separator()))
            return false;
    }
    return true;
}

bool DownloadJob::saveAlbum(const ListedAlbum &album, const QString &folder)
{
    if (stopPressed())
        return false;
    m_view.addLog(JobTexts::album(loggedName(album.title)));
    if (!m_files.makeFolder(QDir::fromNativeSeparators(folder)))
        return endWith(JobTexts::cannotSavePhotosIn(folder));
    m_photos.clear();
    m_apiTried = true;
    const ApiListing::End listing =
        m_api->list(m_gallery, m_galleryAddress, m_photos, AllPagesLimit);
    if (listing == ApiListing::End::Stopped)
        return false;
    m_galleryPhotoCount = m_api->total();
    // An album the API lists in part, or not at all, is walked by its pages as any gallery.
    if ((listing == ApiListing::End::Failed || m_photos.size() < m_galleryPhotoCount) &&
        walkPages() == Walk::Stopped)
        return false;
    return savePhotos(folder);
}

} // namespace Shutterhoard
