/*
 * Holds a job's reads back until their host accepts them. Each page or answer read becomes a
 * Request that waits out its host's pause, is begun, and on a slow-down answer pauses the host and
 * goes round again, until its outcome reaches the callback. Photos are only timed here: the caller
 * asks for the wait, reports the sending and then the answer, which feeds the host's pace. Both
 * kinds share one set of pauses by host, so a refusal met by either holds back the other.
 */
#include "PoliteRetrieval.h"

#include "JobLog.h"
#include "JobTexts.h"
#include "JobView.h"
#include "PendingRead.h"
#include "Retrieval.h"

#include <QPointer>
#include <QUrl>

namespace Shutterhoard {

namespace {

constexpr qint64 FirstWaitSeconds = 10;

} // namespace

// Lives in a std::list because timers and end handlers keep iterators to it, which stay valid
// while other requests come and go.
struct PoliteRetrieval::Request
{
    QString address;
    QString shownAs;
    BeginRead begin;
    Done done;
    // Counts only the refusals this request met itself; waiting out a pause another request caused
    // does not use up one of MaxWaits.
    int waits = 0;
    bool signedIn = false;
    std::unique_ptr<PendingRead> read;
};

PoliteRetrieval::PoliteRetrieval(Retrieval &retrieval, JobView &view, const ExceptionFence &fence,
                                 std::chrono::milliseconds waitSecond, QObject *parent)
    : QObject(parent)
    , m_retrieval(retrieval)
    , m_view(view)
    , m_fence(fence)
    , m_waitSecond(waitSecond)
    , m_wanted(std::make_shared<std::atomic_bool>(true))
{
    m_clock.start();
}

PoliteRetrieval::~PoliteRetrieval()
{
    // Work on another thread holds its own share of the flag, so it can still read false there
    // once this object is gone.
    m_wanted->store(false);
}

void PoliteRetrieval::cancel(const QString &why)
{
    // Nothing sets the flag again, so work begun after a cancel finds goesOn() false from the
    // start.
    m_wanted->store(false);
    m_requests.clear(); // their reads go with them
    // These timers may hold iterators into the list just cleared, so they must be stopped before
    // the event loop runs again. They are deleted later, as cancel may itself be called from a
    // timer's callback.
    for (QTimer *wait : findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
        wait->stop();
        wait->deleteLater();
    }
    // Disconnecting keeps a result that is already on its way from being delivered. The work is
    // not interrupted: it runs on until it finishes or asks goesOn().
    for (QFutureWatcherBase *watcher :
         findChildren<QFutureWatcherBase *>(QString(), Qt::FindDirectChildrenOnly)) {
        watcher->disconnect(this);
        watcher->deleteLater();
    }
    m_retrieval.cancelAll(why);
}

std::function<bool()> PoliteRetrieval::goesOn() const
{
    return [wanted = m_wanted] { return wanted->load(); };
}

void PoliteRetrieval::readPage(const QString &address, const RedirectRule &redirects, Done done)
{
    // The lambda stays with the request and is called again for each repeat, with cookies worked
    // out afresh.
    read(address, address, std::move(done), [this, address, redirects](const QByteArray &cookies) {
        return m_retrieval.beginPage(address, redirects, cookies);
    });
}

void PoliteRetrieval::readPage(const QString &address, Done done)
{
    readPage(address, RedirectRule{}, std::move(done));
}

void PoliteRetrieval::readAnswer(const QString &address, const QStringList &secrets,
                                 const QString &shownAs, Done done)
{
    read(address, shownAs, std::move(done), [this, address, secrets](const QByteArray &cookies) {
        return m_retrieval.beginAnswer(address, secrets, cookies);
    });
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

// The host must equal a listed one, apart from case; a subdomain of a listed host gets no cookies.
// signedIn turns true only when some cookie really fits the address.
QByteArray PoliteRetrieval::cookiesFor(const QString &address, bool &signedIn) const
{
    const QUrl url(address);
    QByteArray cookies;
    if (!m_cookies.isEmpty() && m_signedInHosts.contains(url.host().toLower()))
        cookies = cookieHeader(m_cookies, url.host(),
                               url.path().isEmpty() ? QStringLiteral("/") : url.path(),
                               url.scheme() == u"https");
    signedIn = !cookies.isEmpty();
    return cookies;
}

// Each wait is a timer of its own, retired once it has run or by cancel.
void PoliteRetrieval::after(std::chrono::milliseconds duration, std::function<void()> then)
{
    auto *wait = new QTimer(this);
    wait->setSingleShot(true);
    wait->setTimerType(Qt::PreciseTimer); // a coarse timer may end a wait early
    connect(wait, &QTimer::timeout, this, [this, wait, then = std::move(then)] {
        wait->deleteLater();
        m_fence.run(then);
    });
    wait->start(qMax(std::chrono::milliseconds(0), duration));
}

// The status alone does not count: the transfer must also have ended as Refused.
bool PoliteRetrieval::asksToSlowDown(const TransferResult &result)
{
    return result.end == TransferEnd::Refused && (result.status == 429 || result.status == 503);
}

void PoliteRetrieval::slowDown(const QString &address, std::optional<qint64> retryAfterSeconds,
                               int waitsMade, const QString &why)
{
    pauseHost(QUrl(address).host(), waitSeconds(retryAfterSeconds, waitsMade) * m_waitSecond, why);
}

// Without a usable Retry-After the waits run 10, 20, 40, 80, 160 and at most 320 s, since the
// shift is held to 0 to MaxWaits. A Retry-After of 0 or less falls back to these as well.
qint64 PoliteRetrieval::waitSeconds(std::optional<qint64> retryAfterSeconds, int waitsMade)
{
    if (retryAfterSeconds && *retryAfterSeconds >= 1)
        return qMin(*retryAfterSeconds, PhotoHostPace::MaxRetryAfterSeconds);
    return FirstWaitSeconds << qBound(0, waitsMade, MaxWaits);
}

void PoliteRetrieval::pauseHost(const QString &host, std::chrono::milliseconds pause,
                                const QString &why)
{
    if (!m_pauses.pause(host, pause))
        return; // the host is paused already: that pause was told
    // At least 1, so that a waitSecond of zero does not divide by zero. The seconds told are
    // rounded up: 2500 ms at 1000 ms a second is told as 3.
    const qint64 second = qMax<qint64>(1, m_waitSecond.count());
    const qint64 seconds = (pause.count() + second - 1) / second;
    qCDebug(jobLog).noquote() << "wait" << seconds << "s before asking again for" << why;
    m_view.addLog(JobTexts::waiting(seconds));
}

// The longer of pause and pace counts. With 2000 ms of pause left, and a pace that allows the next
// photo at 5000 while the clock shows 1500, the wait is 3500 ms. A host that was sent no photo yet
// has no pace, so only its pause matters.
std::optional<qint64> PoliteRetrieval::photoWaitMs(const QString &host, int underWay) const
{
    qint64 wait = m_pauses.remainingMs(host).value_or(0);
    const auto pace = m_photoPaces.find(host);
    if (pace != m_photoPaces.end()) {
        if (underWay >= pace->lanes())
            return std::nullopt;
        wait = qMax(wait, pace->allowedAt() - m_clock.elapsed());
    }
    return qMax<qint64>(0, wait);
}

bool PoliteRetrieval::photoWaitsBehind(const QString &host,
                                       PhotoHostPace::PhotoRefusals refusals) const
{
    const auto pace = m_photoPaces.find(host);
    return pace != m_photoPaces.end() && pace->waitsBehind(refusals);
}

bool PoliteRetrieval::photoHostGivenUp(const QString &host)
{
    if (m_givenUpHosts.contains(host))
        return true;
    const auto pace = m_photoPaces.find(host);
    if (pace == m_photoPaces.end() || !pace->givenUp(m_clock.elapsed(), m_waitSecond))
        return false;
    // Remembered apart from the pace, so later calls return early and the log line comes once.
    m_givenUpHosts.insert(host);
    qCDebug(jobLog).noquote() << "photo host" << host << ": given up";
    m_view.addLog(JobTexts::photoHostGivenUp());
    return true;
}

quint64 PoliteRetrieval::photoSent(const QString &host, bool waitedForPlace)
{
    // The only place where a host's pace is created, by operator[]; the other methods look it up
    // and do without when there is none.
    return m_photoPaces[host].sent(m_clock.elapsed(), waitedForPlace);
}

void PoliteRetrieval::photoAccepted(const QString &host, quint64 request)
{
    const auto pace = m_photoPaces.find(host);
    if (pace != m_photoPaces.end())
        pace->taken(request);
}

PhotoHostPace::Refusal PoliteRetrieval::photoAnswered(const QString &address, quint64 request,
                                                      PhotoHostPace::PhotoRefusals refusals,
                                                      const TransferResult &result)
{
    const QString host = QUrl(address).host();
    const auto pace = m_photoPaces.find(host);
    if (pace == m_photoPaces.end())
        return {};
    if (!asksToSlowDown(result)) {
        if (result.status >= 200) // an answer came: the host counted it
            pace->taken(request);
        else
            pace->unanswered(request);
        return {};
    }
    const PhotoHostPace::Refusal refusal =
        pace->refused(request, m_clock.elapsed(), result.retryAfterSeconds, refusals, m_waitSecond);
    // The photo is not asked for again here: the refusal goes back to the caller, which decides.
    // Not every refusal brings a pause.
    if (refusal.pauseMs)
        pauseHost(host, std::chrono::milliseconds(*refusal.pauseMs),
                  address + QStringLiteral(" (") + describe(result) + u')');
    return refusal;
}

void PoliteRetrieval::read(const QString &address, const QString &shownAs, Done done,
                           BeginRead begin)
{
    Request &request = m_requests.emplace_back();
    request.address = address;
    request.shownAs = shownAs;
    request.begin = std::move(begin);
    request.done = std::move(done);
    sendWhenHostAllows(std::prev(m_requests.end()));
}

void PoliteRetrieval::sendWhenHostAllows(Requests::iterator request)
{
    // Checked anew after every wait, since another request may have paused the host again
    // meanwhile. The extra millisecond puts that check past the pause's end.
    if (const std::optional<qint64> remaining =
            m_pauses.remainingMs(QUrl(request->address).host())) {
        after(std::chrono::milliseconds(*remaining + 1),
              [this, request] { sendWhenHostAllows(request); });
        return;
    }
    // Cookies are chosen at sending, so a sign-in or sign-out during the wait takes effect.
    request->read = request->begin(cookiesFor(request->address, request->signedIn));
    // Its end is taken up after the signal, since a receiver may not drop the read there; a
    // read cancelled meanwhile is gone, and its request with it.
    const auto ended = [this, request, read = QPointer<PendingRead>(request->read.get())] {
        if (read)
            m_fence.run([this, request] { readEnded(request); });
    };
    // A read already finished will not signal again, so its end is queued by hand. Either way done
    // runs from the event loop, not inside the caller's readPage or readAnswer.
    if (request->read->isFinished())
        QMetaObject::invokeMethod(this, ended, Qt::QueuedConnection);
    else
        connect(request->read.get(), &PendingRead::finished, this, ended, Qt::QueuedConnection);
}

void PoliteRetrieval::readEnded(Requests::iterator request)
{
    const std::unique_ptr<PendingRead> read = std::move(request->read);
    ReadOutcome outcome;
    outcome.result = read->result();
    // The first refusal passes 0 waits made and the fifth passes 4; a sixth goes to the callback
    // as the outcome.
    if (asksToSlowDown(outcome.result) && request->waits < MaxWaits) {
        slowDown(request->address, outcome.result.retryAfterSeconds, request->waits++,
                 request->shownAs + QStringLiteral(" (") + describe(outcome.result) + u')');
        sendWhenHostAllows(request);
        return;
    }
    outcome.ok = read->ok();
    outcome.lines = read->takeLines();
    outcome.bytes = read->takeBytes();
    outcome.signedIn = request->signedIn;
    // Taken out and the request erased before the call, because done may start new reads or
    // cancel, which clears the list.
    const Done done = std::move(request->done);
    m_requests.erase(request);
    done(std::move(outcome));
}

} // namespace Shutterhoard
