#include "ListingTestCase.h"

#include "PhotoHost.h"

namespace Shutterhoard::Testing {

bool ListingTestCase::startListing()
{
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

void ListingTestCase::servePage(const QString &path, const QString &ogUrl, const QByteArray &page)
{
    m_server.servePage(u'/' + path.toUtf8(), page);
    const QByteArray gallery = '/' + ogUrl.toUtf8() + '/';
    m_server.servePage(gallery, page);
    m_server.servePage(gallery + "page2/", page);
}

int ListingTestCase::requestsOf(const QString &path) const
{
    return int(m_server.requestedPaths().count(u'/' + path.toUtf8()));
}

} // namespace Shutterhoard::Testing
