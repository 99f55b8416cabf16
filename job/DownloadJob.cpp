#include "DownloadJob.h"

#include "GalleryAddress.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PhotoFiles.h"
#include "PhotoSaver.h"
#include "Settings.h"
#include "ShortLinks.h"

#include <QUrl>

namespace Shutterhoard {

DownloadJob::DownloadJob(JobView &view, Retrieval &retrieval, const PhotoFiles &files,
                         const Settings &settings, std::chrono::milliseconds waitSecond,
                         QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_steps([this](const QString &why) { fail(why); })
    , m_retrieval(retrieval, view, m_steps, waitSecond)
    , m_files(files)
    , m_settings(settings)
    , m_saver(std::make_unique<PhotoSaver>(view, m_retrieval, files, m_consent, m_steps))
{}

DownloadJob::~DownloadJob()
{
    m_saver->cancel();
    m_retrieval.cancel(QStringLiteral("the job ended"));
}

void DownloadJob::start(const JobRequest &request)
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_summary = JobSummary{}; // Stopped, until another way out says otherwise
    m_request = request;
    m_pageLimit = request.onePage ? 1 : AllPagesLimit;
    m_galleryAddress.clear();
    m_gallery = GalleryIdentity{};
    m_galleryPhotoCount = -1;
    m_apiTried = false;
    m_api.reset();
    m_consent.reset(request.overwrite);
    m_pageLines.clear();
    m_siteKey.clear();
    m_readAddress.clear();
    m_photos.clear();
    m_details.clear();
    m_pageDetails.clear();
    m_albums.clear();
    m_albumFolders.clear();
    m_retrieval.startJob();
    m_csrf.clear();
    m_signInChecked = false;
    if (!request.cookies.isEmpty())
        m_retrieval.signIn(request.cookies, {QUrl(m_settings.sitePrefix).host(),
                                             QUrl(m_settings.apiEndpoint).host()});
    m_view.jobStarted();
    m_steps.run([this] { begin(); });
}

void DownloadJob::stop()
{
    if (m_running)
        end();
}

void DownloadJob::begin()
{
    m_view.addLog(JobTexts::readingFlickrUrl());
    const QString &address = m_request.address;
    if (!isShortLink(address, m_settings)) {
        readGivenAddress(address);
        return;
    }
    followShortLink(m_retrieval, m_settings, address, [this](const QString &landed) {
        if (landed.isEmpty()) {
            endWith(JobTexts::cannotOpenFlickrUrl());
            return;
        }
        takePageLines();
        m_readAddress = landed; // the page the link led to
        readGivenAddress(landed);
    });
}

void DownloadJob::readGivenAddress(const QString &address)
{
    m_tagListing = isTagListing(address);
    if (m_request.onePage || !m_readAddress.isEmpty()) {
        resolveGalleryAddress(address);
        return;
    }
    m_retrieval.readPage(address, [this, address](bool ok) {
        if (!ok) {
            endWith(JobTexts::cannotOpenFlickrUrl());
            return;
        }
        takePageLines();
        m_readAddress = address;
        resolveGalleryAddress(address);
    });
}

void DownloadJob::resolveGalleryAddress(const QString &address)
{
    if (m_request.onePage) {
        m_galleryAddress = address;
    } else {
        m_galleryAddress = m_tagListing ? cutTagAddress(address) : scanOgUrl(m_pageLines);
        // A page cannot move the walk to another site.
        if (!m_tagListing && !m_galleryAddress.startsWith(m_settings.sitePrefix))
            m_galleryAddress.clear();
    }
    if (m_galleryAddress.isEmpty()) {
        endWith(JobTexts::cannotReadFlickrUrl());
        return;
    }
    m_galleryAddress = withClosingSlash(m_galleryAddress);
    m_gallery = identifyGallery(m_galleryAddress, m_settings.sitePrefix);
    // A page's own address cannot make a tag listing.
    if (!m_tagListing &&
        (m_gallery.kind == GalleryKind::MemberTag || m_gallery.kind == GalleryKind::SiteTag))
        m_gallery = GalleryIdentity{};
    qCDebug(jobLog).noquote() << "gallery" << m_galleryAddress << ": kind" << int(m_gallery.kind);
    if (m_gallery.kind == GalleryKind::SinglePhoto)
        saveSinglePhoto();
    else if (m_gallery.kind == GalleryKind::MemberAlbums && !m_request.onePage)
        saveAlbums();
    else
        saveGallery();
}

void DownloadJob::saveGallery()
{
    startSaving(m_request.folder, [this] { finish(); });
    walkPages([this](Walk walk) {
        switch (walk) {
        case Walk::FirstPageUnread:
            endWith(JobTexts::cannotOpen(m_galleryAddress));
            break;
        case Walk::NoPhotos:
            endWith(JobTexts::cannotFindPhotos());
            break;
        case Walk::Photos:
            m_saver->listingEnded();
            break;
        }
    });
}

// Page after page, each read once its predecessor and the API's listing are over; every photo
// a page or an answer lists goes to the saver at once.
void DownloadJob::walkPages(std::function<void(Walk)> ended)
{
    m_walkEnded = std::move(ended);
    walkPage(1);
}

void DownloadJob::walkPage(int page)
{
    if (page > m_pageLimit) {
        walkEnded();
        return;
    }
    const QString address = pageAddress(m_galleryAddress, page);
    // The page read to find the gallery is its page 1 when it has that very address.
    const bool readAlready = page == 1 && address == m_readAddress;
    m_readAddress.clear();
    const auto harvested = [this, page, address](const HarvestedPage &harvestedPage) {
        takePage(page, address, harvestedPage);
    };
    if (readAlready) {
        harvest(address, m_tagListing, page == 1, harvested);
        return;
    }
    m_pageLines.clear();
    m_retrieval.readPage(address, [this, page, address, harvested](bool ok) {
        if (!ok) {
            if (page == 1)
                m_walkEnded(Walk::FirstPageUnread);
            else
                walkEnded();
            return;
        }
        takePageLines();
        harvest(address, m_tagListing, page == 1, harvested);
    });
}

void DownloadJob::takePage(int page, const QString &address, const HarvestedPage &harvested)
{
    if (page > 1)
        m_view.addLog(JobTexts::readingPage(page));
    const PageHarvest &harvest = harvested.harvest;
    const qsizetype added = m_photos.offerAll(harvested.photos);
    takeModelDetails(harvest);
    if (page > 1 || m_request.onePage || m_apiTried)
        settleDetails(); // no listing of the API is to come for these
    else
        m_saver->holdForDetails(m_request.details); // until the API has told its details
    const ModelEntryCount own = harvest.counts.value(m_gallery.rule().countEntry.toString());
    qCDebug(jobLog).noquote() << "page" << page << address << ":" << harvest.newFromMarkers
                              << "from markers," << harvest.newFromModel << "of" << harvest.inModel
                              << "in the model," << harvest.newFromThumbnails << "of"
                              << harvest.inThumbnails << "thumbnails," << added
                              << "new; gallery count" << own.count;
    if (m_galleryPhotoCount < 0)
        m_galleryPhotoCount = own.count;
    expectCount();
    m_saver->listed();
    const auto next = [this, page, added] {
        if (added == 0)
            walkEnded();
        else
            walkPage(page + 1);
    };
    if (page > 1 || m_request.onePage) {
        next();
        return;
    }
    listRest(harvest, [this, next](ApiListing::End listing) {
        // No later page can add to a whole listing; one that ends short of the gallery's count
        // leaves the rest to the pages.
        if (listing == ApiListing::End::Listed && m_photos.size() >= m_galleryPhotoCount)
            walkEnded();
        else
            next();
    });
}

void DownloadJob::takePageLines()
{
    m_pageLines = m_retrieval.takeLines();
    if (m_signInChecked || !m_retrieval.lastReadSignedIn())
        return; // a page read without the cookies says nothing of them
    const std::optional<PageSignIn> said = scanPageSignIn(m_pageLines);
    if (!said)
        return; // the page says nothing of it: the next one may
    m_signInChecked = true;
    if (said->signedIn) {
        qCDebug(jobLog) << "signed in";
        m_csrf = said->csrf;
        if (m_api)
            m_api->signIn(m_csrf);
        return;
    }
    m_view.addLog(JobTexts::signInRefused());
    m_retrieval.signOut();
}

void DownloadJob::walkEnded()
{
    m_walkEnded(m_photos.isEmpty() ? Walk::NoPhotos : Walk::Photos);
}

void DownloadJob::listRest(const PageHarvest &firstPage, ApiListing::Ended ended)
{
    const GalleryKindRule &rule = m_gallery.rule();
    const ModelEntryCount own = firstPage.counts.value(rule.countEntry.toString());
    // Only a model that says plainly that it listed the whole gallery spares the API, and only
    // when the photos' details are not wanted: the API's tell more.
    const bool listedWhole =
        own.listedToEnd.value_or(false) && own.count == m_photos.size() && !m_request.details;
    ApiListing *api = listedWhole || m_apiTried || rule.method.isEmpty()
                          ? nullptr
                          : apiListing(firstPage.memberNsids);
    if (!api) {
        settleDetails();
        ended(ApiListing::End::Failed); // the pages are all there is
        return;
    }
    m_apiTried = true;
    m_saver->holdForDetails(m_request.details);
    api->list(
        m_gallery, m_galleryAddress, m_photos, AllPagesLimit,
        [this] {
            expectCount();
            m_saver->listed();
        },
        [this, ended](ApiListing::End end) {
            // The larger of the page's count and the API's: a listing short of either is no
            // whole one.
            m_galleryPhotoCount = qMax(m_galleryPhotoCount, m_api->total());
            settleDetails();
            ended(end);
        });
}

// One listing for the whole job, so its calls keep their pace across galleries; made from the
// page read last, which carries the site's key.
ApiListing *DownloadJob::apiListing(const QHash<QString, QString> &memberNsids)
{
    if (m_api)
        return m_api.get();
    if (m_siteKey.isEmpty())
        return nullptr;
    m_api = std::make_unique<ApiListing>(
        m_retrieval, m_view, m_settings.apiEndpoint, m_settings.sitePrefix,
        ApiListing::FirstPage{m_siteKey, memberNsids},
        [this](std::function<void(const QString &)> give) {
            m_retrieval.readPage(m_galleryAddress, [this, give](bool ok) {
                if (!ok) {
                    give(QString());
                    return;
                }
                m_retrieval.offThread<QString>(
                    [lines = m_retrieval.takeLines()] { return scanSiteKey(lines); },
                    [give](const QString &key) { give(key); });
            });
        });
    if (m_request.details)
        m_api->listDetailsInto(&m_details);
    m_api->signIn(m_csrf);
    return m_api.get();
}

// A photo's model gives its title, description and licence; an answer of the API, which tells
// more, takes their place.
void DownloadJob::takeModelDetails(const PageHarvest &harvest)
{
    if (!m_request.details)
        return;
    for (auto photo = harvest.details.cbegin(); photo != harvest.details.cend(); ++photo) {
        if (!m_pageDetails.contains(photo.key()))
            m_pageDetails.insert(photo.key(), photo.value());
    }
}

void DownloadJob::settleDetails()
{
    if (!m_request.details)
        return;
    for (auto photo = m_pageDetails.cbegin(); photo != m_pageDetails.cend(); ++photo) {
        if (!m_details.contains(photo.key()))
            m_details.insert(photo.key(), photo.value());
    }
    m_pageDetails.clear();
    m_saver->holdForDetails(false);
}

// A page of a million characters takes its time: it is harvested on another thread while the
// window answers and the photos listed so far go on.
void DownloadJob::harvest(const QString &address, bool tagListing, bool keyWanted,
                          std::function<void(HarvestedPage)> harvested)
{
    // The key is looked for only where the API's listing may still be made from this page.
    keyWanted = keyWanted && !m_api;
    m_retrieval.offThread<HarvestedPage>(
        [lines = m_pageLines, tagListing, address, details = m_request.details, keyWanted,
         goOn = m_retrieval.goesOn()] {
            HarvestedPage page;
            page.harvest = harvestPage(lines, tagListing, address, page.photos, goOn, details);
            if (keyWanted)
                page.siteKey = scanSiteKey(lines);
            return page;
        },
        [this, keyWanted, harvested = std::move(harvested)](HarvestedPage page) {
            if (keyWanted)
                m_siteKey = page.siteKey;
            harvested(std::move(page));
        });
}

void DownloadJob::startSaving(const QString &folder, std::function<void()> then)
{
    m_saver->saveDetails(m_request.details ? &m_details : nullptr, m_settings.sitePrefix,
                         m_gallery.member);
    m_saver->begin(m_photos, folder, m_request.transfers, m_summary,
                   [this, then = std::move(then)](bool whole) {
                       if (!whole) {
                           end(); // Cancel to the question, or a folder that refuses writing
                           return;
                       }
                       // The site may list fewer photos on its pages than the gallery holds.
                       if (!m_request.onePage && m_galleryPhotoCount > m_photos.size())
                           m_view.addLog(JobTexts::found(m_photos.size(), m_galleryPhotoCount));
                       then();
                   });
}

// The count the bar shows the photos ended of, once the listing knows the gallery's.
void DownloadJob::expectCount()
{
    if (m_request.onePage)
        return;
    const qint64 listed = m_api ? m_api->total() : -1;
    m_saver->expect(qMax(m_galleryPhotoCount, listed));
}

void DownloadJob::finish()
{
    if (m_summary.saved < m_summary.photos)
        m_view.addLog(JobTexts::saved(m_summary.saved, m_summary.photos, m_summary.kept));
    m_view.addLog(JobTexts::done());
    m_summary.end = JobSummary::End::Done;
    end();
}

// Shows a message that ends the job.
void DownloadJob::endWith(const QString &message)
{
    m_view.showMessage(message);
    m_summary.end = JobSummary::End::Message;
    end();
}

// An error no step handles ends the job as a message would.
void DownloadJob::fail(const QString &why)
{
    qCWarning(jobLog).noquote() << "the job ended on an error:" << why;
    if (m_running)
        endWith(why);
}

// Everything under way ends at once; the objects that ran it stay until the next start, since
// one of them may be what called. The front end hears of the end after this event.
void DownloadJob::end()
{
    m_running = false;
    m_saver->cancel();
    m_retrieval.cancel(QStringLiteral("the job ended"));
    m_retrieval.signOut(); // the sign-in is held for the job only
    m_request.cookies.clear();
    m_csrf.clear();
    m_photos.clear();
    m_details.clear();
    m_pageDetails.clear();
    m_pageLines.clear();
    m_view.jobEnded();
    QMetaObject::invokeMethod(
        this, [this, summary = m_summary] { Q_EMIT finished(summary); }, Qt::QueuedConnection);
}

} // namespace Shutterhoard
