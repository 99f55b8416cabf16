#include "DownloadJob.h"

#include "GalleryAddress.h"
#include "JobWindow.h"
#include "PhotoFiles.h"
#include "PhotoHarvest.h"
#include "PhotoSaving.h"
#include "RequestCheck.h"
#include "Retrieval.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace Shutterhoard {

DownloadJob::DownloadJob(JobWindow &window, Retrieval &retrieval, const PhotoFiles &files,
                         const Settings &settings)
    : m_window(window)
    , m_retrieval(retrieval)
    , m_files(files)
    , m_settings(settings)
{}

void DownloadJob::run()
{
    if (!checkRequest())
        return;

    m_galleryAddress.clear();
    m_galleryPhotoCount = -1;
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
        if (!m_retrieval.ReadPageLines(address, m_pageLines)) {
            inform(QStringLiteral("Cannot open Flickr URL."));
            return false;
        }
        m_galleryAddress = m_tagMode ? cutTagAddress(address) : scanOgUrl(m_pageLines);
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
        if (!m_retrieval.ReadPageLines(pageAddress, m_pageLines)) {
            if (page == 1) {
                inform(QStringLiteral("Cannot open \"") + m_galleryAddress + QStringLiteral("\"."));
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
    for (qsizetype index = 0; index < m_photos.size(); ++index) {
        if (savePhoto(planPhoto(m_photos.entries()[index], m_photos.listing(index))) ==
            Outcome::EndJob)
            return;
    }
    // The site may list fewer photos on its pages than the gallery holds.
    if (!m_onePage && m_galleryPhotoCount > m_photos.size())
        m_window.AddLog(
            QStringLiteral("Found %1 of %2 photos.").arg(m_photos.size()).arg(m_galleryPhotoCount));
    m_window.AddLog(QStringLiteral("Done"));
}

DownloadJob::Outcome DownloadJob::savePhoto(const PhotoPlan &plan)
{
    const QList<PhotoAttempt> &attempts = plan.attempts;
    bool replaceConsented = false;
    for (qsizetype attempt = 0; attempt < attempts.size(); ++attempt) {
        if (stopPressed())
            return Outcome::EndJob;
        if (attempt == 0)
            m_window.AddLog(downloadingPhotoLine(plan.name));
        const QString &fileName = attempts[attempt].fileName;
        if (!isUsableFileName(fileName))
            continue; // never a target: passed over like a transfer that failed
        const QString target = QDir::fromNativeSeparators(m_window.folderText() + fileName);
        if (m_files.fileExists(target)) {
            if (!m_window.isOverwriteTicked() && !replaceConsented) {
                switch (
                    m_window.showMessage(overwriteQuestion(fileName), MessageKind::Confirmation)) {
                case MessageAnswer::Yes:
                    replaceConsented = true;
                    break;
                case MessageAnswer::No:
                    return Outcome::Continue;
                default:
                    return Outcome::EndJob;
                }
            }
            if (!m_files.canReplace(target)) {
                inform(QStringLiteral("Cannot overwrite file \"") + fileName +
                       QStringLiteral("\"."));
                continue;
            }
        }
        // The old file stays until a complete new copy replaces it in one step.
        if (m_retrieval.DownloadFile(attempts[attempt].address, target))
            return Outcome::Continue;
    }
    return Outcome::Continue;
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
