/*
 * Reads pages and answers one at a time without blocking, and keeps the pauses of hosts that asked
 * for slower requests. read() stores the request, ask() starts it once its host's pause is over,
 * and onRead() either pauses and asks again or hands the outcome to the request's done. There is
 * one request, one read and one wait at a time, so the next read belongs after the last one's done
 * or after cancel().
 */
#include "PoliteRetrieval.h"

#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PendingRead.h"
#include "PendingTransfer.h"
#include "Retrieval.h"

#include <QUrl>

namespace Shutterhoard {

namespace {

constexpr qint64 MaxRetryAfterSeconds = 300;
constexpr qint64 FirstWaitSeconds = 10;

} // namespace

PoliteRetrieval::PoliteRetrieval(Retrieval &retrieval, JobView &view, const JobSteps &steps,
                                 std::chrono::milliseconds waitSecond, QObject *parent)
    : QObject(parent)
    , m_retrieval(retrieval)
    , m_view(view)
    , m_steps(steps)
    , m_waitSecond(waitSecond)
    , m_wanted(std::make_shared<std::atomic_bool>(true))
{
    m_wait.setSingleShot(true);
    m_wait.setTimerType(Qt::PreciseTimer); // a coarse timer may end a wait early
    connect(&m_wait, &QTimer::timeout, this, [this] {
        // Emptied before it runs, since the continuation may call after() again and its new one
        // must stay.
        if (std::function<void()> then = std::exchange(m_afterWait, {}))
            m_steps.run(then);
    });
}

PoliteRetrieval::~PoliteRetrieval()
{
    m_wanted->store(false);
}

void PoliteRetrieval::startJob()
{
    m_retrieval.startJob();
    m_pauses.clear();
    signOut();
    // The old flag is lowered before it is replaced, so functions from goesOn() kept since the
    // last job stay false while the new job has a flag of its own.
    m_wanted->store(false);
    m_wanted = std::make_shared<std::atomic_bool>(true);
}

void PoliteRetrieval::cancel(const QString &why)
{
    m_wanted->store(false);
    // Dropping the request drops its done uncalled, so whoever started the read hears nothing more
    // from it.
    m_request = Request{};
    m_read.reset();
    m_wait.stop();
    m_afterWait = {};
    for (QFutureWatcherBase *watcher : findChildren<QFutureWatcherBase *>())
        delete watcher;
    m_retrieval.cancelAll(why);
}

std::function<bool()> PoliteRetrieval::goesOn() const
{
    return [wanted = m_wanted] { return wanted->load(); };
}

void PoliteRetrieval::readPage(const QString &address, const RedirectRule &redirects, Done done)
{
    // The request stores a function, not a started read: ask() may call it again after a pause,
    // and the cookies are then chosen anew.
    read(Request{address, address,
                 [this, address, redirects] {
                     return m_retrieval.beginPage(address, redirects, cookiesFor(address));
                 },
                 0, std::move(done)});
}

void PoliteRetrieval::readPage(const QString &address, Done done)
{
    readPage(address, RedirectRule{}, std::move(done));
}

void PoliteRetrieval::readAnswer(const QString &address, const QStringList &secrets,
                                 const QString &shownAs, Done done)
{
    read(Request{address, shownAs,
                 [this, address, secrets] {
                     return m_retrieval.beginAnswer(address, secrets, cookiesFor(address));
                 },
                 0, std::move(done)});
}

void PoliteRetrieval::signIn(QList<Cookie> cookies, QStringList hosts)
{
    m_cookies = std::move(cookies);
    m_signedInHosts.clear();
    for (const QString &host : hosts)
        m_signedInHosts.append(host.toLower());
}

void PoliteRetrieval::signOut()
{
    m_cookies.clear();
    m_signedInHosts.clear();
}

QByteArray PoliteRetrieval::cookiesFor(const QString &address)
{
    const QUrl url(address);
    QByteArray cookies;
    // Cookies go only to the hosts named at sign-in, compared in lower case on both sides;
    // m_lastReadSignedIn tells whether any went along.
    if (!m_cookies.isEmpty() && m_signedInHosts.contains(url.host().toLower()))
        cookies = cookieHeader(m_cookies, url.host(),
                               url.path().isEmpty() ? QStringLiteral("/") : url.path(),
                               url.scheme() == u"https");
    m_lastReadSignedIn = !cookies.isEmpty();
    return cookies;
}

std::unique_ptr<PendingTransfer> PoliteRetrieval::beginPhoto(const QString &address,
                                                             const QString &target)
{
    return m_retrieval.beginPhoto(address, target);
}

void PoliteRetrieval::after(std::chrono::milliseconds duration, std::function<void()> then)
{
    m_afterWait = std::move(then);
    m_wait.start(qMax(std::chrono::milliseconds(0), duration));
}

bool PoliteRetrieval::asksToSlowDown(const TransferResult &result)
{
    return result.end == TransferEnd::Refused && (result.status == 429 || result.status == 503);
}

void PoliteRetrieval::slowDown(const QString &address, std::optional<qint64> retryAfterSeconds,
                               int waitsMade, const QString &why)
{
    // Without a Retry-After the waits run 10, 20, 40, 80 and 160 s for waitsMade 0 to 4; a
    // Retry-After of 1000 becomes 300. The bound on waitsMade also keeps the shift in range.
    const qint64 seconds = retryAfterSeconds
                               ? qBound<qint64>(0, *retryAfterSeconds, MaxRetryAfterSeconds)
                               : FirstWaitSeconds << qBound(0, waitsMade, MaxWaits);
    if (!m_pauses.pause(address, seconds * m_waitSecond))
        return; // the host is paused already: that pause was told
    qCDebug(jobLog).noquote() << "wait" << seconds << "s before asking again for" << why;
    m_view.addLog(JobTexts::waiting(seconds));
}

void PoliteRetrieval::read(Request request)
{
    m_lines.clear();
    m_bytes.clear();
    m_request = std::move(request);
    ask();
}

// The request goes out once its host may be asked again.
void PoliteRetrieval::ask()
{
    if (const std::optional<qint64> remaining = m_pauses.remainingMs(m_request.address)) {
        // The wait ends in ask() itself, so the pause is checked afresh in case it has changed
        // meanwhile.
        after(std::chrono::milliseconds(*remaining + 1), [this] { ask(); });
        return;
    }
    m_read = m_request.begin();
    // Its end is taken up after the signal: a receiver may not drop the read there.
    const auto taken = [this] { m_steps.run([this] { onRead(); }); };
    // A read that has finished already may have sent its signal before anyone listened, so its end
    // is queued by hand.
    if (m_read->isFinished())
        QMetaObject::invokeMethod(this, taken, Qt::QueuedConnection);
    else
        connect(m_read.get(), &PendingRead::finished, this, taken, Qt::QueuedConnection);
}

void PoliteRetrieval::onRead()
{
    if (!m_read || !m_read->isFinished())
        return; // cancelled, or the end of a read dropped before
    // Held here so that ask(), or a read started from done, can fill m_read while this one is
    // still in use.
    const std::unique_ptr<PendingRead> read = std::move(m_read);
    m_lastResult = read->result();
    // After five waits a sixth refusal goes to done like any other failure.
    if (asksToSlowDown(m_lastResult) && m_request.waits < MaxWaits) {
        slowDown(m_request.address, m_lastResult.retryAfterSeconds, m_request.waits++,
                 m_request.shownAs + QStringLiteral(" (") + describe(m_lastResult) + u')');
        ask();
        return;
    }
    m_lines = read->takeLines();
    m_bytes = read->takeBytes();
    // Taken out of the request first: done may start the next read, which overwrites m_request.
    const Done done = std::exchange(m_request.done, {});
    done(read->ok());
}

} // namespace Shutterhoard
