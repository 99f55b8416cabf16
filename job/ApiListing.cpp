#include "ApiListing.h"

#include "GoOnAsker.h"
#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PhotoList.h"
#include "PoliteRetrieval.h"

#include <QCoreApplication>
#include <QUrl>

namespace Shutterhoard {

namespace {

const QString LookupMethod = QStringLiteral("flickr.urls.lookupUser");

QString listingMethod(GalleryKind kind)
{
    switch (kind) {
    case GalleryKind::Album:
        return QStringLiteral("flickr.photosets.getPhotos");
    case GalleryKind::Favourites:
        return QStringLiteral("flickr.favorites.getList");
    case GalleryKind::Tags:
        return QStringLiteral("flickr.photos.search");
    default:
        return QStringLiteral("flickr.people.getPhotos");
    }
}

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

} // namespace

ApiListing::ApiListing(PoliteRetrieval &retrieval, JobView &view, QString endpoint,
                       QString sitePrefix, std::function<QString()> freshKey)
    : m_retrieval(retrieval)
    , m_view(view)
    , m_endpoint(std::move(endpoint))
    , m_sitePrefix(std::move(sitePrefix))
    , m_freshKey(std::move(freshKey))
{}

ApiListing::End ApiListing::list(const GalleryIdentity &gallery, const FirstPage &page,
                                 PhotoList &photos, int pageLimit)
{
    m_key = page.siteKey;
    m_keyRenewed = false;
    m_total = -1;
    Parameters parameters;
    if (gallery.kind == GalleryKind::Album) {
        parameters.append({QStringLiteral("photoset_id"), gallery.albumId});
    } else {
        const std::optional<QString> nsid = memberNsid(gallery, page);
        if (!nsid)
            return stopped() ? End::Stopped : End::Failed;
        parameters.append({QStringLiteral("user_id"), *nsid});
        if (gallery.kind == GalleryKind::Tags)
            parameters.append({QStringLiteral("tags"), gallery.tag});
    }
    parameters.append({QStringLiteral("extras"), apiListingExtras()});
    parameters.append({QStringLiteral("per_page"), QString::number(PhotosPerCall)});
    const QString method = listingMethod(gallery.kind);
    // A long answer lets the front end's messages through while it is read and listed.
    const std::function<bool()> goOn = [this] {
        QCoreApplication::processEvents();
        return !stopped();
    };
    for (int number = 1; number <= pageLimit; ++number) {
        Parameters asked = parameters;
        asked.append({QStringLiteral("page"), QString::number(number)});
        const std::optional<ApiAnswer> answer = call(method, asked, [&goOn](QByteArrayView bytes) {
            return readListingAnswer(bytes, goOn);
        });
        if (!answer)
            return stopped() ? End::Stopped : End::Failed;
        const qint64 perPage = answer->perPage > 0 ? answer->perPage : PhotosPerCall;
        m_view.addLog(JobTexts::listingPhotos(
            (number - 1) * perPage + 1, qMin(number * perPage, answer->total), answer->total));
        m_total = answer->total;
        bool added = false;
        GoOnAsker asker(goOn);
        for (const ListedPhoto &photo : answer->photos) {
            if (!asker.goesOn())
                return End::Stopped;
            added |= photos.offerListed(photo);
        }
        if (stopped())
            return End::Stopped;
        // Asking past the last page may repeat photos: the end is what the answer says.
        if (!added || number >= answer->pages)
            return End::Listed;
    }
    return End::Listed;
}

std::optional<QString> ApiListing::memberNsid(const GalleryIdentity &gallery, const FirstPage &page)
{
    if (isNsid(gallery.member)) {
        qCDebug(jobLog).noquote() << "member" << gallery.member << ": the address's NSID";
        return gallery.member;
    }
    const QString known = page.memberNsids.value(gallery.member.toCaseFolded());
    if (!known.isEmpty()) {
        qCDebug(jobLog).noquote() << "member" << gallery.member << ": NSID" << known
                                  << "from the page";
        return known;
    }
    const QString memberPage = m_sitePrefix + QStringLiteral("photos/") + gallery.member + u'/';
    const std::optional<ApiAnswer> answer =
        call(LookupMethod, {{QStringLiteral("url"), memberPage}},
             [](QByteArrayView bytes) { return readLookupAnswer(bytes); });
    if (!answer)
        return std::nullopt;
    qCDebug(jobLog).noquote() << "member" << gallery.member << ": NSID" << answer->nsid
                              << "from the site's lookup";
    return answer->nsid;
}

// A call that succeeded, after renewing an expired key once and waiting out a site that is
// briefly unavailable; nothing when it failed or Stop ended it.
std::optional<ApiAnswer> ApiListing::call(const QString &method, const Parameters &parameters,
                                          const Reader &read)
{
    for (int waits = 0;;) {
        const std::optional<ApiAnswer> answer = callOnce(method, parameters, read);
        if (!answer || answer->stat == ApiAnswer::Stat::Ok)
            return answer;
        if (answer->stat == ApiAnswer::Stat::Unreadable)
            return std::nullopt;
        if (answer->code == 100 && !m_keyRenewed) {
            // The key has expired or is unknown: the page carries the current one.
            m_keyRenewed = true;
            m_key = m_freshKey();
            if (m_key.isEmpty() || stopped())
                return std::nullopt;
            continue;
        }
        if ((answer->code != 105 && answer->code != 201) || waits == PoliteRetrieval::MaxWaits)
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
        m_retrieval.readAnswer(m_endpoint + u'?' + encodedQuery(query), bytes, method);
    m_sinceCall.start();
    const TransferResult &result = m_retrieval.lastResult();
    if (!answered) {
        qCDebug(jobLog).noquote() << "API" << method << "page" << pageOf(parameters) << ":"
                                  << describe(result);
        return std::nullopt;
    }
    ApiAnswer answer = read(bytes);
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

bool ApiListing::stopped() const
{
    return m_retrieval.stopRequested();
}

} // namespace Shutterhoard
