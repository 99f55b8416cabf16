#include "ApiListing.h"

#include "GoOnAsker.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"
#include "WebLog.h"

#include <QCoreApplication>
#include <QSet>
#include <QUrl>

namespace Shutterhoard {

namespace {

const QString GalleryLookup = QStringLiteral("flickr.urls.lookupGallery");
const QString AlbumListMethod = QStringLiteral("flickr.photosets.getList");

// Every value percent-encoded whole, so no tag or address can add a parameter of its own.
QString encodedQuery(const QList<std::pair<QString, QString>> &parameters)
{
    QByteArray query;
    for (const auto &[name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(query);
}

QString pageOf(const QList<std::pair<QString, QString>> &parameters)
{
    for (const auto &[name, value] : parameters) {
        if (name == u"page")
            return value;
    }
    return QStringLiteral("-");
}

const char *statName(ApiAnswer::Stat stat)
{
    switch (stat) {
    case ApiAnswer::Stat::Ok:
        return "ok";
    case ApiAnswer::Stat::Fail:
        return "fail";
    default:
        return "unreadable";
    }
}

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

std::optional<ApiListing::Parameters> ApiListing::subjectOf(const GalleryIdentity &gallery)
{
    const GalleryKindRule &rule = gallery.rule();
    std::optional<QString> subject;
    switch (rule.subject) {
    case ListingSubject::None:
        break;
    case ListingSubject::Album:
        subject = gallery.albumId;
        break;
    case ListingSubject::Member:
        subject = memberNsid(gallery.member);
        break;
    case ListingSubject::Gallery:
        subject = gallery.galleryId;
        break;
    case ListingSubject::Group:
        subject = isNsid(gallery.group)
                      ? std::optional<QString>(gallery.group)
                      : lookUp(QStringLiteral("flickr.urls.lookupGroup"),
                               m_sitePrefix + QStringLiteral("groups/") + gallery.group + u'/',
                               Lookup::Group);
        break;
    case ListingSubject::Photo:
        subject = gallery.photoId;
        break;
    }
    if (rule.subject != ListingSubject::None && !subject)
        return std::nullopt;
    Parameters parameters;
    if (subject)
        parameters.append({rule.parameter.toString(), *subject});
    if (rule.withTags)
        parameters.append({QStringLiteral("tags"), gallery.tag});
    return parameters;
}

std::optional<QString> ApiListing::memberNsid(const QString &member)
{
    if (const QString decoded = QUrl::fromPercentEncoding(member.toUtf8()); isNsid(decoded)) {
        qCDebug(jobLog).noquote() << "member" << member << ": the address's NSID";
        return decoded;
    }
    const QString known = m_firstPage.memberNsids.value(member.toCaseFolded());
    if (!known.isEmpty()) {
        qCDebug(jobLog).noquote() << "member" << member << ": NSID" << known << "from the page";
        return known;
    }
    return lookUp(QStringLiteral("flickr.urls.lookupUser"),
                  m_sitePrefix + QStringLiteral("photos/") + member + u'/', Lookup::Member);
}

std::optional<QString> ApiListing::lookUp(const QString &method, const QString &url, Lookup lookup)
{
    const std::optional<ApiAnswer> answer =
        call(method, {{QStringLiteral("url"), url}},
             [lookup](QByteArrayView bytes) { return readLookupAnswer(bytes, lookup); });
    if (!answer || answer->stat != ApiAnswer::Stat::Ok)
        return std::nullopt;
    qCDebug(jobLog).noquote() << method << url << ":" << answer->id;
    return answer->id;
}

std::optional<ApiAnswer> ApiListing::call(const QString &method, const Parameters &parameters,
                                          const Reader &read)
{
    for (int waits = 0;;) {
        const std::optional<ApiAnswer> answer = callOnce(method, parameters, read);
        if (!answer || answer->stat == ApiAnswer::Stat::Ok)
            return answer;
        if (answer->stat == ApiAnswer::Stat::Unreadable)
            return std::nullopt;
        if (answer->code == ApiCode::InvalidKey && !m_keyRenewed) {
            // The key has expired or is unknown: the page carries the current one.
            m_keyRenewed = true;
            m_key = m_freshKey();
            if (m_key.isEmpty() || stopped())
                return std::nullopt;
            continue;
        }
        if (answer->code != ApiCode::Unavailable && answer->code != ApiCode::Busy)
            return answer; // the site's own word: the caller decides
        if (waits == PoliteRetrieval::MaxWaits)
            return std::nullopt;
        if (!m_retrieval.waitOut(PoliteRetrieval::waitSeconds(TransferResult{}, waits++),
                                 method + QStringLiteral(" (code ") +
                                     QString::number(answer->code) + u')'))
            return std::nullopt;
    }
}

std::optional<ApiAnswer> ApiListing::callOnce(const QString &method, const Parameters &parameters,
                                              const Reader &read)
{
    if (!keepPace())
        return std::nullopt;
    Parameters query{{QStringLiteral("method"), method}, {QStringLiteral("api_key"), m_key}};
    query += parameters;
    query += {{QStringLiteral("format"), QStringLiteral("json")},
              {QStringLiteral("nojsoncallback"), QStringLiteral("1")}};
    QByteArray bytes;
    const bool answered =
        m_retrieval.readAnswer(m_endpoint + u'?' + encodedQuery(query), m_key, bytes, method);
    m_sinceCall.start();
    const TransferResult &result = m_retrieval.lastResult();
    if (!answered) {
        qCDebug(jobLog).noquote() << "API" << method << "page" << pageOf(parameters) << ":"
                                  << describe(result);
        return std::nullopt;
    }
    ApiAnswer answer = read(bytes);
    // The site's message may repeat the key it refused.
    answer.reason = withoutSecret(answer.reason, m_key);
    qCDebug(jobLog).noquote() << "API" << method << "page" << pageOf(parameters) << ": HTTP"
                              << result.status << ", stat" << statName(answer.stat) << "code"
                              << answer.code << answer.reason << "," << answer.photos.size()
                              << "photos";
    return answer;
}

// At least a second from the end of one call to the start of the next.
bool ApiListing::keepPace()
{
    const std::chrono::milliseconds gap = m_retrieval.second();
    if (m_sinceCall.isValid() && !m_sinceCall.hasExpired(gap.count()) &&
        !m_retrieval.waitUnlessStopped(gap - std::chrono::milliseconds(m_sinceCall.elapsed())))
        return false;
    return !stopped();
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
