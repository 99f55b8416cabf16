// The calls of the site's API: their subjects and lookups, the pace between them, the renewal of
// an expired key and the waits for a site that is briefly unavailable.
#include "ApiListing.h"

#include "JobLog.h"
#include "PoliteRetrieval.h"
#include "WebLog.h"

#include <QUrl>

namespace Shutterhoard {

namespace {

// Every value percent-encoded whole, so no tag or address can add a parameter of its own.
QString encodedQuery(const QList<std::pair<QString, QString>> &parameters)
{
    QByteArray query;
    for (const auto &[name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        // A tag of "red&blue" goes out as tags=red%26blue: its own '&' is encoded and cannot split
        // the query.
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

// Turns the gallery into the parameters that name what to list, the rule of its kind choosing the
// source of the id. Nothing means the subject was not found, while an empty list is a valid answer
// for a kind with neither subject nor tags. A member or group may cost a call of its own.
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
    // A kind without a subject also leaves it unset, so the rule has to be asked before an unset
    // subject counts as a failure.
    if (rule.subject != ListingSubject::None && !subject)
        return std::nullopt;
    Parameters parameters;
    if (subject)
        parameters.append({rule.parameter.toString(), *subject});
    if (rule.withTags)
        parameters.append({QStringLiteral("tags"), gallery.tag});
    return parameters;
}

// Tries the sources by their cost: the address, the aliases the first page gave, and a call only
// when both are of no use.
std::optional<QString> ApiListing::memberNsid(const QString &member)
{
    // An address may hold the NSID encoded: "12345%40N00" decodes to "12345@N00". The decoded form
    // is returned, since encodedQuery() encodes it again and "%40" would otherwise go out as
    // "%2540".
    if (const QString decoded = QUrl::fromPercentEncoding(member.toUtf8()); isNsid(decoded)) {
        qCDebug(jobLog).noquote() << "member" << member << ": the address's NSID";
        return decoded;
    }
    // The aliases are keyed case folded, so the name is folded the same way; an alias not in the
    // hash gives an empty string.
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
    // Each turn makes one call. Only a renewed key or a wait leads to another turn, and a renewal
    // leaves the count of waits alone.
    for (int waits = 0;;) {
        const std::optional<ApiAnswer> answer = callOnce(method, parameters, read);
        if (!answer || answer->stat == ApiAnswer::Stat::Ok)
            return answer;
        if (answer->stat == ApiAnswer::Stat::Unreadable)
            return std::nullopt;
        // The flag belongs to the object, not to this call, so the key is renewed once for the
        // whole ApiListing. A later InvalidKey falls through to the return below as the site's own
        // failure.
        if (answer->code == ApiCode::InvalidKey && !m_keyRenewed) {
            // The key has expired or is unknown: the page carries the current one.
            m_keyRenewed = true;
            // The next turn builds its query from m_key, so nothing else has to be passed on.
            // Reading the page takes time, in which Stop may have come.
            m_key = m_freshKey();
            if (m_key.isEmpty() || stopped())
                return std::nullopt;
            continue;
        }
        if (answer->code != ApiCode::Unavailable && answer->code != ApiCode::Busy)
            return answer; // the site's own word: the caller decides
        // Checked before waiting: the busy answer after the last allowed wait ends the call.
        // slowDown() gets the number of waits already made, 0 for the first.
        if (waits == PoliteRetrieval::MaxWaits)
            return std::nullopt;
        // Its host is paused as after a 429: the next call waits for it.
        m_retrieval.slowDown(m_endpoint, std::nullopt, waits++,
                             method + QStringLiteral(" (code ") + QString::number(answer->code) +
                                 u')');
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
    // Started when the answer is in, failed or not, so a slow call does not use up the gap before
    // the next.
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
    // The first call finds the timer invalid and goes at once. With a gap of 1000 ms and 300 ms
    // passed, the wait is 700 ms.
    if (m_sinceCall.isValid() && !m_sinceCall.hasExpired(gap.count()) &&
        !m_retrieval.waitUnlessStopped(gap - std::chrono::milliseconds(m_sinceCall.elapsed())))
        return false;
    return !stopped();
}

} // namespace Shutterhoard
