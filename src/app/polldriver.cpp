#include "polldriver.h"

#include "core/session.h"

#include <QTimer>

namespace {

// poll() reports its own failures through `offline`; nothing of it reaches the driver.
QCoro::Task<> quietly(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

PollDriver::PollDriver(QObject *parent) : Controller(parent) {}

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
    if (!m_active || !session()) {
        setRunning(false);
        return;
    }
    // Cancelling can resume the old loop synchronously (an aborted reply finishes at once);
    // start the new loop only after that has unwound.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation || !m_active || !session())
            return;
        m_stop = std::make_shared<std::stop_source>();
        setRunning(true);
        run(m_stop, generation);
    });
}

QCoro::Task<> PollDriver::run(std::shared_ptr<std::stop_source> stop, quint64 generation)
{
    try {
        co_await lifetime()(quietly(session()->poll(stop->get_token())));
    } catch (const Cancelled &) {
        co_return; // the driver is gone
    }
    if (m_generation == generation)
        setRunning(false);
}
