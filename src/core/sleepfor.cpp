/*
 * Suspends the calling coroutine on a precise single-shot timer, which a stop request restarts at
 * zero through a queued call on the timer's own thread.
 */
#include "sleepfor.h"

#include <QCoroTimer>
#include <QTimer>

QCoro::Task<> sleepFor(std::chrono::milliseconds interval, std::stop_token stop)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(interval);
    const std::stop_callback wake(stop, [&timer] {
        QMetaObject::invokeMethod(&timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
    });
    co_await timer;
}
