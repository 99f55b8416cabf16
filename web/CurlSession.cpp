/*
 * Drives libcurl's multi interface from Qt's event loop. libcurl says through two callbacks which
 * sockets to watch and when to wake it; the notifiers and the timer then lead to act(), which lets
 * it work, collects the finished transfers and emits stepped(). The owner of a handle adds it,
 * asks for its result after a step and removes it. The callbacks hold a plain pointer to the
 * session, so libcurl's side must be cleaned up before the session's members go.
 */
#include "CurlSession.h"

#include "WebLog.h"

#include <QSocketNotifier>

#include <limits>

namespace Shutterhoard {

namespace {

// libcurl's words when it could not be initialised; empty when it was.
QString initialiseLibcurlOnce()
{
    // A static local runs the initialisation once for the process, and later sessions get the same
    // result.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    return initialised == CURLE_OK ? QString()
                                   : QStringLiteral("libcurl cannot start: ") +
                                         QString::fromUtf8(curl_easy_strerror(initialised));
}

// Takes the pointer by reference and clears it, so the next watch() sees no notifier and makes a
// new one.
void retire(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    // It may be the sender of the signal being handled, so it goes only after that.
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

CurlSession::CurlSession(QObject *parent)
    : QObject(parent)
{
    m_failure = initialiseLibcurlOnce();
    if (m_failure.isEmpty())
        m_multi = curl_multi_init();
    if (!m_multi) {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("libcurl cannot make a session");
        qCWarning(webLog).noquote() << m_failure;
    } else {
        // The callbacks are set before a handle can be added, since without them libcurl could not
        // ask for sockets or time.
        check(curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlSession::onSocket),
              "its socket function");
        check(curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this), "its socket data");
        check(curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlSession::onTimer),
              "its timer function");
        check(curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this), "its timer data");
    }
    m_timeout.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT stands in for a socket and tells libcurl to deal with whatever is due by
    // now.
    connect(&m_timeout, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlSession::~CurlSession()
{
    // Comes first, because closing connections may still call onSocket(), which changes m_watches.
    if (m_multi)
        curl_multi_cleanup(m_multi);
    for (auto &[socket, watch] : m_watches) {
        delete watch.read;
        delete watch.write;
    }
}

QString CurlSession::add(CURL *easy)
{
    // Also covers a missing m_multi, since the constructor leaves a failure text whenever there is
    // none.
    if (!m_failure.isEmpty())
        return m_failure;
    // No transfer starts here: libcurl asks for a timeout through onTimer(), and the event loop
    // then takes the first step.
    const CURLMcode code = curl_multi_add_handle(m_multi, easy);
    return code == CURLM_OK ? QString() : QString::fromUtf8(curl_multi_strerror(code));
}

// A failing call leaves the session unable to drive its transfers: said once, and kept.
bool CurlSession::check(CURLMcode code, const char *step)
{
    if (code == CURLM_OK)
        return true;
    // Only the first failure is kept, and from then on add() refuses every handle with its text.
    if (m_failure.isEmpty()) {
        m_failure = QStringLiteral("libcurl's session failed at ") + QString::fromLatin1(step) +
                    QStringLiteral(": ") + QString::fromUtf8(curl_multi_strerror(code));
        qCWarning(webLog).noquote() << m_failure;
    }
    return false;
}

void CurlSession::remove(CURL *easy)
{
    if (m_multi)
        curl_multi_remove_handle(m_multi, easy);
    // A result left behind could be taken for that of a later handle at the same address.
    m_results.erase(easy);
}

// Hands a result over once; a second call gives nothing, as does one before the transfer is done.
std::optional<CURLcode> CurlSession::takeResult(CURL *easy)
{
    const auto found = m_results.find(easy);
    if (found == m_results.end())
        return std::nullopt;
    const CURLcode result = found->second;
    m_results.erase(found);
    return result;
}

int CurlSession::onSocket(CURL *, curl_socket_t socket, int what, void *session, void *)
{
    auto *self = static_cast<CurlSession *>(session);
    if (what == CURL_POLL_REMOVE)
        self->unwatch(socket);
    else
        self->watch(socket, what);
    // 0 tells libcurl that the callback succeeded; -1 would make it give up its transfers.
    return 0;
}

int CurlSession::onTimer(CURLM *, long timeoutMs, void *session)
{
    auto *self = static_cast<CurlSession *>(session);
    // libcurl must not be called back from here: even "now" goes through the event loop.
    if (timeoutMs < 0)
        self->m_timeout.stop();
    else
        self->m_timeout.start(int(qMin<long>(timeoutMs, std::numeric_limits<int>::max())));
    return 0;
}

void CurlSession::watch(curl_socket_t socket, int what)
{
    Watch &watch = m_watches[socket];
    // Brings one notifier in line with what libcurl wants now. CURL_POLL_INOUT has both bits set,
    // so going from it to CURL_POLL_IN keeps the read notifier and retires the write one.
    const auto want = [&](QSocketNotifier *&notifier, QSocketNotifier::Type type, bool wanted,
                          int event) {
        if (!wanted) {
            retire(notifier);
            return;
        }
        if (notifier)
            return;
        notifier = new QSocketNotifier(socket, type, this);
        connect(notifier, &QSocketNotifier::activated, this,
                [this, socket, event] { act(socket, event); });
    };
    want(watch.read, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
    want(watch.write, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
}

void CurlSession::unwatch(curl_socket_t socket)
{
    const auto found = m_watches.find(socket);
    if (found == m_watches.end())
        return;
    retire(found->second.read);
    retire(found->second.write);
    m_watches.erase(found);
}

void CurlSession::act(curl_socket_t socket, int events)
{
    if (!m_multi)
        return;
    int running = 0;
    // libcurl may call onSocket() and onTimer() before this returns, so the watches can change
    // under way.
    check(curl_multi_socket_action(m_multi, socket, events, &running), "a socket's action");
    int queued = 0;
    // One step can finish several transfers, so the queue is emptied. The result is copied because
    // the message does not outlive the handle's removal.
    while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE)
            m_results[message->easy_handle] = message->data.result;
    }
    // Comes last, when all results are stored, so a receiver can take them and remove or add
    // handles.
    Q_EMIT stepped();
}

} // namespace Shutterhoard
