#include "DownloadJob.h"

#include "GalleryAddress.h"
#include "GalleryIdentity.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PhotoFiles.h"
#include "PhotoSaver.h"
#include "Settings.h"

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

JobSummary DownloadJob::run(const JobRequest &request)
{
    m_summary = JobSummary{}; // Stopped, until another way out says otherwise
    m_request = request;
    m_kind = galleryKind(request.address, m_settings.sitePrefix);
    m_pageLimit = request.onePage ? 1 : AllPagesLimit;
    m_galleryAddress.clear();
    m_galleryPhotoCount = -1;
    m_consent.reset(request.overwrite);
    m_pageLines.clear();
    m_photos.clear();
    m_retrieval.startJob();
    m_view.jobStarted();
    const auto cleanUp = qScopeGuard([this] {
        m_view.jobEnded();
        m_photos.clear();
        m_pageLines.clear();
    });
    m_view.addLog(JobTexts::readingFlickrUrl());

    if (resolveGalleryAddress() && walkPages())
        savePhotos();
    return m_summary;
}

bool DownloadJob::resolveGalleryAddress()
{
    const QString &address = m_request.address;
    const bool tags = m_kind == GalleryKind::Tags;
    if (m_request.onePage) {
        m_galleryAddress = address;
    } else {
        if (!m_retrieval.readPage(address, m_pageLines)) {
            // A Stop ends the job quietly, as it does anywhere else.
            return !stopPressed() && endWith(JobTexts::cannotOpenFlickrUrl());
        }
        m_galleryAddress = tags ? cutTagAddress(address) : scanOgUrl(m_pageLines);
        // A page cannot move the walk to another site.
        if (!tags && !m_galleryAddress.startsWith(m_settings.sitePrefix))
            m_galleryAddress.clear();
    }
    if (m_galleryAddress.isEmpty())
        return endWith(JobTexts::cannotReadFlickrUrl());
    m_galleryAddress = withClosingSlash(m_galleryAddress);
    return true;
}

bool DownloadJob::walkPages()
{
    if (stopPressed())
        return false;
    m_photos.clear();
    for (int page = 1, pagesLeft = m_pageLimit; pagesLeft > 0; ++page, --pagesLeft) {
        m_pageLines.clear();
        if (stopPressed())
            return false;
        const QString address = pageAddress(m_galleryAddress, page);
        if (!m_retrieval.readPage(address, m_pageLines)) {
            if (page == 1)
                return !stopPressed() && endWith(JobTexts::cannotOpen(m_galleryAddress));
            break;
        }
        if (page > 1)
            m_view.addLog(JobTexts::readingPage(page));
        const PageHarvest harvest = harvestPage(m_pageLines, m_kind, address, m_photos, [this] {
            QCoreApplication::processEvents(); // a long page does not freeze the front end
            return !stopPressed();
        });
        if (stopPressed())
            return false;
        qCDebug(jobLog).noquote() << "page" << page << address << ":" << m_pageLines.size()
                                  << "lines;" << harvest.newFromMarkers << "new from markers,"
                                  << harvest.newFromModel << "new of" << harvest.inModel
                                  << "in the model," << harvest.newFromThumbnails << "new of"
                                  << harvest.inThumbnails << "thumbnails; gallery count"
                                  << harvest.galleryPhotoCount;
        if (m_galleryPhotoCount < 0)
            m_galleryPhotoCount = harvest.galleryPhotoCount;
        if (page == 1 && !m_request.onePage) {
            const ApiListing::End listing = listRest(harvest);
            if (listing == ApiListing::End::Stopped)
                return false;
            if (listing == ApiListing::End::Listed)
                break; // the whole gallery is listed: no later page can add to it
        }
        if (!harvest.addedPhotos)
            break;
    }
    if (m_photos.isEmpty())
        return endWith(JobTexts::cannotFindPhotos());
    return true;
}

ApiListing::End DownloadJob::listRest(const PageHarvest &firstPage)
{
    const bool listsLess = (firstPage.listedToEnd && !*firstPage.listedToEnd) ||
                           firstPage.galleryPhotoCount > m_photos.size();
    const GalleryIdentity gallery =
        identifyGallery(m_galleryAddress, m_settings.sitePrefix, m_kind);
    if (!listsLess || gallery.kind == GalleryKind::Other)
        return ApiListing::End::Failed; // the pages are all there is
    // Looked for only when the API is needed: most galleries' first page lists them whole.
    const QString siteKey = scanSiteKey(m_pageLines);
    if (siteKey.isEmpty())
        return ApiListing::End::Failed;
    ApiListing listing(m_retrieval, m_view, m_settings.apiEndpoint, m_settings.sitePrefix, [this] {
        QStringList lines;
        return m_retrieval.readPage(m_galleryAddress, lines) ? scanSiteKey(lines) : QString();
    });
    const ApiListing::End end =
        listing.list(gallery, {siteKey, firstPage.memberNsids}, m_photos, AllPagesLimit);
    if (listing.total() >= 0)
        m_galleryPhotoCount = listing.total();
    return end;
}

void DownloadJob::savePhotos()
{
    PhotoSaver saver(m_view, m_retrieval, m_files, m_consent);
    if (!saver.saveAll(m_photos, m_request.folder, m_request.transfers, m_summary))
        return;
    // The site may list fewer photos on its pages than the gallery holds.
    if (!m_request.onePage && m_galleryPhotoCount > m_photos.size())
        m_view.addLog(JobTexts::found(m_photos.size(), m_galleryPhotoCount));
    if (m_summary.saved < m_photos.size())
        m_view.addLog(JobTexts::saved(m_summary.saved, m_photos.size(), m_summary.kept));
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

} // namespace Shutterhoard
