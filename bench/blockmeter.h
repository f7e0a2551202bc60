#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

// The longest stretch the GUI thread stayed away from its event loop while this lives: the
// longest gap between the ticks of a 1 ms timer. It also sees work done inside event
// handling (a coroutine resumed by a reply or a worker), which the dispatcher's awake and
// aboutToBlock signals do not bracket under every dispatcher.
class BlockMeter
{
public:
    BlockMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    // Up to now, the stretch since the last tick included.
    double longestMs() const { return double(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
