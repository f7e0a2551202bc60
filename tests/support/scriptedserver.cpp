/*
 * Reads HTTP requests off raw sockets and answers them from a script. Bytes gather in a buffer per
 * connection until a whole request is there; it is recorded, announced by a signal, matched to a
 * response by path, and the response is written after its delay. A busy flag on the socket holds
 * back the next request until the current answer is out. All of this is driven by signals and
 * timers, so the event loop has to run.
 */
#include "scriptedserver.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Other codes still get a valid status line: 418 goes out as "418 Status".
    default: return "Status";
    }
}

// Set on a socket when a request is taken and cleared once its answer is written. A new socket
// lacks the property, which reads as false.
const char *const busyProperty = "scriptedBusy";

} // namespace

bool ScriptedServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray ScriptedServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// A body that is not valid JSON, or not an object, gives an empty object.
QJsonObject ScriptedServer::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// Extra headers are added to the two fixed ones and do not replace them, so passing another
// Content-Type sends both.
ScriptedServer::Response ScriptedServer::json(int status, const QByteArray &body, const Headers &extra)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: application/json\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &[key, value] : extra)
        out += key + ": " + value + "\r\n";
    out += "\r\n";
    out += body;
    Response r;
    r.raw = out;
    return r;
}

// Closes by default, because raw bytes may carry no Content-Length and the close then marks the
// end of the body.
ScriptedServer::Response ScriptedServer::raw(const QByteArray &bytes, bool close)
{
    Response r;
    r.raw = bytes;
    r.close = close;
    return r;
}

ScriptedServer::ScriptedServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedServer::onConnection);
}

ScriptedServer::~ScriptedServer()
{
    // Close every connection first, so a hung answer ends for the client too.
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *socket : sockets) {
        // Otherwise abort would emit disconnected and run the handler that changes m_buffers
        // during destruction.
        socket->disconnect(this);
        socket->abort();
    }
}

bool ScriptedServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString ScriptedServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void ScriptedServer::answer(const QString &path, const Response &response)
{
    m_queues[path].enqueue(response);
}

// A second handler for the same path replaces the first.
void ScriptedServer::fallback(const QString &path, std::function<Response(const Request &)> handler)
{
    m_fallbacks.insert(path, std::move(handler));
}

QList<ScriptedServer::Request> ScriptedServer::requests(const QString &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

void ScriptedServer::onConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // With its buffer gone, a late onData call for this socket returns at once.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedServer::onData(QTcpSocket *socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    // Bytes are stored even while the socket is busy; write calls this method again for them once
    // the answer is out.
    buffer += socket->readAll();
    if (socket->property(busyProperty).toBool())
        return; // one request at a time per connection
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    // For "POST /api/state HTTP/1.1" the path is "state"; a target outside /api/ keeps its full
    // text. A query string stays part of the path.
    request.path = QString::fromUtf8(request.target.startsWith("/api/") ? request.target.mid(5) : request.target);
    // Stays 0 without a Content-Length header, and the request then ends at the blank line.
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({key, value});
        if (key.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and length 20, 124 bytes are
    // needed. Until then nothing is consumed, and the headers are parsed afresh on the next
    // arrival.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    m_requests.append(request);
    // Set before the signal, so a handler that runs the event loop cannot start a second request
    // on this connection.
    socket->setProperty(busyProperty, true);
    emit received(request);
    respond(socket, request);
}

// A queued answer goes first, then the path's fallback, then a 404, so a forgotten script shows up
// as an error instead of a hang.
void ScriptedServer::respond(QTcpSocket *socket, const Request &request)
{
    Response response;
    QQueue<Response> &queue = m_queues[request.path];
    if (!queue.isEmpty())
        response = queue.dequeue();
    else if (const auto handler = m_fallbacks.value(request.path))
        response = handler(request);
    else
        response = json(404, R"({"error":"unscripted"})");
    // The socket stays busy, so later requests on this connection are buffered but not answered.
    if (response.hang)
        return;
    // The client may disconnect during the delay; the guard is then null and the answer is
    // dropped.
    const QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(response.delayMs, this, [this, guard, response] {
        if (guard)
            write(guard, response);
    });
}

void ScriptedServer::write(QTcpSocket *socket, const Response &response)
{
    const auto done = [this, socket, close = response.close] {
        if (close) {
            socket->disconnectFromHost();
            return;
        }
        socket->setProperty(busyProperty, false);
        // Bytes already buffered bring no new readyRead, so the next request has to be started
        // from here. Going through the event loop avoids recursion, and the timer lapses if the
        // socket is deleted.
        if (!m_buffers.value(socket).isEmpty())
            QTimer::singleShot(0, socket, [this, socket] { onData(socket); });
    };
    if (response.chunkBytes <= 0) {
        socket->write(response.raw);
        done();
        return;
    }
    // As a child of the socket, the timer ends with it, so a dropped connection stops the trickle.
    auto *timer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, offset, response, done] {
        // The last piece is clipped to what is left: 10 bytes in chunks of 4 go out as 4, 4 and 2.
        // The first piece also waits one chunkDelayMs.
        socket->write(response.raw.mid(*offset, response.chunkBytes));
        *offset += response.chunkBytes;
        if (*offset >= response.raw.size()) {
            timer->deleteLater();
            timer->stop();
            done();
        }
    });
    timer->start(response.chunkDelayMs);
}
