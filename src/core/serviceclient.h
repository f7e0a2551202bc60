#pragma once

#include "item.h"
#include "lifetime.h"
#include "sessionoptions.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <memory>
#include <stop_token>

class DocumentParser;
class QNetworkAccessManager;
class QThreadPool;
class SignInToken;

// The one HTTP client of the service: the request envelope (JSON body over {"s": space},
// the "X-Lumvark" header, the cookie set by hand), the time and size limits, and the judging
// of answers. It signs in (keeps the cookie of "login" and "register") and says when the
// service rejected the sign-in.
class ServiceClient : public QObject
{
    Q_OBJECT

public:
    ServiceClient(const QUrl &origin, const Timings &timings, SignInToken &token, QObject *parent = nullptr);
    ~ServiceClient() override;

    QUrl origin() const { return m_origin; }
    QNetworkAccessManager *network() const { return m_network; }

    // Posts "api/" + path with `body` merged over {"s": space} and returns the answer
    // object. Throws Fault with the answer's "error" ("invalid" without one) for a status
    // other than 200, Fault("network") for an answer that is not a JSON object, too large,
    // or that arrives after the cookie changed, TransportError and ParseError as they
    // come, and Cancelled once `stop` is requested or the client closed.
    QCoro::Task<Item> post(QString path, QJsonObject body, QString space, std::stop_token stop = {});

    // Where large answers are parsed; the global pool unless set.
    void setWorkers(QThreadPool *workers) { m_workers = workers; }

    // Ends every request in flight with Cancelled; later ones fail at once.
    void close();

    // Test processes: any origin but 127.0.0.1 aborts the process when a client is made.
    static void restrictToLoopback();

signals:
    // The service answered "auth": the stored sign-in is no longer valid.
    void authRejected();

private:
    Lifetime m_lifetime;
    QUrl m_origin;
    Timings m_timings;
    SignInToken &m_token;
    QNetworkAccessManager *m_network = nullptr;
    QThreadPool *m_workers = nullptr;
    // Shared with a parse still running on a worker after this client is gone.
    std::shared_ptr<DocumentParser> m_parser;
};
