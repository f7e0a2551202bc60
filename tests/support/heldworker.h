#pragma once

#include "core/documentwork.h"
#include "core/session.h"

#include <QObject>
#include <QSemaphore>
#include <QThreadPool>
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
    // Whether the next document's work has been given.
    bool scheduled() const { return m_scheduled; }
    void release() { m_gate.release(); }

private:
    QSemaphore m_gate;
    QThreadPool m_pool;
    QObject m_owner;
    bool m_scheduled = false;
};
