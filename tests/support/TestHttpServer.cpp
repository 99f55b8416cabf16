/*
 * Answers HTTP requests from canned routes and records when each came and was answered. A socket's
 * bytes gather in m_pending until a request head is complete; readRequests() then records the
 * request, picks a handler, a route or the fallback, and passes the result to answer(). That one
 * holds it, delays it or has write() send it in the route's mode. Held and delayed answers refer
 * to their request by its index in m_requests. All of it runs on signals and timers, so the
 * thread's event loop must turn for anything to be answered.
 */
#include "TestHttpServer.h"

#include <algorithm>
#include <utility>

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace Shutterhoard::Testing {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    // Other codes still go out with their number, such as "410 Status".
    default:
        return "Status";
    }
}

QByteArray head(const Route &route, bool withLength)
{
    QByteArray text =
        "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
    // The length is that of the whole body even when the mode sends just half of it, which is how
    // a short body becomes noticeable to the client.
    if (withLength)
        text += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    if (route.mode == ReplyMode::Chunked)
        text += "Transfer-Encoding: chunked\r\n";
    if (route.mode == ReplyMode::CloseDelimited)
        text += "Connection: close\r\n";
    for (const auto &[name, value] : route.headers)
        text += name + ": " + value + "\r\n";
    return text + "\r\n";
}

QByteArray chunked(const QByteArray &body)
{
    constexpr qsizetype Piece = 1000;
    QByteArray text;
    // A body of 2500 bytes goes out as pieces of 1000, 1000 and 500, announced in hexadecimal as
    // 3e8, 3e8 and 1f4, then the closing 0. An empty body is the closing 0 alone.
    for (qsizetype at = 0; at < body.size(); at += Piece) {
        const QByteArray piece = body.mid(at, Piece);
        text += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return text + "0\r\n\r\n";
}

// Sends the body a piece every interval. What a starved timer missed goes out with the next
// piece: the pace holds on a loaded machine.
void sendPaced(QTcpSocket *socket, const QByteArray &body, qsizetype piece, int intervalMs)
{
    // As the socket's child, the timer ends with the connection. The count and the clock are
    // shared pointers because they must outlive this call and the lambda's own copies are const.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, socket, [=] {
        // The division comes first and drops the fraction, so whole intervals count. With 64 bytes
        // every 10 ms, 35 ms make 3 intervals and 192 bytes due; if 64 were sent, the next 128 go
        // out together.
        const qsizetype due = qMin(body.size(), clock->elapsed() / intervalMs * piece);
        if (due > *sent)
            socket->write(body.mid(*sent, due - *sent));
        *sent = qMax(*sent, due);
        if (*sent >= body.size())
            timer->deleteLater();
    });
    timer->start(intervalMs);
}

} // namespace

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    // Sets the 404 fallback; a default Route would answer 200 with an empty body.
    clearRoutes();
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listen()
{
    m_clock.start();
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::newConnection, this, &TestHttpServer::accept);
    // Port 0 lets the system choose a free port, so servers can run side by side. url() reads that
    // port and therefore needs a listening server.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool TestHttpServer::listenTls(const QSslConfiguration &configuration)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    // QSslServer queues a connection once its handshake is done, later than newConnection, so
    // accept() must wait for this signal to find it.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::accept);
    m_server = std::move(server);
    m_clock.start();
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString TestHttpServer::url(const QString &path) const
{
    const bool tls = qobject_cast<QSslServer *>(m_server.get()) != nullptr;
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_server->serverPort())
        .arg(path);
}

void TestHttpServer::setRoute(const QByteArray &path, const Route &route)
{
    m_routes.insert(path, route);
}

void TestHttpServer::serve(const QByteArray &path, const QByteArray &body, int status)
{
    Route route;
    route.status = status;
    route.body = body;
    setRoute(path, route);
}

void TestHttpServer::servePage(const QByteArray &path, const QByteArray &body)
{
    Route route;
    route.body = body;
    route.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    setRoute(path, route);
}

void TestHttpServer::stall(const QByteArray &path)
{
    Route route;
    route.mode = ReplyMode::NoAnswer;
    setRoute(path, route);
}

void TestHttpServer::hold(const QByteArray &path)
{
    // A path without a route gets a copy of the fallback as its own route, so the hold touches no
    // other path.
    Route held = route(path);
    held.held = true;
    setRoute(path, held);
}

void TestHttpServer::release(const QByteArray &path)
{
    if (const auto found = m_routes.find(path); found != m_routes.end())
        found->held = false;
    // The list is emptied first and refilled with the answers of other paths, which keep their
    // order.
    const QList<HeldAnswer> held = std::exchange(m_held, {});
    for (const HeldAnswer &waiting : held) {
        if (m_requests.value(waiting.request).path != path) {
            m_held.append(waiting);
        } else if (waiting.socket) {
            // The waiting copy carries its own held flag. Left set, answer() would put it straight
            // back into m_held.
            Route route = waiting.route;
            route.held = false;
            answer(waiting.socket, route, waiting.request);
        }
    }
}

int TestHttpServer::heldCount(QByteArrayView prefix) const
{
    return int(std::count_if(m_held.begin(), m_held.end(), [&](const HeldAnswer &answer) {
        // An answer whose connection has gone is not counted, as nobody waits for it.
        return answer.socket && m_requests.value(answer.request).path.startsWith(prefix);
    }));
}

void TestHttpServer::redirect(const QByteArray &path, const QString &location, int status)
{
    Route route;
    route.status = status;
    route.body = "moved";
    route.headers.append({"Location", location.toUtf8()});
    setRoute(path, route);
}

void TestHttpServer::setHandler(const QByteArray &path, Handler handler)
{
    m_handlers.insert(path, std::move(handler));
}

void TestHttpServer::clearRoutes()
{
    m_routes.clear();
    m_handlers.clear();
    m_fallback = Route{404, "not found", {}, ReplyMode::Normal, 0, 429, {}};
    // Held answers are dropped unwritten, while the recorded requests stay.
    m_held.clear();
}

int TestHttpServer::mostOpenAtOnce(QByteArrayView prefix) const
{
    int most = 0;
    for (const RecordedRequest &request : m_requests) {
        if (!request.path.startsWith(prefix))
            continue;
        // The number of open requests rises only when one arrives, so looking at each arrival
        // finds the peak. If A arrives at step 1, B at 2, A is answered at 3 and C arrives at 4,
        // the counts are 1, 2 and 2, so the result is 2. Each request counts itself.
        const auto open =
            std::count_if(m_requests.begin(), m_requests.end(), [&](const auto &other) {
                return other.path.startsWith(prefix) && other.arrivedStep <= request.arrivedStep &&
                       (other.answeredStep < 0 || other.answeredStep > request.arrivedStep);
            });
        most = qMax(most, int(open));
    }
    return most;
}

QList<QByteArray> TestHttpServer::requestedPaths() const
{
    QList<QByteArray> paths;
    for (const RecordedRequest &request : m_requests)
        paths.append(request.path);
    return paths;
}

void TestHttpServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_acceptedConnections;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffer goes with its socket, so a later socket at the same address does not
            // start with old bytes.
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::readRequests(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    // One read may bring part of a head, which stays in the buffer for the next, or several
    // requests, which are answered in turn.
    for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest request{requestLine.value(0), requestLine.value(1), {}, m_clock.elapsed()};
        request.arrivedStep = nextStep();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // Recorded before it is answered, because answer() and the holding functions find the
        // request by this index.
        m_requests.append(request);
        const qsizetype index = m_requests.size() - 1;
        // Routes match the path with its query, handlers without it, and a handler wins when both
        // exist. The iterator is not const because the busy count is lowered in the stored route:
        // with busyAnswers at 2, the third request gets the normal answer.
        const auto route = m_routes.find(request.path);
        const qsizetype query = request.path.indexOf('?');
        const auto handler =
            m_handlers.constFind(query < 0 ? request.path : request.path.left(query));
        if (handler != m_handlers.cend()) {
            answer(socket, (*handler)(request), index);
        } else if (route != m_routes.end() && route->busyAnswers > 0) {
            --route->busyAnswers;
            Route busy{route->busyStatus, "slow down", {}, ReplyMode::Normal, 0, 429, {}};
            // The busy answer is a fresh Route, so the hold must be carried over. The route's
            // delay is not.
            busy.held = route->held;
            if (!route->retryAfter.isEmpty())
                busy.headers.append({"Retry-After", route->retryAfter});
            if (route->busyCloses)
                busy.headers.append({QByteArray("Connection"), QByteArray("close")});
            answer(socket, busy, index);
            if (route->busyCloses)
                socket->disconnectFromHost();
        } else {
            answer(socket, route != m_routes.end() ? *route : m_fallback, index);
        }
        // Comes after the answer, so a listener already finds the request recorded, and its answer
        // too unless that is held or delayed.
        emit requestArrived(request.path);
        // An aborted socket has already run the disconnected handler, which removed this buffer
        // from m_pending. Returning here keeps the loop from touching a dead reference; the socket
        // itself lives on until deleteLater takes effect.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void TestHttpServer::answer(QTcpSocket *socket, const Route &route, qsizetype request)
{
    // Holding comes before the delay, so a delay starts to run at the release.
    if (route.held) {
        m_held.append(HeldAnswer{socket, route, request});
        return;
    }
    // The route is copied, since the caller's may be gone when a delayed answer is written.
    const auto written = [this, socket, route, request] {
        write(socket, route);
        // The list may have been cleared while the answer waited, and then there is no entry to
        // mark.
        if (request < m_requests.size()) {
            m_requests[request].answeredMs = m_clock.elapsed();
            m_requests[request].answeredStep = nextStep();
        }
    };
    // With the socket as context, the delayed answer is dropped if the socket is deleted first.
    if (route.delayMs > 0)
        QTimer::singleShot(route.delayMs, socket, written);
    else
        written();
}

void TestHttpServer::write(QTcpSocket *socket, const Route &route)
{
    const QByteArray &body = route.body;
    // Rounded down: 5 bytes give a half of 2.
    const QByteArray half = body.left(body.size() / 2);
    switch (route.mode) {
    case ReplyMode::Normal:
        socket->write(head(route, true) + body);
        break;
    case ReplyMode::NoAnswer:
        break;
    case ReplyMode::StallBeforeBody:
        socket->write(head(route, true));
        break;
    case ReplyMode::StallMidBody:
        socket->write(head(route, true) + half);
        break;
    case ReplyMode::ShortBody:
        socket->write(head(route, true) + half);
        socket->disconnectFromHost();
        break;
    case ReplyMode::ResetMidBody:
        socket->write(head(route, true) + half);
        // abort() discards what is still buffered, so the half must be handed to the system before
        // it. disconnectFromHost() in the other modes sends pending bytes first and needs no
        // flush.
        socket->flush();
        socket->abort();
        break;
    case ReplyMode::Chunked:
        socket->write(head(route, false) + chunked(body));
        break;
    case ReplyMode::CloseDelimited:
        socket->write(head(route, false) + body);
        socket->disconnectFromHost();
        break;
    case ReplyMode::TrickleHead: {
        // No blank line ever follows, so the client keeps getting bytes but never a complete head.
        // The route's status and headers play no part here.
        socket->write("HTTP/1.1 200 OK\r\n");
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("X-Wait: 1\r\n"); });
        timer->start(100);
        break;
    }
    case ReplyMode::Crawl:
        socket->write(head(route, true));
        // About 10 bytes a second, against some 6400 for Drip.
        sendPaced(socket, body, 1, 100);
        break;
    case ReplyMode::Drip:
        socket->write(head(route, true));
        sendPaced(socket, body, 64, 10);
        break;
    }
}

} // namespace Shutterhoard::Testing
