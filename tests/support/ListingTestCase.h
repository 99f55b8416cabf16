#pragma once

#include "FakeApi.h"
#include "FakeWindow.h"
#include "JobTestCase.h"
#include "TodaysSite.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Shutterhoard::Testing {

// What the tests of whole listings share beside the job's: the site's API and its photo host on
// the loopback site, and galleries served in today's shape.
class ListingTestCase : public JobTestCase
{
    Q_OBJECT

protected:
    static QString siteKey() { return QStringLiteral("0123456789abcdef0123456789abcdef"); }

    // From init: a fresh folder and site, the fake API taking siteKey(), the photo host.
    bool startListing();
    // The site as a page's protocol-relative addresses name it ("//127.0.0.1:port").
    QString host() const;
    void servePhotos(const QList<SitePhoto> &photos);
    // Serves the items at their sizes (a video's stills too, never to be fetched) and the
    // videos' streams, named by the API.
    void serveItems(const QList<SitePhoto> &items);
    // Serves the photos at their sizes and an album's page at path (with the og:url's gallery
    // and its page 2 the same) showing the first pageCount of them, with the key.
    void serveAlbumPage(const QString &path, const QString &ogUrl, const QList<SitePhoto> &photos,
                        int pageCount, const QString &key = siteKey());
    // The items served as the album (TodaysAlbum.h): its page at AlbumPath shows the first
    // pageCount of them, the API lists them all.
    void serveAlbum(const QList<SitePhoto> &items, int pageCount);
    // An album of that many photos whose page lists every one.
    QList<SitePhoto> serveWholeAlbum(int count = 3);
    // Serves the page at path, at its og:url's gallery and as that gallery's page 2.
    void servePage(const QString &path, const QString &ogUrl, const QByteArray &page);
    int requestsOf(const QString &path) const;
    // Download pressed in a window showing the address and the test's folder, once setUp has
    // set its other entries; the window stays for the test to read until the next run.
    FakeWindow &runAt(const QString &address,
                      const std::function<void(FakeWindow &)> &setUp = nullptr);

    std::unique_ptr<FakeApi> m_api;
    std::unique_ptr<FakeWindow> m_window;

private slots:
    // What every test program of listings starts with; one that starts otherwise has its own.
    void initTestCase();
    void init();
};

} // namespace Shutterhoard::Testing
