#include "DownloadJob.h"

#include "GalleryAddress.h"
#include "JobWindow.h"
#include "PartFile.h"
#include "PhotoFiles.h"
#include "PhotoHarvest.h"
#include "PhotoSaving.h"
#include "RequestCheck.h"
#include "Retrieval.h"
#include "Settings.h"
#include "SlowDown.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

namespace Shutterhoard {

DownloadJob::DownloadJob(JobWindow &window, Retrieval &retrieval, const PhotoFiles &files,
                         const Settings &settings, std::chrono::milliseconds waitSecond)
    : m_window(window)
    , m_retrieval(retrieval)
    , m_files(files)
    , m_settings(settings)
    , m_waitSecond(waitSecond)
{}

void DownloadJob::run()
{
    if (!checkRequest())
        return;

    m_galleryAddress.clear();
    m_galleryPhotoCount = -1;
    m_savedTargets.clear();
    m_tagMode = m_window.urlText().contains(QStringLiteral("/tags/"));
    m_window.clearLog();
    m_pageLines.clear();
    m_photos.clear();
    m_window.SetControlsEnabled(false);
    const auto cleanUp = qScopeGuard([this] {
        m_window.SetControlsEnabled(true);
        m_photos.clear();
        m_pageLines.clear();
    });
    m_window.AddLog(QStringLiteral("Reading Flickr URL"));

    if (resolveGalleryAddress() && walkPages())
        savePhotos();
}

bool DownloadJob::checkRequest()
{
    const QString address = trimControls(m_window.urlText());
    m_window.setUrlText(address);
    QString folder = trimControls(m_window.folderText());
    m_window.setFolderText(folder);
    m_onePage = m_window.isOnlyCurrentPageChosen();
    m_pageLimit = AllPagesLimit;

    const QString problem = addressProblem(address, m_settings);
    if (!problem.isEmpty()) {
        inform(problem);
        return false;
    }
    if (folder.isEmpty()) {
        inform(QStringLiteral("Please input a output folder."));
        return false;
    }
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
        m_window.setFolderText(folder);
    }
    if (!QFileInfo(QDir::fromNativeSeparators(folder)).isDir()) {
        inform(QStringLiteral("Output folder does not exist."));
        return false;
    }
    return true;
}

bool DownloadJob::resolveGalleryAddress()
{
    const QString address = m_window.urlText();
    if (m_onePage) {
        m_galleryAddress = address;
        m_pageLimit = 1;
    } else {
        if (!readPage(address)) {
            if (!stopPressed()) // a Stop ends the job quietly, as it does anywhere else
                inform(QStringLiteral("Cannot open Flickr URL."));
            return false;
        }
        m_galleryAddress = m_tagMode ? cutTagAddress(address) : scanOgUrl(m_pageLines);
        // A page cannot move the walk to another site.
        if (!m_tagMode && !m_galleryAddress.startsWith(m_settings.sitePrefix))
            m_galleryAddress.clear();
    }
    if (m_galleryAddress.isEmpty()) {
        inform(QStringLiteral("Cannot read Flickr url."));
        return false;
    }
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
        if (!readPage(pageAddress)) {
            if (page == 1) {
                if (!stopPressed())
                    inform(QStringLiteral("Cannot open \"") + m_galleryAddress +
                           QStringLiteral("\"."));
                return false;
            }
            break;
        }
        if (page > 1)
            m_window.AddLog(QStringLiteral("Reading Flickr URL (page") + QString::number(page) +
                            u')');
        const PageHarvest harvest = harvestPage(m_pageLines, m_tagMode, pageAddress, m_photos);
        if (m_galleryPhotoCount < 0)
            m_galleryPhotoCount = harvest.galleryPhotoCount;
        if (!harvest.addedPhotos)
            break;
    }
    if (m_photos.isEmpty()) {
        inform(QStringLiteral("Cannot find any photos."));
        return false;
    }
    return true;
}

void DownloadJob::savePhotos()
{
    // Read once: a folder of many photos is not listed again for each of them.
    m_partFiles = PartFile::partFilesIn(QDir::fromNativeSeparators(m_window.folderText()));
    qsizetype saved = 0;
    for (qsizetype index = 0; index < m_photos.size(); ++index) {
        const PhotoPlan plan = planPhoto(m_photos.entries()[index], m_photos.listing(index));
        switch (savePhoto(plan)) {
        case PhotoOutcome::Saved:
            ++saved;
            break;
        case PhotoOutcome::Kept:
            break;
        case PhotoOutcome::Failed:
            m_window.AddLog(QStringLiteral("Cannot download photo \"") + plan.name +
                            QStringLiteral("\"."));
            break;
        case PhotoOutcome::EndJob:
            return;
        }
    }
    // The site may list fewer photos on its pages than the gallery holds.
    if (!m_onePage && m_galleryPhotoCount > m_photos.size())
        m_window.AddLog(
            QStringLiteral("Found %1 of %2 photos.").arg(m_photos.size()).arg(m_galleryPhotoCount));
    if (saved < m_photos.size())
        m_window.AddLog(QStringLiteral("Saved %1 of %2 photos.").arg(saved).arg(m_photos.size()));
    m_window.AddLog(QStringLiteral("Done"));
}

DownloadJob::PhotoOutcome DownloadJob::savePhoto(const PhotoPlan &plan)
{
    const QList<PhotoAttempt> &attempts = plan.attempts;
    bool replaceConsented = false;
    for (qsizetype attempt = 0; attempt < attempts.size(); ++attempt) {
        if (stopPressed())
            return PhotoOutcome::EndJob;
        if (attempt == 0)
            m_window.AddLog(downloadingPhotoLine(plan.name));
        const QString &fileName = attempts[attempt].fileName;
        const QString target = QDir::fromNativeSeparators(m_window.folderText() + fileName);
        // Never a target: a name that is no photo file, or a photo this job saved already.
        if (!isUsableFileName(fileName) || m_savedTargets.contains(target))
            continue;
        if (m_files.isTakenByNonFile(target))
            return PhotoOutcome::Failed; // a folder of that name would take no size either
        const bool replacing = m_files.fileExists(target);
        if (replacing) {
            if (!m_window.isOverwriteTicked() && !replaceConsented) {
                switch (
                    m_window.showMessage(overwriteQuestion(fileName), MessageKind::Confirmation)) {
                case MessageAnswer::Yes:
                    replaceConsented = true;
                    break;
                case MessageAnswer::No:
                    return PhotoOutcome::Kept;
                default:
                    return PhotoOutcome::EndJob;
                }
            }
            if (!m_files.canReplace(target)) {
                // Nothing changes between attempts: once told, the photo is passed over.
                informCannotOverwrite(fileName);
                return PhotoOutcome::Failed;
            }
        }
        removeAbandonedPartFiles(fileName);
        // The old file stays until a complete new copy replaces it in one step.
        const QString &address = attempts[attempt].address;
        if (askPolitely([&] { return m_retrieval.DownloadFile(address, target); })) {
            m_savedTargets.insert(target);
            return PhotoOutcome::Saved;
        }
        if (m_retrieval.lastResult().folderRefused) {
            // Every other photo would fail alike: said once, and the job ends.
            inform(QStringLiteral("Cannot save photos in \"") + m_window.folderText() +
                   QStringLiteral("\"."));
            return PhotoOutcome::EndJob;
        }
        if (m_retrieval.lastResult().end == TransferEnd::CommitFailed) {
            if (replacing)
                informCannotOverwrite(fileName);
            return PhotoOutcome::Failed; // the next size would not rename either
        }
    }
    return PhotoOutcome::Failed;
}

bool DownloadJob::readPage(const QString &address)
{
    return askPolitely([&] { return m_retrieval.ReadPageLines(address, m_pageLines); });
}

bool DownloadJob::askPolitely(const std::function<bool()> &transfer)
{
    for (int waits = 0;; ++waits) {
        if (transfer())
            return true;
        const TransferResult &result = m_retrieval.lastResult();
        if (!asksToSlowDown(result) || waits == MaxSlowDownWaits || stopPressed())
            return false;
        const qint64 seconds = slowDownSeconds(result, waits);
        m_window.AddLog(waitingLine(seconds));
        if (!waitUnlessStopped(seconds * m_waitSecond))
            return false;
    }
}

bool DownloadJob::waitUnlessStopped(std::chrono::milliseconds duration)
{
    // The window keeps answering while the job waits; Stop ends the wait at its next tick.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait early
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [this, &loop] {
        if (stopPressed())
            loop.quit();
    });
    deadline.start(duration);
    ticker.start(StopTickInterval);
    loop.exec();
    // A loop left before its deadline without Stop means the program is quitting.
    return !stopPressed() && !deadline.isActive();
}

// A killed run's part files of this photo would otherwise stay in the folder for ever.
void DownloadJob::removeAbandonedPartFiles(const QString &fileName)
{
    const QString key = PartFile::partKey(fileName);
    for (const QString &part : m_partFiles.values(key))
        PartFile::removeIfAbandoned(part);
    m_partFiles.remove(key);
}

void DownloadJob::informCannotOverwrite(const QString &fileName)
{
    inform(QStringLiteral("Cannot overwrite file \"") + fileName + QStringLiteral("\"."));
}

void DownloadJob::inform(const QString &message)
{
    m_window.showMessage(message, MessageKind::Information);
}

bool DownloadJob::stopPressed() const
{
    return !m_window.isStopEnabled();
}

} // namespace Shutterhoard
