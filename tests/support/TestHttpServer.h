#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

class QSslConfiguration;
class QTcpSocket;

namespace Shutterhoard::Testing {

// How a route answers.
enum class ReplyMode {
    Normal,          // Content-Length and the whole body, connection kept alive
    NoAnswer,        // reads the request and never answers
    StallBeforeBody, // sends the head, then nothing
    StallMidBody,    // sends the head and half the body, then nothing
    ShortBody,       // announces the whole length, sends half, closes
    ResetMidBody,    // sends the head and half the body, then aborts the connection
    Drip,            // the head, then 64 bytes of the body every 10 ms
    Chunked,         // chunked transfer encoding
    CloseDelimited,  // no length: the body ends when the connection closes
    TrickleHead,     // the status line, then one header line every 100 ms, never ending
    Crawl,           // the head, then one byte of the body every 100 ms
};

struct Route
{
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    ReplyMode mode = ReplyMode::Normal;
    // Answers the first requests with this status (429, 503) instead, then as above.
    int busyAnswers = 0;
    int busyStatus = 429;
    QByteArray retryAfter;   // the busy answers' Retry-After, when not empty
    int delayMs = 0;         // the answer comes this long after the request
    bool busyCloses = false; // the busy answers say "Connection: close" and close it
    bool held = false;       // no answer until the test releases the path
};

struct RecordedRequest
{
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    qint64 atMs = 0;                       // since the server started listening
    qint64 answeredMs = -1;                // when its answer was written; -1 while none was
    // The same two moments as places in the server's one sequence of arrivals and answers:
    // orders that hold however slowly the machine runs.
    int arrivedStep = 0;
    int answeredStep = -1;
};

// A small HTTP/1.1 server on 127.0.0.1 with canned answers per path and a record of every
// request. It runs on the test's thread, beside the code under test.
class TestHttpServer final : public QObject
{
    Q_OBJECT

public:
    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool listen();
    // Serves https with the given certificate and key instead of http.
    bool listenTls(const QSslConfiguration &configuration);
    QString url(const QString &path = QString()) const;

    void setRoute(const QByteArray &path, const Route &route);
    Route route(const QByteArray &path) const { return m_routes.value(path, m_fallback); }
    void serve(const QByteArray &path, const QByteArray &body, int status = 200);
    // A page as today's site sends it: "Content-Type: text/html; charset=utf-8".
    void servePage(const QByteArray &path, const QByteArray &body);
    void redirect(const QByteArray &path, const QString &location, int status = 302);
    // Takes requests for the path and never answers them.
    void stall(const QByteArray &path);
    // Keeps the path's answers back, its route otherwise unchanged, until release(path).
    void hold(const QByteArray &path);
    // Writes the answers held for the path, oldest first, and answers its later requests at once.
    void release(const QByteArray &path);
    // The requests under the path prefix whose answers are held now.
    int heldCount(QByteArrayView prefix = {}) const;
    // Answers every request for the path, whatever its query, with what the handler makes of it.
    using Handler = std::function<Route(const RecordedRequest &request)>;
    void setHandler(const QByteArray &path, Handler handler);
    // The answer to a path without a route of its own; 404 unless set.
    void setFallback(const Route &route) { m_fallback = route; }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<QByteArray> requestedPaths() const;
    // The most requests under the path prefix that were open, asked and not yet answered, at
    // one moment.
    int mostOpenAtOnce(QByteArrayView prefix) const;
    void clearRequests() { m_requests.clear(); }
    void clearRoutes();
    int acceptedConnections() const { return m_acceptedConnections; }
    // The server's clock, the one of the recorded requests' times.
    qint64 elapsedMs() const { return m_clock.elapsed(); }

signals:
    // A request was read and recorded, and answered or held as its route says.
    void requestArrived(const QByteArray &path);

private:
    struct HeldAnswer
    {
        QPointer<QTcpSocket> socket;
        Route route;
        qsizetype request;
    };

    void accept();
    void readRequests(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Route &route, qsizetype request);
    void write(QTcpSocket *socket, const Route &route);
    int nextStep() { return ++m_steps; }

    std::unique_ptr<QTcpServer> m_server;
    QHash<QByteArray, Route> m_routes;
    QHash<QByteArray, Handler> m_handlers; // by path without the query
    Route m_fallback;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<HeldAnswer> m_held;
    int m_acceptedConnections = 0;
    int m_steps = 0;
    QElapsedTimer m_clock;
};

} // namespace Shutterhoard::Testing
