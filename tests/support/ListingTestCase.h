#pragma once

#include "FakeApi.h"
#include "JobTestCase.h"
#include "TodaysSite.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Shutterhoard::Testing {

// What the tests of whole listings share beside the job's: the site's API and its photo host on
// the loopback site, and galleries served in today's shape.
class ListingTestCase : public JobTestCase
{
protected:
    static QString siteKey() { return QStringLiteral("0123456789abcdef0123456789abcdef"); }

    // From init: a fresh folder and site, the fake API taking siteKey(), the photo host.
    bool startListing();
    // The site as a page's protocol-relative addresses name it ("//127.0.0.1:port").
    QString host() const;
    void servePhotos(const QList<SitePhoto> &photos);
    // Serves the page at path, at its og:url's gallery and as that gallery's page 2.
    void servePage(const QString &path, const QString &ogUrl, const QByteArray &page);
    int requestsOf(const QString &path) const;

    std::unique_ptr<FakeApi> m_api;
};

} // namespace Shutterhoard::Testing
