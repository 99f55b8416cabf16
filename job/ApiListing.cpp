/*
 * Walks a gallery's photos or a member's albums through the API page by page, by callbacks: each
 * answer is handed on, then the next page is asked or the end reported. list() settles the subject
 * first; listPage() and takeListingPage() then call each other until the pages or the limit run
 * out or nothing new comes. The state of the walk sits in m_listing, whose parameters listAlbums()
 * uses too, so one walk has to end before another starts. The caller's photo or album list has to
 * live until the end is reported.
 */
#include "ApiListing.h"

#include "JobTexts.h"
#include "JobView.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"

namespace Shutterhoard {

namespace {

const QString GalleryLookup = QStringLiteral("flickr.urls.lookupGallery");
const QString AlbumListMethod = QStringLiteral("flickr.photosets.getList");

bool isListingWrapper(QByteArrayView wrapper)
{
    return wrapper == "photos" || wrapper == "photoset";
}

} // namespace

// m_key is copied from m_firstPage, not from the moved-from argument, so m_firstPage has to stay
// declared before it.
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

void ApiListing::list(const GalleryIdentity &gallery, const QString &galleryAddress,
                      PhotoList &photos, int pageLimit, std::function<void()> listed, Ended ended)
{
    m_total = -1;
    const GalleryKindRule &rule = gallery.rule();
    if (rule.method.isEmpty() || !isListingWrapper(rule.wrapper)) {
        ended(End::Failed);
        return;
    }
    // Rounded up to whole calls: a maxListed of 1200 gives (1200 + 499) / 500 = 3 pages.
    if (rule.maxListed > 0) // a search lists no further: asking past it is refused
        pageLimit = qMin(pageLimit, int((rule.maxListed + PhotosPerCall - 1) / PhotosPerCall));
    // A long answer is read off the window's thread, and given up once the job has stopped.
    Reader read = [goOn = m_retrieval.goesOn(), wrapper = rule.wrapper,
                   details = m_details != nullptr](QByteArrayView bytes) {
        return readListingAnswer(bytes, wrapper, goOn, details);
    };
    // A fresh Listing clears the count, the ids seen and the mark of a lookup. It has to be in
    // place before subjectOf(), whose callback reports and stores through it.
    m_listing =
        Listing{gallery, galleryAddress, &photos,           pageLimit,       {}, std::move(read), 0,
                {},      false,          std::move(listed), std::move(ended)};
    subjectOf(gallery, [this](std::optional<Parameters> parameters) {
        if (!parameters) {
            m_listing.ended(End::Failed);
            return;
        }
        parameters->append({QStringLiteral("extras"), apiListingExtras(m_details != nullptr)});
        parameters->append({QStringLiteral("per_page"), QString::number(PhotosPerCall)});
        m_listing.parameters = std::move(*parameters);
        listPage(1);
    });
}

void ApiListing::listPage(int number)
{
    // A copy, so the page number does not pile up in the parameters that the later pages share.
    Parameters asked = m_listing.parameters;
    asked.append({QStringLiteral("page"), QString::number(number)});
    call(m_listing.gallery.rule().method.toString(), asked, m_listing.read,
         [this, number](std::optional<ApiAnswer> answer) { takeListingPage(number, answer); });
}

void ApiListing::takeListingPage(int number, const std::optional<ApiAnswer> &answer)
{
    Listing &listing = m_listing;
    // std::exchange stands last in the inner condition, so the lookup is marked as used only when
    // kind and code call for it; a second NotFound finds the mark set and ends the walk.
    if (answer && answer->stat != ApiAnswer::Stat::Ok) {
        // A gallery's id in its address may not be the one the API takes: its lookup gives it.
        if (listing.gallery.kind != GalleryKind::CuratedGallery ||
            answer->code != ApiCode::NotFound || std::exchange(listing.lookedUp, true)) {
            listing.ended(End::Failed);
            return;
        }
        lookUp(GalleryLookup, listing.address, Lookup::Gallery,
               [this, number](std::optional<QString> id) {
                   if (!id) {
                       m_listing.ended(End::Failed);
                       return;
                   }
                   // The id is replaced in the shared parameters, so the page asked again and
                   // those after it carry the new one.
                   for (auto &[name, value] : m_listing.parameters) {
                       if (name == m_listing.gallery.rule().parameter)
                           value = *id;
                   }
                   listPage(number);
               });
        return;
    }
    if (!answer) {
        listing.ended(End::Failed);
        return;
    }
    m_total = answer->total;
    // The photos the answer brought, not what its page size promised.
    if (!answer->photos.isEmpty())
        m_view.addLog(JobTexts::listingPhotos(
            listing.brought + 1, listing.brought + answer->photos.size(), answer->total));
    // Repeats count too, as the log follows what came: after 500 photos, a page of 480 is shown as
    // 501 to 980.
    listing.brought += answer->photos.size();
    bool added = false;
    // The details match the photos by index and may be fewer, so the index is checked against them
    // before use.
    for (qsizetype i = 0; i < answer->photos.size(); ++i) {
        const ListedPhoto &photo = answer->photos[i];
        listing.photos->offerListed(photo);
        if (m_details && i < answer->details.size())
            m_details->insert(photo.id, answer->details[i]); // richer than a page's
        if (!listing.listed.contains(photo.id)) {
            listing.listed.insert(photo.id);
            added = true;
        }
    }
    // Called for each page taken, even an empty one, before the walk goes on or ends. With 3 pages
    // and a limit of 2, page 2 is the last.
    listing.onListed();
    // Asking past the last page may repeat photos: the end is what the answer says.
    if (!added || number >= answer->pages || number >= listing.pageLimit)
        listing.ended(End::Listed);
    else
        listPage(number + 1);
}

void ApiListing::listAlbums(const GalleryIdentity &member, QList<ListedAlbum> &albums,
                            int pageLimit, Ended ended)
{
    memberNsid(member.member, [this, &albums, pageLimit,
                               ended = std::move(ended)](std::optional<QString> nsid) {
        if (!nsid) {
            ended(End::Failed);
            return;
        }
        m_listing.parameters = {{QStringLiteral("user_id"), *nsid},
                                {QStringLiteral("per_page"), QString::number(PhotosPerCall)}};
        // One set goes along with the callbacks of all the pages, so an album is known again on a
        // later page.
        listAlbumPage(albums, 1, pageLimit, std::make_shared<QSet<QString>>(), ended);
    });
}

void ApiListing::listAlbumPage(QList<ListedAlbum> &albums, int number, int pageLimit,
                               std::shared_ptr<QSet<QString>> listed, Ended ended)
{
    Parameters asked = m_listing.parameters;
    asked.append({QStringLiteral("page"), QString::number(number)});
    call(AlbumListMethod, asked, &readAlbumListAnswer,
         [=, &albums](std::optional<ApiAnswer> answer) {
             if (!answer || answer->stat != ApiAnswer::Stat::Ok) {
                 ended(End::Failed);
                 return;
             }
             bool added = false;
             for (const ListedAlbum &album : answer->albums) {
                 if (listed->contains(album.id))
                     continue;
                 listed->insert(album.id);
                 albums.append(album);
                 added = true;
             }
             // A list that repeats itself ends where it brings nothing new.
             if (!added || number >= answer->pages || number >= pageLimit)
                 ended(End::Listed);
             else
                 listAlbumPage(albums, number + 1, pageLimit, listed, ended);
         });
}

// The method comes from the table's row for a single photo. The reader is given the id, and an Ok
// answer without photos counts as a failure, so first() has an element to give.
void ApiListing::photoSizes(const QString &photoId, Then<ListedPhoto> done)
{
    call(
        ruleOf(GalleryKind::SinglePhoto).method.toString(), {{QStringLiteral("photo_id"), photoId}},
        [photoId](QByteArrayView bytes) { return readSizesAnswer(bytes, photoId); },
        [done = std::move(done)](std::optional<ApiAnswer> answer) {
            if (!answer || answer->stat != ApiAnswer::Stat::Ok || answer->photos.isEmpty())
                done(std::nullopt);
            else
                done(answer->photos.first());
        });
}

void ApiListing::photoInfo(const QString &photoId, Then<PhotoDetails> done)
{
    // An Ok answer without details gives nothing, as a failed call does.
    call(QStringLiteral("flickr.photos.getInfo"), {{QStringLiteral("photo_id"), photoId}},
         &readInfoAnswer, [done = std::move(done)](std::optional<ApiAnswer> answer) {
             if (!answer || answer->stat != ApiAnswer::Stat::Ok || answer->details.isEmpty())
                 done(std::nullopt);
             else
                 done(answer->details.first());
         });
}

} // namespace Shutterhoard
