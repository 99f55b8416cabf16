/*
 * Prepares a fake site for tests of listings and runs a job against it. Before each test, init()
 * renews the folder, the API and the photo host; the serve methods then add pages, image sizes,
 * streams and API listings. runAt() finally presses Download in a new window and returns it for
 * inspection.
 */
#include "ListingTestCase.h"

#include "PhotoHost.h"
#include "TodaysAlbum.h"

#include <QTest>

namespace Shutterhoard::Testing {

void ListingTestCase::initTestCase()
{
    QVERIFY(startSite());
}

void ListingTestCase::init()
{
    QVERIFY(startListing());
}

bool ListingTestCase::startListing()
{
    // Has to come first: it clears the server's routes, and would take away those of the API and
    // the photo host.
    if (!startFresh())
        return false;
    m_api = std::make_unique<FakeApi>(m_server, site().chopped(1), siteKey());
    servePhotoHost(m_server);
    return true;
}

QString ListingTestCase::host() const
{
    return site().mid(int(qstrlen("http:"))).chopped(1);
}

void ListingTestCase::servePhotos(const QList<SitePhoto> &photos)
{
    for (const SitePhoto &photo : photos)
        serveSizes(m_server, photo, listedKeys(photo));
}

void ListingTestCase::serveItems(const QList<SitePhoto> &items)
{
    for (const SitePhoto &item : items) {
        serveSizes(m_server, item, listedKeys(item));
        if (isVideo(item)) {
            serveStreams(m_server, *m_api, item);
            m_api->setVideo(item);
        }
    }
}

void ListingTestCase::serveAlbumPage(const QString &path, const QString &ogUrl,
                                     const QList<SitePhoto> &photos, int pageCount,
                                     const QString &key)
{
    servePhotos(photos);
    servePage(path, ogUrl,
              albumPage(host(), site(ogUrl), photos.mid(0, pageCount), int(photos.size()), key));
}

void ListingTestCase::serveAlbum(const QList<SitePhoto> &items, int pageCount)
{
    serveItems(items);
    // The page shows only the first pageCount items but states the full number, while the API
    // lists them all: 30 items with a pageCount of 25 leave 5 that only the API names.
    servePage(
        AlbumPath, AlbumOgUrl,
        albumPage(host(), site(AlbumOgUrl), items.mid(0, pageCount), int(items.size()), siteKey()));
    m_api->setListing(AlbumMethod, AlbumId, items);
}

QList<SitePhoto> ListingTestCase::serveWholeAlbum(int count)
{
    const QList<SitePhoto> photos = makePhotos(count);
    serveAlbum(photos, count);
    return photos;
}

void ListingTestCase::servePage(const QString &path, const QString &ogUrl, const QByteArray &page)
{
    m_server.servePage(u'/' + path.toUtf8(), page);
    const QByteArray gallery = '/' + ogUrl.toUtf8() + '/';
    m_server.servePage(gallery, page);
    // The second page answers with the same content as the first.
    m_server.servePage(gallery + "page2/", page);
}

int ListingTestCase::requestsOf(const QString &path) const
{
    return int(m_server.requestedPaths().count(u'/' + path.toUtf8()));
}

FakeWindow &ListingTestCase::runAt(const QString &address,
                                   const std::function<void(FakeWindow &)> &setUp)
{
    // Destroys the window of the previous run, so a reference returned earlier must not be used
    // after this.
    m_window = std::make_unique<FakeWindow>(address, folder());
    if (setUp)
        setUp(*m_window);
    runJob(*m_window);
    return *m_window;
}

} // namespace Shutterhoard::Testing
