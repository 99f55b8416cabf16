// The calls of the site's API: the pace between them, the renewal of an expired key and the waits
// for a site that is briefly unavailable.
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

// The least time between two renewals of the key, in the seconds of the job's waits.
constexpr int RenewalGapSeconds = 60;

} // namespace

void ApiListing::call(const QString &method, const Parameters &parameters, const Reader &read,
                      Then<ApiAnswer> done, int waits)
{
    keepPace([this, call = Call{method, parameters, read}, done = std::move(done), waits] {
        send(call, done, waits);
    });
}

void ApiListing::send(const Call &call, const Then<ApiAnswer> &done, int waits)
{
    Parameters query{{QStringLiteral("method"), call.method}, {QStringLiteral("api_key"), m_key}};
    query += call.parameters;
    query += {{QStringLiteral("format"), QStringLiteral("json")},
              {QStringLiteral("nojsoncallback"), QStringLiteral("1")}};
    // A signed-in visitor's calls, as the site's own pages make them.
    if (!m_csrf.isEmpty())
        query += {{QStringLiteral("csrf"), m_csrf},
                  {QStringLiteral("hermes"), QStringLiteral("1")},
                  {QStringLiteral("hermesClient"), QStringLiteral("1")}};
    m_retrieval.readAnswer(
        m_endpoint + u'?' + encodedQuery(query), {m_key, m_csrf}, call.method,
        [=](ReadOutcome outcome) {
            if (!outcome.ok) {
                qCDebug(jobLog).noquote()
                    << "API" << call.method << "page" << pageOf(call.parameters) << ":"
                    << describe(outcome.result);
                callEnded();
                done(std::nullopt);
                return;
            }
            const int status = outcome.result.status;
            m_retrieval.offThread<ApiAnswer>(
                [read = call.read, bytes = std::move(outcome.bytes)] { return read(bytes); },
                [=](ApiAnswer answer) {
                    // The site's message may repeat the key it refused.
                    answer.reason = withoutSecret(answer.reason, {m_key, m_csrf});
                    qCDebug(jobLog).noquote()
                        << "API" << call.method << "page" << pageOf(call.parameters) << ": HTTP"
                        << status << ", stat" << statName(answer.stat) << "code" << answer.code
                        << answer.reason << "," << answer.photos.size() << "photos";
                    answered(call, std::move(answer), done, waits);
                });
        });
}

void ApiListing::answered(const Call &call, ApiAnswer answer, const Then<ApiAnswer> &done,
                          int waits)
{
    if (answer.stat == ApiAnswer::Stat::Fail && answer.code == ApiCode::InvalidKey) {
        keyRefused([=] { send(call, done, waits); },
                   [done, answer] { done(answer); }); // the site's own word
        return;
    }
    callEnded();
    if (answer.stat == ApiAnswer::Stat::Unreadable) {
        done(std::nullopt);
        return;
    }
    if (answer.stat == ApiAnswer::Stat::Ok ||
        (answer.code != ApiCode::Unavailable && answer.code != ApiCode::Busy)) {
        m_keyTaken = true;
        done(std::move(answer)); // a failure is the site's own word: the caller decides
        return;
    }
    if (waits == PoliteRetrieval::MaxWaits) {
        done(std::nullopt);
        return;
    }
    // Its host is paused as after a 429: the next call waits for it.
    m_retrieval.slowDown(m_endpoint, std::nullopt, waits,
                         call.method + QStringLiteral(" (code ") + QString::number(answer.code) +
                             u')');
    this->call(call.method, call.parameters, call.read, done, waits + 1);
}

void ApiListing::keyRefused(std::function<void()> resend, std::function<void()> giveUp)
{
    const std::chrono::milliseconds gap = RenewalGapSeconds * m_retrieval.second();
    const bool renewedLately = m_sinceRenewal.isValid() && !m_sinceRenewal.hasExpired(gap.count());
    if (renewedLately && !m_keyTaken) {
        // The key the page gave last was refused before any call went through with it: a site
        // that calls every key expired is not asked again before the minute is over.
        callEnded();
        giveUp();
        return;
    }
    // The key expired (again): the page carries the current one. The turn stays this call's,
    // so no call waiting goes out with the expired key.
    const std::chrono::milliseconds wait =
        renewedLately ? gap - std::chrono::milliseconds(m_sinceRenewal.elapsed())
                      : std::chrono::milliseconds(0);
    m_retrieval.after(wait, [this, resend = std::move(resend), giveUp = std::move(giveUp)] {
        m_freshKey([this, resend, giveUp](const QString &key) {
            m_sinceRenewal.start();
            m_keyTaken = false;
            if (key.isEmpty()) {
                callEnded();
                giveUp();
                return;
            }
            m_key = key;
            callEnded(resend);
        });
    });
}

void ApiListing::keepPace(std::function<void()> then)
{
    if (std::exchange(m_calling, true)) {
        m_waiting.push_back(std::move(then)); // a video's streams asked during a listing
        return;
    }
    const std::chrono::milliseconds gap = m_retrieval.second();
    if (m_sinceCall.isValid() && !m_sinceCall.hasExpired(gap.count()))
        m_retrieval.after(gap - std::chrono::milliseconds(m_sinceCall.elapsed()), std::move(then));
    else
        then();
}

void ApiListing::callEnded(std::function<void()> first)
{
    m_sinceCall.start();
    m_calling = false;
    if (first)
        m_waiting.push_front(std::move(first));
    if (m_waiting.empty())
        return;
    std::function<void()> next = std::move(m_waiting.front());
    m_waiting.pop_front();
    keepPace(std::move(next));
}

} // namespace Shutterhoard
