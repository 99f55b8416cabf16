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
        // The value "a&b=c" becomes "a%26b%3Dc"; only the separators written here stay bare.
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    // Percent-encoding leaves ASCII only, so Latin-1 loses nothing.
    return QString::fromLatin1(query);
}

// For the log lines only: a call without a page, such as a lookup, shows "-".
QString pageOf(const QList<std::pair<QString, QString>> &parameters)
{
    for (const auto &[name, value] : parameters) {
        if (name == u"page")
            return value;
    }
    return QStringLiteral("-");
}

// The lookup that finds a subject's id by its page.
std::pair<QString, Lookup> lookupOf(ListingSubject subject)
{
    switch (subject) {
    case ListingSubject::Group:
        return {QStringLiteral("flickr.urls.lookupGroup"), Lookup::Group};
    case ListingSubject::Gallery:
        return {QStringLiteral("flickr.urls.lookupGallery"), Lookup::Gallery};
    // Every other subject is looked up as a member's page, so a new subject with pages of its own
    // needs a case here.
    default:
        return {QStringLiteral("flickr.urls.lookupUser"), Lookup::Member};
    }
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

// Resolves the rule's two subjects one after the other, since each may need a call of its own,
// then joins their ids, the tag and the gallery's own parameters into one list.
void ApiListing::subjectOf(const GalleryIdentity &gallery, Then<Parameters> done)
{
    // The parameters, once the subjects are known; nothing when one is needed and unknown.
    subjectId(gallery.rule().subject, gallery, [this, gallery, done](std::optional<QString> first) {
        const GalleryKindRule &rule = gallery.rule();
        // subjectId() also gives nothing for None, so nothing is a failure only where the rule
        // names a subject.
        if (rule.subject != ListingSubject::None && !first) {
            done(std::nullopt);
            return;
        }
        subjectId(rule.secondSubject, gallery,
                  [&rule, gallery, first, done](std::optional<QString> second) {
                      if (rule.secondSubject != ListingSubject::None && !second) {
                          done(std::nullopt);
                          return;
                      }
                      Parameters parameters;
                      if (first)
                          parameters.append({rule.parameter.toString(), *first});
                      // An empty second id is left out instead of being sent as an empty value.
                      if (second && !second->isEmpty())
                          parameters.append({rule.secondParameter.toString(), *second});
                      if (rule.withTags)
                          parameters.append({QStringLiteral("tags"), gallery.tag});
                      done(parameters + gallery.parameters);
                  });
    });
}

// Ids the address already holds are given at once, so done may run before this returns; a member
// or a group may first need a lookup through the API.
void ApiListing::subjectId(ListingSubject subject, const GalleryIdentity &gallery,
                           Then<QString> done)
{
    switch (subject) {
    case ListingSubject::None:
        done(std::nullopt);
        break;
    case ListingSubject::Album:
        done(gallery.albumId);
        break;
    case ListingSubject::Member:
        memberNsid(gallery.member, std::move(done));
        break;
    case ListingSubject::Gallery:
        done(gallery.galleryId);
        break;
    case ListingSubject::Group:
        // A group's address holds either its NSID, used as it is, or a name, which has to be
        // looked up by the group's page.
        if (isNsid(gallery.group))
            done(gallery.group);
        else
            lookUpSubject(subject, m_sitePrefix + QStringLiteral("groups/") + gallery.group + u'/',
                          std::move(done));
        break;
    case ListingSubject::Photo:
        done(gallery.photoId);
        break;
    }
}

// Tries the cheapest source first: the address itself, then the first page's aliases, and a call
// to the API only when both fail.
void ApiListing::memberNsid(const QString &member, Then<QString> done)
{
    // The "@" of an NSID may stand as "%40" in an address, so it is decoded before the test.
    if (const QString decoded = QUrl::fromPercentEncoding(member.toUtf8()); isNsid(decoded)) {
        qCDebug(jobLog).noquote() << "member" << member << ": the address's NSID";
        done(decoded);
        return;
    }
    // The aliases are keyed case folded, so the member is folded too: "SomeName" finds "somename".
    const QString known = m_firstPage.memberNsids.value(member.toCaseFolded());
    if (!known.isEmpty()) {
        qCDebug(jobLog).noquote() << "member" << member << ": NSID" << known << "from the page";
        done(known);
        return;
    }
    lookUpSubject(ListingSubject::Member, m_sitePrefix + QStringLiteral("photos/") + member + u'/',
                  std::move(done));
}

void ApiListing::lookUpSubject(ListingSubject subject, const QString &url, Then<QString> done)
{
    // Named apart: a structured binding cannot be captured in C++17.
    const std::pair<QString, Lookup> found = lookupOf(subject);
    const QString method = found.first;
    const Lookup lookup = found.second;
    call(
        method, {{QStringLiteral("url"), url}},
        [lookup](QByteArrayView bytes) { return readLookupAnswer(bytes, lookup); },
        [method, url, done = std::move(done)](std::optional<ApiAnswer> answer) {
            // A refusal and a failed call both become nothing here, so the caller cannot tell them
            // apart.
            if (!answer || answer->stat != ApiAnswer::Stat::Ok) {
                done(std::nullopt);
                return;
            }
            qCDebug(jobLog).noquote() << method << url << ":" << answer->id;
            done(answer->id);
        });
}

// Repeats callOnce() until there is an answer to hand on. The callbacks hold copies of the
// arguments, because a repeat runs long after this has returned.
void ApiListing::call(const QString &method, const Parameters &parameters, const Reader &read,
                      Then<ApiAnswer> done, int waits)
{
    callOnce(method, parameters, read, [=](std::optional<ApiAnswer> answer) {
        if (!answer || answer->stat == ApiAnswer::Stat::Ok) {
            done(std::move(answer));
            return;
        }
        // Turned into nothing, so that callers meet only Ok and Fail.
        if (answer->stat == ApiAnswer::Stat::Unreadable) {
            done(std::nullopt);
            return;
        }
        // m_keyRenewed belongs to the object, not to the call: one renewal serves its whole life.
        // A later InvalidKey passes on to the caller as the site's refusal.
        if (answer->code == ApiCode::InvalidKey && !m_keyRenewed) {
            // The key has expired or is unknown: the page carries the current one.
            m_keyRenewed = true;
            // Without a new key the call ends with nothing. With one it is repeated with the same
            // waits, as a renewal is not a wait.
            m_freshKey([=](const QString &key) {
                m_key = key;
                if (m_key.isEmpty())
                    done(std::nullopt);
                else
                    call(method, parameters, read, done, waits);
            });
            return;
        }
        if (answer->code != ApiCode::Unavailable && answer->code != ApiCode::Busy) {
            done(std::move(answer)); // the site's own word: the caller decides
            return;
        }
        // waits starts at 0, so a call that stays unavailable is made MaxWaits + 1 times before it
        // is given up, not counting a repeat after a renewed key.
        if (waits == PoliteRetrieval::MaxWaits) {
            done(std::nullopt);
            return;
        }
        // Its host is paused as after a 429: the next call waits for it.
        m_retrieval.slowDown(m_endpoint, std::nullopt, waits,
                             method + QStringLiteral(" (code ") + QString::number(answer->code) +
                                 u')');
        // callEnded() has already given the next waiting call its turn, so this repeat may queue
        // behind others.
        call(method, parameters, read, done, waits + 1);
    });
}

void ApiListing::callOnce(const QString &method, const Parameters &parameters, const Reader &read,
                          Then<ApiAnswer> done)
{
    keepPace([=] {
        // The key and the csrf are read when the call's turn comes, not when it was asked, so a
        // queued call uses a key renewed meanwhile.
        Parameters query{{QStringLiteral("method"), method}, {QStringLiteral("api_key"), m_key}};
        query += parameters;
        query += {{QStringLiteral("format"), QStringLiteral("json")},
                  {QStringLiteral("nojsoncallback"), QStringLiteral("1")}};
        // A signed-in visitor's calls, as the site's own pages make them.
        if (!m_csrf.isEmpty())
            query += {{QStringLiteral("csrf"), m_csrf},
                      {QStringLiteral("hermes"), QStringLiteral("1")},
                      {QStringLiteral("hermesClient"), QStringLiteral("1")}};
        m_retrieval.readAnswer(
            m_endpoint + u'?' + encodedQuery(query), {m_key, m_csrf}, method,
            [=](ReadOutcome answered) {
                // Comes before the result is looked at, so that a failed call also frees the queue
                // and the next one need not wait while this answer is being read.
                callEnded();
                if (!answered.ok) {
                    qCDebug(jobLog).noquote() << "API" << method << "page" << pageOf(parameters)
                                              << ":" << describe(answered.result);
                    done(std::nullopt);
                    return;
                }
                const int status = answered.result.status;
                // The reader runs off this thread: it must work from its own copies and not from
                // this object's members.
                m_retrieval.offThread<ApiAnswer>(
                    [read, bytes = std::move(answered.bytes)] { return read(bytes); },
                    [=](ApiAnswer answer) {
                        // The site's message may repeat the key it refused.
                        answer.reason = withoutSecret(answer.reason, {m_key, m_csrf});
                        qCDebug(jobLog).noquote()
                            << "API" << method << "page" << pageOf(parameters) << ": HTTP" << status
                            << ", stat" << statName(answer.stat) << "code" << answer.code
                            << answer.reason << "," << answer.photos.size() << "photos";
                        done(std::move(answer));
                    });
            });
    });
}

// Runs then at once, after the rest of the gap, or after the calls queued before it. m_calling is
// set from here until callEnded(), the time spent waiting for the gap included, so two calls never
// overlap.
void ApiListing::keepPace(std::function<void()> then)
{
    // The exchange sets the flag and tells whether it was set before; if so, the call under way
    // will start this one when it ends.
    if (std::exchange(m_calling, true)) {
        m_waiting.push_back(std::move(then)); // a video's streams asked during a listing
        return;
    }
    // With a gap of 1000 ms and the last call ended 300 ms ago, the next starts in 700 ms. The
    // timer is not valid before the first call has ended, so the first starts at once.
    const std::chrono::milliseconds gap = m_retrieval.second();
    if (m_sinceCall.isValid() && !m_sinceCall.hasExpired(gap.count()))
        m_retrieval.after(gap - std::chrono::milliseconds(m_sinceCall.elapsed()), std::move(then));
    else
        then();
}

// Each call that keepPace() let through must come here once it is answered; until then all later
// calls stay queued.
void ApiListing::callEnded()
{
    m_sinceCall.start();
    // Must be cleared before keepPace() below, which would otherwise put the next call back at the
    // end of the queue, with none under way to start it.
    m_calling = false;
    if (m_waiting.empty())
        return;
    std::function<void()> next = std::move(m_waiting.front());
    m_waiting.pop_front();
    keepPace(std::move(next));
}

} // namespace Shutterhoard
