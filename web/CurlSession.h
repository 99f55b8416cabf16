#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <curl/curl.h>

#include <map>
#include <optional>

class QSocketNotifier;

namespace Shutterhoard {

// One libcurl multi handle driven by the Qt event loop of the thread that made it. It keeps
// connections open between transfers, so one session serves the program's life.
class CurlSession final : public QObject
{
    Q_OBJECT

public:
    explicit CurlSession(QObject *parent = nullptr);
    ~CurlSession() override;
    Q_DISABLE_COPY_MOVE(CurlSession)

    // Starts the transfer; what stopped it otherwise (empty when it was added).
    QString add(CURL *easy);
    // Why the session cannot drive its transfers any more; empty while it can.
    const QString &failure() const { return m_failure; }
    void remove(CURL *easy);
    // The result of an added transfer once libcurl has ended it; asked once.
    std::optional<CURLcode> takeResult(CURL *easy);
    // Whether the host of the address ("host:port") answered over HTTP/2 or later: a new
    // transfer to it may wait to share that connection instead of opening one.
    bool multiplexes(const QString &authority) const { return m_multiplexing.contains(authority); }
    void noteMultiplexing(const QString &authority) { m_multiplexing.insert(authority); }

Q_SIGNALS:
    // libcurl has done some work; emitted outside its callbacks, so slots may call back in.
    void stepped();

private:
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *session, void *);
    static int onTimer(CURLM *multi, long timeoutMs, void *session);
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void act(curl_socket_t socket, int events);
    bool check(CURLMcode code, const char *step);

    CURLM *m_multi = nullptr;
    QString m_failure;
    QTimer m_timeout;
    std::map<curl_socket_t, Watch> m_watches;
    std::map<CURL *, CURLcode> m_results;
    QSet<QString> m_multiplexing;
};

} // namespace Shutterhoard
