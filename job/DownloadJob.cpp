#include "DownloadJob.h"

#include "GalleryAddress.h"
#include "GalleryIdentity.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "JobWindow.h"
#include "PartFile.h"
#include "PhotoFiles.h"
#include "RequestCheck.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace Shutterhoard {

DownloadJob::DownloadJob(JobWindow &window, Retrieval &retrieval, const PhotoFiles &files,
                         const Settings &settings, std::chrono::milliseconds waitSecond)
    : m_window(window)
    , m_retrieval(retrieval, window, waitSecond)
    , m_files(files)
    , m_settings(settings)
    , m_consent(window)
{}

JobSummary DownloadJob::run()
{
    m_summary = JobSummary{};
    if (!checkRequest())
        return m_summary;
    m_summary.end = JobSummary::End::Stopped; // until another way out says otherwise

    m_galleryAddress.clear();
    m_galleryPhotoCount = -1;
    m_savedTargets.clear();
    m_consent.reset();
    m_window.clearLog();
    m_pageLines.clear();
    m_photos.clear();
    m_window.SetControlsEnabled(false);
    const auto cleanUp = qScopeGuard([this] {
        m_window.SetControlsEnabled(true);
        m_photos.clear();
        m_pageLines.clear();
    });
    m_window.AddLog(JobTexts::readingFlickrUrl());

    if (resolveGalleryAddress() && walkPages())
        savePhotos();
    return m_summary;
}

bool DownloadJob::checkRequest()
{
    Request request;
    request.address = trimControls(m_window.urlText());
    m_window.setUrlText(request.address);
    request.folder = trimControls(m_window.folderText());
    m_window.setFolderText(request.folder);
    request.onePage = m_window.isOnlyCurrentPageChosen();
    m_pageLimit = AllPagesLimit;

    const QString problem = addressProblem(request.address, m_settings);
    if (!problem.isEmpty()) {
        inform(problem);
        return false;
    }
    if (request.folder.isEmpty()) {
        inform(JobTexts::noFolder());
        return false;
    }
    if (!request.folder.endsWith(QDir::separator())) {
        request.folder += QDir::separator();
        m_window.setFolderText(request.folder);
    }
    if (!QFileInfo(QDir::fromNativeSeparators(request.folder)).isDir()) {
        inform(JobTexts::noSuchFolder());
        return false;
    }
    request.tagMode = request.address.contains(QStringLiteral("/tags/"));
    m_request = request;
    return true;
}

bool DownloadJob::resolveGalleryAddress()
{
    const QString &address = m_request.address;
    if (m_request.onePage) {
        m_galleryAddress = address;
        m_pageLimit = 1;
    } else {
        if (!m_retrieval.readPage(address, m_pageLines)) {
            // A Stop ends the job quietly, as it does anywhere else.
            return !stopPressed() && endWith(JobTexts::cannotOpenFlickrUrl());
        }
        m_galleryAddress = m_request.tagMode ? cutTagAddress(address) : scanOgUrl(m_pageLines);
        // A page cannot move the walk to another site.
        if (!m_request.tagMode && !m_galleryAddress.startsWith(m_settings.sitePrefix))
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
        const QString pageAddress =
            page == 1 ? m_galleryAddress
                      : m_galleryAddress + QStringLiteral("page") + QString::number(page) + u'/';
        if (!m_retrieval.readPage(pageAddress, m_pageLines)) {
            if (page == 1)
                return !stopPressed() && endWith(JobTexts::cannotOpen(m_galleryAddress));
            break;
        }
        if (page > 1)
            m_window.AddLog(JobTexts::readingPage(page));
        const PageHarvest harvest =
            harvestPage(m_pageLines, m_request.tagMode, pageAddress, m_photos, [this] {
                QCoreApplication::processEvents(); // a long page does not freeze the window
                return !stopPressed();
            });
        if (stopPressed())
            return false;
        qCDebug(jobLog).noquote() << "page" << page << pageAddress << ":" << m_pageLines.size()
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
        identifyGallery(m_galleryAddress, m_settings.sitePrefix, m_request.tagMode);
    if (!listsLess || gallery.kind == GalleryIdentity::Kind::None)
        return ApiListing::End::Failed; // the pages are all there is
    // Looked for only when the API is needed: most galleries' first page lists them whole.
    const QString siteKey = scanSiteKey(m_pageLines);
    if (siteKey.isEmpty())
        return ApiListing::End::Failed;
    ApiListing listing(
        m_retrieval, m_window, m_settings.apiEndpoint, m_settings.sitePrefix, [this] {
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
    // Read once: a folder of many photos is not listed again for each of them.
    m_partFiles = PartFile::partFilesIn(QDir::fromNativeSeparators(m_request.folder));
    m_summary.photos = m_photos.size();
    qsizetype &saved = m_summary.saved;
    for (qsizetype index = 0; index < m_photos.size(); ++index) {
        const PhotoPlan plan = planPhoto(m_photos.entries()[index], m_photos.listing(index));
        switch (savePhoto(plan)) {
        case PhotoOutcome::Saved:
            ++saved;
            break;
        case PhotoOutcome::Kept:
            ++m_summary.kept;
            break;
        case PhotoOutcome::Failed:
            ++m_summary.failed;
            m_window.AddLog(JobTexts::cannotDownloadPhoto(plan.name));
            break;
        case PhotoOutcome::EndJob:
            return;
        }
    }
    // The site may list fewer photos on its pages than the gallery holds.
    if (!m_request.onePage && m_galleryPhotoCount > m_photos.size())
        m_window.AddLog(JobTexts::found(m_photos.size(), m_galleryPhotoCount));
    if (saved < m_photos.size())
        m_window.AddLog(JobTexts::saved(saved, m_photos.size(), m_summary.kept));
    m_window.AddLog(JobTexts::done());
    m_summary.end = JobSummary::End::Done;
}

DownloadJob::PhotoOutcome DownloadJob::savePhoto(const PhotoPlan &plan)
{
    const QList<PhotoAttempt> &attempts = plan.attempts;
    bool replaceConsented = false;
    int stallsInARow = 0;
    for (qsizetype attempt = 0; attempt < attempts.size(); ++attempt) {
        if (stopPressed())
            return PhotoOutcome::EndJob;
        if (attempt == 0)
            m_window.AddLog(JobTexts::downloadingPhoto(plan.name));
        const QString &fileName = attempts[attempt].fileName;
        const QString target = QDir::fromNativeSeparators(m_request.folder + fileName);
        // Never a target: a name that is no photo file, or a photo this job saved already.
        if (!isUsableFileName(fileName) || m_savedTargets.contains(target)) {
            qCDebug(jobLog).noquote() << "photo" << plan.name << ": passed over as" << fileName;
            continue;
        }
        if (m_files.isTakenByNonFile(target)) {
            qCDebug(jobLog).noquote() << "photo" << plan.name << ": not a file at" << target;
            return PhotoOutcome::Failed; // a folder of that name would take no size either
        }
        const bool replacing = m_files.fileExists(target);
        if (replacing) {
            if (!replaceConsented) {
                switch (m_consent.decide(fileName)) {
                case OverwriteConsent::Decision::Replace:
                    replaceConsented = true;
                    break;
                case OverwriteConsent::Decision::Keep:
                    return PhotoOutcome::Kept;
                case OverwriteConsent::Decision::EndJob:
                    return PhotoOutcome::EndJob;
                }
            }
            if (!m_files.canReplace(target)) {
                // Nothing changes between attempts: once told, the photo is passed over.
                inform(JobTexts::cannotOverwrite(fileName));
                return PhotoOutcome::Failed;
            }
        }
        removeAbandonedPartFiles(fileName);
        // The old file stays until a complete new copy replaces it in one step.
        const QString &address = attempts[attempt].address;
        const bool saved = m_retrieval.downloadFile(address, target);
        const TransferResult &result = m_retrieval.lastResult();
        qCDebug(jobLog).noquote() << "photo" << plan.name << ": attempt" << attempt + 1 << "of"
                                  << attempts.size() << address << "->" << describe(result);
        if (saved) {
            m_savedTargets.insert(target);
            return PhotoOutcome::Saved;
        }
        if (stopPressed())
            return PhotoOutcome::EndJob; // whichever attempt Stop cut, it is no failure
        // A host that goes silent on one size mostly does on the next: a photo costs a minute.
        const bool stalled =
            result.end == TransferEnd::Stalled || result.end == TransferEnd::TooSlow;
        stallsInARow = stalled ? stallsInARow + 1 : 0;
        if (stallsInARow == MaxStallsInARow) {
            qCDebug(jobLog).noquote() << "photo" << plan.name << ": stalled" << stallsInARow
                                      << "times in a row, passed over";
            return PhotoOutcome::Failed;
        }
        if (result.folderRefused) {
            // Every other photo would fail alike: said once, and the job ends.
            endWith(JobTexts::cannotSavePhotosIn(m_request.folder));
            return PhotoOutcome::EndJob;
        }
        if (result.end == TransferEnd::CommitFailed) {
            if (replacing)
                inform(JobTexts::cannotOverwrite(fileName));
            return PhotoOutcome::Failed; // the next size would not rename either
        }
    }
    return PhotoOutcome::Failed;
}

// A killed run's part files of this photo would otherwise stay in the folder for ever.
void DownloadJob::removeAbandonedPartFiles(const QString &fileName)
{
    const QString key = PartFile::partKey(fileName);
    for (const QString &part : m_partFiles.values(key))
        PartFile::removeIfAbandoned(part);
    m_partFiles.remove(key);
}

void DownloadJob::inform(const QString &message)
{
    m_window.showMessage(message, MessageKind::Information);
}

// Shows a message that ends the job; false, for the phase to return.
bool DownloadJob::endWith(const QString &message)
{
    inform(message);
    m_summary.end = JobSummary::End::Message;
    return false;
}

bool DownloadJob::stopPressed() const
{
    return !m_window.isStopEnabled();
}

} // namespace Shutterhoard
