/*
 * Turns the API's paged answers into lists of photos and albums, and single answers into one
 * photo's sizes, details or streams. A photo listing runs as a loop of callbacks: listPage() asks
 * for a page, takeListingPage() stores it and asks for the next, and lookUpRefused() may correct
 * the subject's id and repeat the page. The state of that loop lives in a shared Listing that the
 * pending callbacks keep alive. Album listings loop in the same way, with their state passed along
 * as arguments.
 */
#include "ApiListing.h"

#include "FolderLists.h"

#include "JobTexts.h"
#include "JobView.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"
#include "VideoStreams.h"

#include <QDateTime>

namespace Shutterhoard {

// m_key is taken from the member m_firstPage, as the parameter has been moved from by then; this
// relies on m_firstPage being declared before m_key.
ApiListing::ApiListing(PoliteRetrieval &retrieval, JobView &view, QString endpoint,
                       QString sitePrefix, FirstPage firstPage, FreshKey freshKey)
    : m_retrieval(retrieval)
    , m_view(view)
    , m_endpoint(std::move(endpoint))
    , m_sitePrefix(std::move(sitePrefix))
    , m_firstPage(std::move(firstPage))
    , m_freshKey(std::move(freshKey))
    , m_key(m_firstPage.siteKey)
{}

// photos, and details where given, are kept as pointers until the listing ends, so the caller must
// keep them alive until then. ended may run before this returns, as it does for a kind that lists
// no photos.
void ApiListing::list(const GalleryIdentity &gallery, const QString &galleryAddress,
                      PhotoList &photos, DetailsBook *details, std::function<void()> listed,
                      Ended ended)
{
    // Forgets the count of an earlier listing, so that total() does not show it for this one.
    m_total = -1;
    const GalleryKindRule &rule = gallery.rule();
    if (rule.method.isEmpty() || rule.saving != GallerySaving::Listed) {
        ended(End::Failed); // its method lists no photos
        return;
    }
    auto listing = std::make_shared<Listing>();
    listing->gallery = gallery;
    listing->address = galleryAddress;
    listing->photos = &photos;
    listing->details = details;
    // With a maxListed of 4100 the limit is (4100 + 499) / 500 = 9 pages, with 4000 it is 8.
    // callLimit is compared with the page number, MaxCalls with the calls the whole listing has
    // made.
    listing->callLimit = MaxCalls;
    if (rule.maxListed > 0) // a search lists no further: asking past it is refused
        listing->callLimit =
            qMin(MaxCalls, int((rule.maxListed + PhotosPerCall - 1) / PhotosPerCall));
    // A long answer is read off the window's thread, and given up once the job has stopped.
    listing->read = [goOn = m_retrieval.goesOn(), wrapper = rule.wrapper,
                     withDetails = details != nullptr](QByteArrayView bytes) {
        return readListingAnswer(bytes, wrapper, goOn, withDetails);
    };
    listing->onListed = std::move(listed);
    listing->ended = std::move(ended);
    subjectOf(gallery, [this, listing](std::optional<Parameters> parameters) {
        if (!parameters) {
            listing->ended(End::Failed);
            return;
        }
        parameters->append(
            {QStringLiteral("extras"), apiListingExtras(listing->details != nullptr)});
        parameters->append({QStringLiteral("per_page"), QString::number(PhotosPerCall)});
        listing->parameters = std::move(*parameters);
        listPage(listing, 1);
    });
}

void ApiListing::listPage(const SharedListing &listing, int number)
{
    // A copy, so that the page number added below does not pile up in the listing's own
    // parameters.
    Parameters asked =
        listing->windows ? windowParameters(listing, listing->window) : listing->parameters;
    asked.append({QStringLiteral("page"), QString::number(number)});
    // Counts the calls asked for, so a page repeated after a lookup counts twice.
    ++listing->calls;
    call(listing->gallery.rule().method.toString(), asked, listing->read,
         [this, listing, number](std::optional<ApiAnswer> answer) {
             if (!answer)
                 listing->ended(End::Failed);
             else if (answer->stat != ApiAnswer::Stat::Ok)
                 lookUpRefused(listing, number, answer->code);
             else
                 takeListingPage(listing, number, *answer);
         });
}

// The id in a gallery's address may not be the one the API takes: its page's lookup gives it.
void ApiListing::lookUpRefused(const SharedListing &listing, int number, int code)
{
    const GalleryKindRule &rule = listing->gallery.rule();
    // The exchange stands last so that lookedUp is set only when a lookup really follows. A second
    // refusal then ends the listing instead of looping.
    if (!rule.lookUpWhenRefused || code != ApiCode::NotFound ||
        std::exchange(listing->lookedUp, true)) {
        listing->ended(End::Failed);
        return;
    }
    lookUpSubject(rule.subject, listing->address,
                  [this, listing, number](std::optional<QString> id) {
                      if (!id) {
                          listing->ended(End::Failed);
                          return;
                      }
                      // Only the subject's value is replaced; the other parameters stay as
                      // subjectOf() and list() built them.
                      for (auto &[name, value] : listing->parameters) {
                          if (name == listing->gallery.rule().parameter)
                              value = *id;
                      }
                      listPage(listing, number);
                  });
}

// Stores one answer, then chooses between the next page, the next span and the end.
void ApiListing::takeListingPage(const SharedListing &listing, int number, const ApiAnswer &answer)
{
    const qint64 limit = listing->gallery.rule().maxListed;
    // With a limit of 4000, a total of 9000 is split into spans, while exactly 4000 is listed as
    // it is. The photos of this first answer are not stored, as the spans cover them again.
    if (!listing->windows && limit > 0 && answer.total > limit) {
        m_total = answer.total; // what the spans together should bring
        listing->windows.emplace(UploadWindows::SiteStart, QDateTime::currentSecsSinceEpoch(),
                                 answer.total);
        countWindows(listing);
        return;
    }
    // In spans, answer.total counts one span only, so the whole count set above is kept.
    if (!listing->windows)
        m_total = answer.total;
    // The photos the answer brought, not what its page size promised.
    if (!answer.photos.isEmpty())
        m_view.addLog(JobTexts::listingPhotos(listing->brought + 1,
                                              listing->brought + answer.photos.size(), m_total));
    // Raised only after the log line, which counts from it: with 500 brought, an answer of 500 is
    // logged as 501 to 1000.
    listing->brought += answer.photos.size();
    // Judged by listing->listed and not by the photo list, which may already hold photos from the
    // page; a first answer that brought just those would otherwise look like a repeat.
    bool added = false;
    for (qsizetype i = 0; i < answer.photos.size(); ++i) {
        const ListedPhoto &photo = answer.photos[i];
        listing->photos->offerListed(photo);
        // Details are matched to photos by position; a photo past the end of the details gets
        // none.
        if (listing->details && i < answer.details.size())
            listing->details->insert(photo.id, answer.details[i]); // richer than a page's
        if (!listing->listed.contains(photo.id)) {
            listing->listed.insert(photo.id);
            added = true;
        }
    }
    // Runs before the end is decided, so the caller hears of the last photos before ended.
    // MaxCalls ends the whole listing, while a repeated answer, the last page or callLimit ends
    // only the span under way.
    listing->onListed();
    // Asking past the last page may repeat photos: the end is what the answer says.
    if (listing->calls >= MaxCalls)
        listing->ended(End::Listed);
    else if (!added || number >= answer.pages || number >= listing->callLimit)
        listNextWindow(listing);
    else
        listPage(listing, number + 1);
}

// Appends to the caller's list, which is held by reference across the calls and must outlive them.
void ApiListing::listAlbums(const GalleryIdentity &member, QList<ListedAlbum> &albums, Ended ended)
{
    const GalleryKindRule &rule = member.rule();
    // A collection is taken out of the member's whole tree: its id there is not the address's.
    Reader read = [wrapper = rule.wrapper, collection = member.collectionId](QByteArrayView bytes) {
        return readFolderListAnswer(bytes, wrapper, collection);
    };
    subjectOf(member, [this, &albums, method = rule.method.toString(), read = std::move(read),
                       named = !member.collectionId.isEmpty(),
                       ended = std::move(ended)](std::optional<Parameters> asked) {
        if (!asked) {
            ended(End::Failed);
            return;
        }
        asked->append({QStringLiteral("per_page"), QString::number(PhotosPerCall)});
        // One set of ids goes with all pages, so an album that comes again on a later page is not
        // added twice.
        listAlbumPage(albums, {method, *asked, read, named}, 1, std::make_shared<QSet<QString>>(),
                      ended);
    });
}

void ApiListing::listAlbumPage(QList<ListedAlbum> &albums, const Call &list, int number,
                               std::shared_ptr<QSet<QString>> listed, Ended ended)
{
    Parameters asked = list.parameters;
    asked.append({QStringLiteral("page"), QString::number(number)});
    call(list.method, asked, list.read, [=, &albums](std::optional<ApiAnswer> answer) {
        if (!answer || answer->stat != ApiAnswer::Stat::Ok) {
            // NotFound needs both a list that names one collection and the site's own refusal with
            // that code; a failed call stays Failed, since it does not show that the collection is
            // missing.
            const bool notFound = answer && answer->stat == ApiAnswer::Stat::Fail &&
                                  answer->code == ApiCode::NotFound;
            ended(list.named && notFound ? End::NotFound : End::Failed);
            return;
        }
        // Stays false when the page is empty or holds only known albums, which ends the list even
        // if the answer promises more pages.
        bool added = false;
        for (const ListedAlbum &album : answer->albums) {
            if (listed->contains(album.id))
                continue;
            listed->insert(album.id);
            albums.append(album);
            added = true;
        }
        // A list that repeats itself ends where it brings nothing new.
        if (!added || number >= answer->pages || number >= MaxCalls)
            ended(End::Listed);
        else
            listAlbumPage(albums, list, number + 1, listed, ended);
    });
}

// Takes the method and the parameter's name from the single photo's row of the kinds' table.
void ApiListing::photoSizes(const QString &photoId, Then<ListedPhoto> done)
{
    const GalleryKindRule &rule = ruleOf(GalleryKind::SinglePhoto);
    call(
        rule.method.toString(), {{rule.parameter.toString(), photoId}},
        [photoId](QByteArrayView bytes) { return readSizesAnswer(bytes, photoId); },
        [done = std::move(done)](std::optional<ApiAnswer> answer) {
            // An answer without a photo counts as nothing, which also keeps first() from being
            // called on an empty list.
            if (!answer || answer->stat != ApiAnswer::Stat::Ok || answer->photos.isEmpty())
                done(std::nullopt);
            else
                done(answer->photos.first());
        });
}

void ApiListing::photoInfo(const QString &photoId, Then<PhotoDetails> done)
{
    call(QStringLiteral("flickr.photos.getInfo"), {{QStringLiteral("photo_id"), photoId}},
         &readInfoAnswer, [done = std::move(done)](std::optional<ApiAnswer> answer) {
             if (!answer || answer->stat != ApiAnswer::Stat::Ok || answer->details.isEmpty())
                 done(std::nullopt);
             else
                 done(answer->details.first());
         });
}

void ApiListing::videoStreams(const QString &videoId, const QString &secret, const QString &origin,
                              Then<QList<VideoStream>> done)
{
    call(
        QStringLiteral("flickr.video.getStreamInfo"),
        {{QStringLiteral("photo_id"), videoId}, {QStringLiteral("secret"), secret}},
        [origin](QByteArrayView bytes) { return readStreamInfoAnswer(bytes, origin); },
        [done = std::move(done)](std::optional<ApiAnswer> answer) {
            // An empty list of streams is passed on as an answer, unlike in photoSizes() and
            // photoInfo(), where an empty one becomes nothing.
            if (!answer || answer->stat != ApiAnswer::Stat::Ok)
                done(std::nullopt);
            else
                done(answer->streams);
        });
}

} // namespace Shutterhoard
