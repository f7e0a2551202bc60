#include "polldriver.h"

#include "core/session.h"

#include <QPointer>
#include <QTimer>

PollDriver::PollDriver(QObject *parent) : QObject(parent), m_session(Session::instance()) {}

PollDriver::~PollDriver() { cancel(); }

void PollDriver::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    restart();
}

void PollDriver::cancel()
{
    if (m_stop)
        m_stop->request_stop();
    m_stop.reset();
}

void PollDriver::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

void PollDriver::restart()
{
    cancel();
    const quint64 generation = ++m_generation;
    if (!m_active || !m_session) {
        setRunning(false);
        return;
    }
    // Cancelling can resume the old loop synchronously (an aborted reply finishes at once);
    // start the new loop only after that has unwound.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation || !m_active)
            return;
        m_stop = std::make_shared<std::stop_source>();
        setRunning(true);
        [](QPointer<PollDriver> self, QPointer<Session> session, std::shared_ptr<std::stop_source> stop,
           quint64 generation) -> QCoro::Task<> {
            try {
                co_await session->poll(stop->get_token());
            } catch (...) {
                // poll() reports its own failures through `offline`.
            }
            if (self && self->m_generation == generation)
                self->setRunning(false);
        }(this, m_session, m_stop, generation);
    });
}
