/*
 * Takes one job from its address to its summary, each step handing on to the next by callback.
 * start() follows a short link or goes to findGallery(), both lead to settleGallery(), and that
 * picks the gallery's own address and the way to save it. A gallery's or photo's part reports to
 * galleryEnded(). Messages, a finished save and Stop all end in conclude(), which cancels what
 * still runs and emits finished with the summary.
 */
#include "DownloadJob.h"

#include "GalleryAddress.h"
#include "GallerySave.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "Settings.h"
#include "ShortLinks.h"
#include "SinglePhotoSave.h"

namespace Shutterhoard {

DownloadJob::DownloadJob(DownloadService &service, JobView &view, ProgressView &progress,
                         const PhotoFiles &files, const Settings &settings, JobRequest request,
                         std::chrono::milliseconds waitSecond, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_settings(settings)
    , m_view(view)
    , m_transfers(service, progress)
    , m_fence([this](const QString &why) {
        // An error no step handles ends the job as a message would.
        qCWarning(jobLog).noquote() << "the job ended on an error:" << why;
        // An error may arrive after the job's end; a second message and a second conclude() are
        // kept out.
        if (!m_ended)
            endWithMessage(why);
    })
    , m_retrieval(m_transfers, view, m_fence, waitSecond)
    , m_site(m_retrieval, view, settings, m_request)
    , m_context{m_request, settings,  view,      m_retrieval, m_transfers,
                files,     m_consent, m_summary, m_fence,     m_site}
{
    m_consent.reset(m_request.overwrite);
}

DownloadJob::~DownloadJob()
{
    // The part is a child of the job, deleted by QObject's destructor after this class's members
    // are gone, so it is cancelled while what it refers to still exists.
    if (m_part)
        m_part->cancel();
    m_retrieval.cancel(QStringLiteral("the job ended"));
}

void DownloadJob::start()
{
    // Comes before the fence, so an error inside it reaches jobEnded() after jobStarted().
    m_view.jobStarted();
    m_fence.run([this] {
        m_view.addLog(JobTexts::readingFlickrUrl());
        const GalleryIdentity given =
            identifyGallery(m_request.address, m_settings.sitePrefix, m_settings.photoHostPrefix);
        if (!isShortLink(m_request.address, m_settings) &&
            given.rule().saving != GallerySaving::Followed) {
            findGallery(m_request.address);
            return;
        }
        followShortLink(m_retrieval, m_settings,
                        followedAddress(given, m_request.address, m_settings.sitePrefix),
                        [this](const QString &landed, ReadOutcome page) {
                            if (landed.isEmpty()) {
                                endWithMessage(JobTexts::cannotOpenFlickrUrl());
                                return;
                            }
                            // The short link's host gets no cookies: the page it
                            // led to is read again with them.
                            if (m_site.awaitsSignIn() && !page.signedIn) {
                                findGallery(landed);
                                return;
                            }
                            // settleSignIn() sees the page whole, before its lines are moved out.
                            m_site.settleSignIn(page);
                            settleGallery(landed, std::move(page.lines));
                        });
    });
}

void DownloadJob::stop()
{
    // Stop gives no message and sets no end in the summary; a job already ended is left alone.
    if (!m_ended)
        conclude();
}

void DownloadJob::findGallery(const QString &address)
{
    // A one-page request takes its address as given, so no page is read to find the gallery.
    if (m_request.onePage) {
        settleGallery(address, std::nullopt);
        return;
    }
    m_retrieval.readPage(address, [this, address](ReadOutcome page) {
        if (!page.ok) {
            endWithMessage(JobTexts::cannotOpenFlickrUrl());
            return;
        }
        m_site.settleSignIn(page);
        settleGallery(address, std::move(page.lines));
    });
}

void DownloadJob::settleGallery(const QString &address, std::optional<QStringList> page)
{
    m_tagListing = isTagListing(address);
    m_pageAddress = address;
    m_page = std::move(page);
    // An address that names its gallery by its query, date or member is the gallery's own.
    if (m_request.onePage ||
        identifyGallery(withClosingSlash(address), m_settings.sitePrefix).rule().addressGiven) {
        m_galleryAddress = address;
    } else {
        // The page is dereferenced only here, where the request is not for one page; findGallery()
        // and the short link both bring a page then.
        m_galleryAddress = m_tagListing ? cutTagAddress(address) : scanOgUrl(*m_page);
        // A page cannot move the walk to another site.
        if (!m_tagListing && !m_galleryAddress.startsWith(m_settings.sitePrefix))
            m_galleryAddress.clear();
    }
    if (m_galleryAddress.isEmpty()) {
        endWithMessage(JobTexts::cannotReadFlickrUrl());
        return;
    }
    // The settled address is identified anew: it may name another kind than the one the user gave.
    m_galleryAddress = withClosingSlash(m_galleryAddress);
    m_gallery = identifyGallery(m_galleryAddress, m_settings.sitePrefix);
    // A page's own address cannot make a tag listing.
    if (!m_tagListing && m_gallery.rule().withTags)
        m_gallery = GalleryIdentity{};
    qCDebug(jobLog).noquote() << "gallery" << m_galleryAddress << ": kind" << int(m_gallery.kind);
    switch (m_gallery.rule().saving) {
    case GallerySaving::OnePhoto:
        saveSinglePhoto();
        break;
    case GallerySaving::AlbumByAlbum:
        if (!m_request.onePage) {
            saveAlbums();
            break;
        }
        [[fallthrough]]; // one page is saved as it shows
    // Redirects that led to no other gallery: what its pages show.
    case GallerySaving::Followed:
    case GallerySaving::Listed:
        saveGallery();
        break;
    }
}

void DownloadJob::saveGallery()
{
    auto *gallery = new GallerySave(
        m_context, m_gallery, m_galleryAddress, m_request.folder, m_tagListing,
        [this](JobPart::End end) { galleryEnded(end); }, this);
    replacePart(gallery);
    // The page read to find the gallery is its page 1 when it has that very address.
    const bool firstPageRead = m_page && pageAddress(m_galleryAddress, 1) == m_pageAddress;
    // Any other address, such as that of a page deeper in the gallery, passes no page.
    gallery->walkFromFirstPage(firstPageRead ? m_page : std::nullopt);
}

void DownloadJob::saveSinglePhoto()
{
    auto *photo = new SinglePhotoSave(
        m_context, m_gallery, m_galleryAddress, [this](JobPart::End end) { galleryEnded(end); },
        this);
    replacePart(photo);
    photo->start(m_page);
}

void DownloadJob::galleryEnded(JobPart::End end)
{
    switch (end) {
    case JobPart::End::Saved:
        endDone();
        break;
    case JobPart::End::FirstPageUnread:
        endWithMessage(JobTexts::cannotOpen(m_galleryAddress));
        break;
    case JobPart::End::NoPhotos:
        // An address of no kind may be any page of the site: the kinds it might have been.
        endWithMessage(
            m_gallery.kind == GalleryKind::Other
                ? JobTexts::noKnownKind(m_settings.examplePrefix, m_settings.photoHostPrefix)
                : JobTexts::cannotFindPhotos());
        break;
    case JobPart::End::Stopped:
        conclude();
        break;
    }
}

void DownloadJob::replacePart(JobPart *part)
{
    // Deletion waits for the event loop, so a part replaced from its own callback can return
    // first.
    if (m_part)
        m_part->deleteLater();
    m_part = part;
}

void DownloadJob::endWithMessage(const QString &message)
{
    m_view.showMessage(message);
    // conclude() copies the summary, so the end and the message have to be set before it.
    m_summary.end = JobSummary::End::Message;
    m_summary.message = message;
    conclude();
}

void DownloadJob::endDone()
{
    // The count is logged only when photos are missing: 8 saved of 10 brings the line, 10 of 10
    // just the closing one.
    if (m_summary.saved < m_summary.photos)
        m_view.addLog(JobTexts::saved(m_summary.saved, m_summary.photos, m_summary.kept));
    m_view.addLog(JobTexts::done());
    m_summary.end = JobSummary::End::Done;
    conclude();
}

void DownloadJob::conclude()
{
    // Set first, so an error that the cancelling below sets off finds the job ended and shows no
    // message. The sign-out waits until part and retrieval are cancelled.
    m_ended = true;
    if (m_part)
        m_part->cancel();
    m_retrieval.cancel(QStringLiteral("the job ended"));
    m_retrieval.signOut(); // the sign-in is held for the job only
    m_view.jobEnded();
    // Queued, so a receiver may delete the job without pulling it from under the functions still
    // on the stack. The summary is copied now, and if the job goes first, the call is dropped with
    // it.
    QMetaObject::invokeMethod(
        this, [this, summary = m_summary] { Q_EMIT finished(summary); }, Qt::QueuedConnection);
}

} // namespace Shutterhoard
