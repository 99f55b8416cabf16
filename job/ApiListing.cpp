#include "ApiListing.h"

#include "GoOnAsker.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"

#include <QCoreApplication>
#include <QSet>

namespace Shutterhoard {

namespace {

const QString GalleryLookup = QStringLiteral("flickr.urls.lookupGallery");
const QString AlbumListMethod = QStringLiteral("flickr.photosets.getList");

bool isListingWrapper(QByteArrayView wrapper)
{
    return wrapper == "photos" || wrapper == "photoset";
}

} // namespace

ApiListing::ApiListing(PoliteRetrieval &retrieval, JobView &view, QString endpoint,
                       QString sitePrefix, FirstPage firstPage, std::function<QString()> freshKey)
    : m_retrieval(retrieval)
    , m_view(view)
    , m_endpoint(std::move(endpoint))
    , m_sitePrefix(std::move(sitePrefix))
    , m_firstPage(std::move(firstPage))
    , m_freshKey(std::move(freshKey))
    , m_key(m_firstPage.siteKey)
{}

ApiListing::End ApiListing::list(const GalleryIdentity &gallery, const QString &galleryAddress,
                                 PhotoList &photos, int pageLimit)
{
    m_total = -1;
    const GalleryKindRule &rule = gallery.rule();
    if (rule.method.isEmpty() || !isListingWrapper(rule.wrapper))
        return End::Failed;
    std::optional<Parameters> parameters = subjectOf(gallery);
    if (!parameters)
        return failedOrStopped();
    parameters->append({QStringLiteral("extras"), apiListingExtras()});
    parameters->append({QStringLiteral("per_page"), QString::number(PhotosPerCall)});
    if (rule.maxListed > 0) // a search lists no further: asking past it is refused
        pageLimit = qMin(pageLimit, int((rule.maxListed + PhotosPerCall - 1) / PhotosPerCall));
    // A long answer lets the front end's messages through while it is read and listed.
    const std::function<bool()> goOn = [this] {
        QCoreApplication::processEvents();
        return !stopped();
    };
    const Reader read = [&goOn, wrapper = rule.wrapper](QByteArrayView bytes) {
        return readListingAnswer(bytes, wrapper, goOn);
    };
    qint64 brought = 0;
    QSet<quint64> listed; // what this listing brought: the page's own photos may be among them
    for (int number = 1; number <= pageLimit; ++number) {
        const std::optional<ApiAnswer> answer =
            listingPage(gallery, galleryAddress, *parameters, number, read);
        if (!answer)
            return failedOrStopped();
        m_total = answer->total;
        // The photos the answer brought, not what its page size promised.
        if (!answer->photos.isEmpty())
            m_view.addLog(JobTexts::listingPhotos(brought + 1, brought + answer->photos.size(),
                                                  answer->total));
        brought += answer->photos.size();
        bool added = false;
        GoOnAsker asker(goOn);
        for (const ListedPhoto &photo : answer->photos) {
            if (!asker.goesOn())
                return End::Stopped;
            photos.offerListed(photo);
            if (!listed.contains(photo.id)) {
                listed.insert(photo.id);
                added = true;
            }
        }
        if (stopped())
            return End::Stopped;
        // Asking past the last page may repeat photos: the end is what the answer says.
        if (!added || number >= answer->pages)
            return End::Listed;
    }
    return End::Listed;
}

std::optional<ApiAnswer> ApiListing::listingPage(const GalleryIdentity &gallery,
                                                 const QString &galleryAddress,
                                                 Parameters &parameters, int number,
                                                 const Reader &read)
{
    const QString method = gallery.rule().method.toString();
    for (bool lookedUp = false;;) {
        Parameters asked = parameters;
        asked.append({QStringLiteral("page"), QString::number(number)});
        const std::optional<ApiAnswer> answer = call(method, asked, read);
        if (!answer || answer->stat == ApiAnswer::Stat::Ok)
            return answer;
        // A gallery's id in its address may not be the one the API takes: its lookup gives it.
        if (gallery.kind != GalleryKind::CuratedGallery || answer->code != ApiCode::NotFound ||
            std::exchange(lookedUp, true))
            return std::nullopt;
        const std::optional<QString> id = lookUp(GalleryLookup, galleryAddress, Lookup::Gallery);
        if (!id)
            return std::nullopt;
        for (auto &[name, value] : parameters) {
            if (name == gallery.rule().parameter)
                value = *id;
        }
    }
}

ApiListing::End ApiListing::listAlbums(const GalleryIdentity &member, QList<ListedAlbum> &albums,
                                       int pageLimit)
{
    const std::optional<QString> nsid = memberNsid(member.member);
    if (!nsid)
        return failedOrStopped();
    const Parameters parameters{{QStringLiteral("user_id"), *nsid},
                                {QStringLiteral("per_page"), QString::number(PhotosPerCall)}};
    QSet<QString> listed;
    for (int number = 1; number <= pageLimit; ++number) {
        Parameters asked = parameters;
        asked.append({QStringLiteral("page"), QString::number(number)});
        const std::optional<ApiAnswer> answer = call(AlbumListMethod, asked, &readAlbumListAnswer);
        if (!answer || answer->stat != ApiAnswer::Stat::Ok)
            return failedOrStopped();
        bool added = false;
        for (const ListedAlbum &album : answer->albums) {
            if (listed.contains(album.id))
                continue;
            listed.insert(album.id);
            albums.append(album);
            added = true;
        }
        // A list that repeats itself ends where it brings nothing new.
        if (!added || number >= answer->pages)
            return End::Listed;
    }
    return End::Listed;
}

std::optional<ListedPhoto> ApiListing::photoSizes(const QString &photoId)
{
    const std::optional<ApiAnswer> answer = call(
        ruleOf(GalleryKind::SinglePhoto).method.toString(), {{QStringLiteral("photo_id"), photoId}},
        [&photoId](QByteArrayView bytes) { return readSizesAnswer(bytes, photoId); });
    if (!answer || answer->stat != ApiAnswer::Stat::Ok || answer->photos.isEmpty())
        return std::nullopt;
    return answer->photos.first();
}

ApiListing::End ApiListing::failedOrStopped() const
{
    return stopped() ? End::Stopped : End::Failed;
}

bool ApiListing::stopped() const
{
    return m_retrieval.stopRequested();
}

} // namespace Shutterhoard
