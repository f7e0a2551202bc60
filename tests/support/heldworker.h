#pragma once

#include "core/documentwork.h"
#include "core/session.h"
#include "scriptedserver.h"
#include "sessiontesting.h"

#include <QJsonDocument>
#include <QObject>
#include <QSemaphore>
#include <QThreadPool>
#include <memory>
#include <utility>

// The document worker of a session under test, held once the controllers have given it
// their work for the next document, so a test can change things meanwhile and then let the
// document go on. Give pool() to the session's options before the session is made.
class HeldWorker
{
public:
    HeldWorker() { m_pool.setMaxThreadCount(1); }
    ~HeldWorker()
    {
        m_gate.release(100);
        m_pool.waitForDone();
    }
    HeldWorker(const HeldWorker &) = delete;
    HeldWorker &operator=(const HeldWorker &) = delete;

    QThreadPool *pool() { return &m_pool; }
    // The next document's work waits on the worker until release().
    void holdNext(Session &s)
    {
        s.documentWork().add(&m_owner, [this](const Item &) {
            if (!std::exchange(m_scheduled, true))
                m_pool.start([this] { m_gate.acquire(); });
            return DocumentWork::Job();
        });
    }
    // The worker waits from now until release().
    void hold()
    {
        m_pool.start([this] { m_gate.acquire(); });
    }
    // Whether the next document's work has been given.
    bool scheduled() const { return m_scheduled; }
    void release() { m_gate.release(); }

private:
    QSemaphore m_gate;
    QThreadPool m_pool;
    QObject m_owner;
    bool m_scheduled = false;
};

// A session signed in against a scripted relay, in English, whose document worker is held
// by `worker` when asked.
struct HeldSession
{
    ScriptedServer server;
    std::unique_ptr<Session> session;
    // Last, so its worker is let go and done before the session goes.
    HeldWorker worker;

    // Signs in with `first` as the first document; what failed, or "".
    QString signIn(const QJsonObject &first)
    {
        if (!server.listen())
            return QStringLiteral("listen");
        SessionOptions options = testOptions(server.origin());
        options.workers = worker.pool();
        session = std::make_unique<Session>(options);
        session->setLang(QStringLiteral("en"));
        return scriptedSignIn(*session, server, "tok", first);
    }
    // Has the next refresh fetch `document`, holds the worker once it is given its work, and
    // starts the refresh.
    QCoro::Task<> refreshHeld(const QJsonObject &document)
    {
        worker.holdNext(*session);
        server.answer(QStringLiteral("state"),
                      ScriptedServer::json(200, QJsonDocument(document).toJson(QJsonDocument::Compact)));
        return session->refresh();
    }
};
