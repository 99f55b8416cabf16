#include "DownloadJob.h"

#include "GalleryAddress.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PhotoAddress.h"
#include "PhotoFiles.h"
#include "PhotoSaver.h"
#include "Settings.h"
#include "ShortLinks.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace Shutterhoard {

DownloadJob::DownloadJob(JobView &view, Retrieval &retrieval, const PhotoFiles &files,
                         const Settings &settings, const StopToken &stop,
                         std::chrono::milliseconds waitSecond)
    : m_view(view)
    , m_retrieval(retrieval, view, stop, waitSecond)
    , m_files(files)
    , m_settings(settings)
    , m_consent(view)
{}

DownloadJob::~DownloadJob() = default;

JobSummary DownloadJob::run(const JobRequest &request)
{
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
    m_readAddress.clear();
    m_photos.clear();
    m_retrieval.startJob();
    m_view.jobStarted();
    const auto cleanUp = qScopeGuard([this] {
        m_view.jobEnded();
        m_photos.clear();
        m_pageLines.clear();
        m_api.reset();
    });
    m_view.addLog(JobTexts::readingFlickrUrl());

    QString address = request.address;
    if (isShortLink(address, m_settings)) {
        address = followShortLink(m_retrieval, m_settings, address, m_pageLines);
        if (address.isEmpty()) {
            if (!stopPressed())
                endWith(JobTexts::cannotOpenFlickrUrl());
            return m_summary;
        }
        m_readAddress = address; // the page the link led to
    }
    m_tagListing = isTagListing(address);
    if (!resolveGalleryAddress(address))
        return m_summary;
    bool whole = false;
    if (m_gallery.kind == GalleryKind::SinglePhoto)
        whole = saveSinglePhoto();
    else if (m_gallery.kind == GalleryKind::MemberAlbums && !m_request.onePage)
        whole = saveAlbums();
    else
        whole = saveGallery();
    if (whole)
        finish();
    return m_summary;
}

bool DownloadJob::resolveGalleryAddress(const QString &address)
{
    if (m_request.onePage) {
        m_galleryAddress = address;
    } else {
        if (m_readAddress.isEmpty() && !m_retrieval.readPage(address, m_pageLines)) {
            // A Stop ends the job quietly, as it does anywhere else.
            return !stopPressed() && endWith(JobTexts::cannotOpenFlickrUrl());
        }
        m_readAddress = address;
        m_galleryAddress = m_tagListing ? cutTagAddress(address) : scanOgUrl(m_pageLines);
        // A page cannot move the walk to another site.
        if (!m_tagListing && !m_galleryAddress.startsWith(m_settings.sitePrefix))
            m_galleryAddress.clear();
    }
    if (m_galleryAddress.isEmpty())
        return endWith(JobTexts::cannotReadFlickrUrl());
    m_galleryAddress = withClosingSlash(m_galleryAddress);
    m_gallery = identifyGallery(m_galleryAddress, m_settings.sitePrefix);
    // A page's own address cannot make a tag listing.
    if (!m_tagListing &&
        (m_gallery.kind == GalleryKind::MemberTag || m_gallery.kind == GalleryKind::SiteTag))
        m_gallery = GalleryIdentity{};
    qCDebug(jobLog).noquote() << "gallery" << m_galleryAddress << ": kind" << int(m_gallery.kind);
    return true;
}

bool DownloadJob::saveGallery()
{
    switch (walkPages()) {
    case Walk::Stopped:
        return false;
    case Walk::FirstPageUnread:
        return endWith(JobTexts::cannotOpen(m_galleryAddress));
    case Walk::NoPhotos:
        return endWith(JobTexts::cannotFindPhotos());
    case Walk::Photos:
        break;
    }
    return savePhotos(m_request.folder);
}

DownloadJob::Walk DownloadJob::walkPages()
{
    if (stopPressed())
        return Walk::Stopped;
    for (int page = 1, pagesLeft = m_pageLimit; pagesLeft > 0; ++page, --pagesLeft) {
        if (stopPressed())
            return Walk::Stopped;
        const QString address = pageAddress(m_galleryAddress, page);
        // The page read to find the gallery is its page 1 when it has that very address.
        const bool readAlready = page == 1 && address == m_readAddress;
        m_readAddress.clear();
        if (!readAlready) {
            m_pageLines.clear();
            if (!m_retrieval.readPage(address, m_pageLines)) {
                if (stopPressed())
                    return Walk::Stopped;
                if (page == 1)
                    return Walk::FirstPageUnread;
                break;
            }
        }
        if (page > 1)
            m_view.addLog(JobTexts::readingPage(page));
        const PageHarvest harvest =
            harvestPage(m_pageLines, m_tagListing, address, m_photos, goOn());
        if (stopPressed())
            return Walk::Stopped;
        const ModelEntryCount own = harvest.counts.value(m_gallery.rule().countEntry.toString());
        qCDebug(jobLog).noquote() << "page" << page << address << ":" << m_pageLines.size()
                                  << "lines;" << harvest.newFromMarkers << "new from markers,"
                                  << harvest.newFromModel << "new of" << harvest.inModel
                                  << "in the model," << harvest.newFromThumbnails << "new of"
                                  << harvest.inThumbnails << "thumbnails; gallery count"
                                  << own.count;
        if (m_galleryPhotoCount < 0)
            m_galleryPhotoCount = own.count;
        if (page == 1 && !m_request.onePage) {
            const ApiListing::End listing = listRest(harvest);
            if (listing == ApiListing::End::Stopped)
                return Walk::Stopped;
            // No later page can add to a whole listing; one that ends short of the gallery's
            // count leaves the rest to the pages.
            if (listing == ApiListing::End::Listed && m_photos.size() >= m_galleryPhotoCount)
                break;
        }
        if (!harvest.addedPhotos)
            break;
    }
    return m_photos.isEmpty() ? Walk::NoPhotos : Walk::Photos;
}

ApiListing::End DownloadJob::listRest(const PageHarvest &firstPage)
{
    const GalleryKindRule &rule = m_gallery.rule();
    const ModelEntryCount own = firstPage.counts.value(rule.countEntry.toString());
    // Only a model that says plainly that it listed the whole gallery spares the API.
    const bool listedWhole = own.listedToEnd.value_or(false) && own.count == m_photos.size();
    if (listedWhole || m_apiTried || rule.method.isEmpty())
        return ApiListing::End::Failed; // the pages are all there is
    ApiListing *api = apiListing(firstPage.memberNsids);
    if (!api)
        return ApiListing::End::Failed;
    m_apiTried = true;
    const ApiListing::End end = api->list(m_gallery, m_galleryAddress, m_photos, AllPagesLimit);
    // The larger of the page's count and the API's: a listing short of either is no whole one.
    m_galleryPhotoCount = qMax(m_galleryPhotoCount, api->total());
    return end;
}

// One listing for the whole job, so its calls keep their pace across galleries; made from the
// page read last, which carries the site's key.
ApiListing *DownloadJob::apiListing(const QHash<QString, QString> &memberNsids)
{
    if (m_api)
        return m_api.get();
    // Looked for only when the API is needed: most galleries' first page lists them whole.
    const QString siteKey = scanSiteKey(m_pageLines);
    if (siteKey.isEmpty())
        return nullptr;
    m_api = std::make_unique<ApiListing>(
        m_retrieval, m_view, m_settings.apiEndpoint, m_settings.sitePrefix,
        ApiListing::FirstPage{siteKey, memberNsids}, [this] {
            QStringList lines;
            return m_retrieval.readPage(m_galleryAddress, lines) ? scanSiteKey(lines) : QString();
        });
    return m_api.get();
}

bool DownloadJob::saveSinglePhoto()
{
    if (m_readAddress.isEmpty() && !m_retrieval.readPage(m_galleryAddress, m_pageLines))
        return !stopPressed() && endWith(JobTexts::cannotOpen(m_galleryAddress));
    PhotoList shown; // the page shows other photos around it: only this one is saved
    const PageHarvest page = harvestPage(m_pageLines, false, m_galleryAddress, shown, goOn());
    if (stopPressed())
        return false;
    const quint64 id = m_gallery.photoId.toULongLong();
    for (qsizetype i = 0; i < shown.size() && m_photos.isEmpty(); ++i) {
        if (const ListedPhoto listed = shown.listing(i); listed.id == id)
            m_photos.offerListed(listed);
    }
    ApiListing *api =
        m_photos.isEmpty() && !m_request.onePage ? apiListing(page.memberNsids) : nullptr;
    if (api) {
        if (const std::optional<ListedPhoto> sizes = api->photoSizes(m_gallery.photoId))
            m_photos.offerListed(*sizes);
        if (stopPressed())
            return false;
    }
    for (qsizetype i = 0; i < shown.size() && m_photos.isEmpty(); ++i) {
        if (photoFileId(shown.entries()[i]) == id)
            m_photos.offer(shown.entries()[i]);
    }
    if (m_photos.isEmpty())
        return endWith(JobTexts::cannotFindPhotos());
    return savePhotos(m_request.folder);
}

bool DownloadJob::savePhotos(const QString &folder)
{
    PhotoSaver saver(m_view, m_retrieval, m_files, m_consent);
    if (!saver.saveAll(m_photos, folder, m_request.transfers, m_summary))
        return false;
    // The site may list fewer photos on its pages than the gallery holds.
    if (!m_request.onePage && m_galleryPhotoCount > m_photos.size())
        m_view.addLog(JobTexts::found(m_photos.size(), m_galleryPhotoCount));
    return true;
}

void DownloadJob::finish()
{
    if (m_summary.saved < m_summary.photos)
        m_view.addLog(JobTexts::saved(m_summary.saved, m_summary.photos, m_summary.kept));
    m_view.addLog(JobTexts::done());
    m_summary.end = JobSummary::End::Done;
}

// Shows a message that ends the job; false, for the phase to return.
bool DownloadJob::endWith(const QString &message)
{
    m_view.showMessage(message, MessageKind::Information);
    m_summary.end = JobSummary::End::Message;
    return false;
}

bool DownloadJob::stopPressed() const
{
    return m_retrieval.stopRequested();
}

std::function<bool()> DownloadJob::goOn() const
{
    return [this] {
        QCoreApplication::processEvents(); // a long page does not freeze the front end
        return !stopPressed();
    };
}

} // namespace Shutterhoard
