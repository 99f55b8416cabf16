#pragma once

#include "ExceptionFence.h"
#include "HostPauses.h"
#include "PhotoHostPace.h"
#include "SignIn.h"
#include "TransferResult.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>

namespace Shutterhoard {

class JobView;
class PendingRead;
class Retrieval;
struct RedirectRule;

// What one page or answer read brought.
struct ReadOutcome
{
    bool ok = false;
    TransferResult result;
    QStringList lines;     // a page's
    QByteArray bytes;      // an answer's
    bool signedIn = false; // it went with the cookies
};

// The retrieval as one job uses it, with the job's one slow-down policy: a host that answers
// "too many requests" (429), "unavailable" (503) or, for the API, a busy code is paused for the
// answer's Retry-After (at most 300 s), otherwise 10 s doubled for each wait already made; the
// pause holds for every request to that host, page, answer or photo, and is told once however
// many requests met it. A page or an answer is asked for again after its pause, at most MaxWaits
// times. A photo host's pauses come from its pace instead (PhotoHostPace), which learns from its
// refusals how many photos it takes in a while; the saver holds a photo back until its host's
// pause and pace let it go. Every read and wait is its caller's own, any number pending at once,
// each ending with its callback run inside the job's fence; cancel ends everything under way,
// and no callback of it runs after.
class PoliteRetrieval final : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxWaits = 5;

    using Done = std::function<void(ReadOutcome)>;

    // waitSecond: how long a second of a wait lasts (shorter in tests).
    PoliteRetrieval(Retrieval &retrieval, JobView &view, const ExceptionFence &fence,
                    std::chrono::milliseconds waitSecond, QObject *parent = nullptr);
    ~PoliteRetrieval() override;
    Q_DISABLE_COPY_MOVE(PoliteRetrieval)

    // Every read, wait and off-thread work under way ends; no callback of them runs.
    void cancel(const QString &why);

    void readPage(const QString &address, const RedirectRule &redirects, Done done);
    void readPage(const QString &address, Done done);
    // An API's answer; its address holds keys, so the log names it as shownAs instead.
    void readAnswer(const QString &address, const QStringList &secrets, const QString &shownAs,
                    Done done);

    // From now on, the site's cookies go with every page and answer read from one of the hosts,
    // and with nothing else (no photo, no other host, no redirect elsewhere).
    void signIn(QList<Cookie> cookies, QStringList hosts);
    void signOut();

    // Runs then inside the job's fence once the duration is over.
    void after(std::chrono::milliseconds duration, std::function<void()> then);
    std::chrono::milliseconds second() const { return m_waitSecond; }

    // Runs work on another thread, so the window answers meanwhile, and then its result inside
    // the job's fence; work asks goesOn() whether the job still wants it.
    template <typename Result>
    void offThread(std::function<Result()> work, std::function<void(Result)> then);
    std::function<bool()> goesOn() const;

    // Pauses the address's host after it asked to slow down (waitsMade for this request before),
    // telling the user why unless the host is paused already.
    void slowDown(const QString &address, std::optional<qint64> retryAfterSeconds, int waitsMade,
                  const QString &why);

    // How long until a photo may be asked of the host, underWay of its transfers under way: 0
    // for now; nothing while the host takes no more at once (until one of them ends).
    std::optional<qint64> photoWaitMs(const QString &host, int underWay) const;
    // A photo is asked of the host now: its request's number, for photoAnswered. waitedForPlace:
    // the photo waited only for one of the job's own transfers to end.
    quint64 photoSent(const QString &host, bool waitedForPlace);
    // The host took the request: its answer began with a success, before its body came.
    void photoAccepted(const QString &host, quint64 request);
    // Its answer teaches the host's pace; a refusal pauses the host, told unless it is paused
    // (refusals: the same photo's before). What a refusal means for the photo
    // (PhotoHostPace::refused); nothing for any other answer.
    PhotoHostPace::Refusal photoAnswered(const QString &address, quint64 request,
                                         PhotoHostPace::PhotoRefusals refusals,
                                         const TransferResult &result);
    // The job's clock, on which photos' refusals are told.
    qint64 now() const { return m_clock.elapsed(); }
    // A photo the host refused in its spell under way goes only when no other photo may.
    bool photoWaitsBehind(const QString &host, PhotoHostPace::PhotoRefusals refusals) const;
    // The host took no photo through 15 minutes of refusals: none is asked of it any more for
    // the rest of the job, which is told once.
    bool photoHostGivenUp(const QString &host);

    // A "too many requests" (429) or "unavailable" (503) answer.
    static bool asksToSlowDown(const TransferResult &result);
    // The policy's wait after such an answer: its Retry-After (at most 300 s; none of less than
    // a second), else 10 s doubled for each wait already made.
    static qint64 waitSeconds(std::optional<qint64> retryAfterSeconds, int waitsMade);

private:
    struct Request;
    using Requests = std::list<Request>;
    using BeginRead = std::function<std::unique_ptr<PendingRead>(const QByteArray &cookies)>;

    void read(const QString &address, const QString &shownAs, Done done, BeginRead begin);
    QByteArray cookiesFor(const QString &address, bool &signedIn) const;
    void sendWhenHostAllows(Requests::iterator request);
    void readEnded(Requests::iterator request);
    void pauseHost(const QString &host, std::chrono::milliseconds pause, const QString &why);

    Retrieval &m_retrieval;
    JobView &m_view;
    const ExceptionFence &m_fence;
    const std::chrono::milliseconds m_waitSecond;
    HostPauses m_pauses;
    QElapsedTimer m_clock;
    QHash<QString, PhotoHostPace> m_photoPaces; // by host
    QSet<QString> m_givenUpHosts;
    QList<Cookie> m_cookies;
    QStringList m_signedInHosts; // in lower case
    Requests m_requests;
    std::shared_ptr<std::atomic_bool> m_wanted; // off-thread work of this job
};

template <typename Result>
void PoliteRetrieval::offThread(std::function<Result()> work, std::function<void(Result)> then)
{
    // The watcher is a child: cancel retires it, and its result with it.
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, then = std::move(then)] {
        Result result = watcher->future().takeResult();
        watcher->deleteLater();
        m_fence.run([&] { then(std::move(result)); });
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace Shutterhoard
