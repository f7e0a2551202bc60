#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A plain HTTP/1.1 server on 127.0.0.1 that answers each request with a scripted raw
// response, records every request, and can delay an answer, trickle it, or never answer.
// For tests of the client's envelope and of the faults a real relay seldom produces.
class ScriptedServer : public QObject
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method;
        QByteArray target; // "/api/state"
        QString path;      // "state": what follows "/api/"
        Headers headers;
        QByteArray body;

        bool hasHeader(const QByteArray &name) const;
        QByteArray header(const QByteArray &name) const; // first match, any letter case
        QJsonObject json() const;                        // the body, when it is an object
    };

    struct Response
    {
        QByteArray raw;       // written as it is
        int delayMs = 0;      // before the first byte
        bool hang = false;    // never answer
        int chunkBytes = 0;   // > 0: trickle `chunkBytes` every `chunkDelayMs`
        int chunkDelayMs = 0;
        bool close = false;   // close the connection after the last byte
    };

    // A complete answer with Content-Length; `body` as it is.
    static Response json(int status, const QByteArray &body, const Headers &extra = {});
    static Response raw(const QByteArray &bytes, bool close = true);

    explicit ScriptedServer(QObject *parent = nullptr);
    ~ScriptedServer() override;

    bool listen();
    QString origin() const; // "http://127.0.0.1:PORT"

    // The next answer for a path; answers for one path go out in the order they were added.
    void answer(const QString &path, const Response &response);
    // Used for a path whose queue is empty.
    void fallback(const QString &path, std::function<Response(const Request &)> handler);

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requests(const QString &path) const;
    int count(const QString &path) const { return int(requests(path).size()); }

signals:
    void received(const ScriptedServer::Request &request);

private:
    void onConnection();
    void onData(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Request &request);
    void write(QTcpSocket *socket, const Response &response);

    QTcpServer *m_server = nullptr;
    QList<Request> m_requests;
    QHash<QString, QQueue<Response>> m_queues;
    QHash<QString, std::function<Response(const Request &)>> m_fallbacks;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
