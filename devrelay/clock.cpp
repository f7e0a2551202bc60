/*
 * Reads the wall clock, or in manual mode an atomic count that starts at construction time and
 * moves through advance().
 */
#include "clock.h"

#include <QDateTime>

namespace devrelay {

Clock::Clock(bool manual) : manual_(manual), manualNow_(QDateTime::currentMSecsSinceEpoch()) {}

qint64 Clock::now() const
{
    return manual_ ? manualNow_.load() : QDateTime::currentMSecsSinceEpoch();
}

void Clock::advance(qint64 ms)
{
    if (manual_)
        manualNow_ += ms;
}

} // namespace devrelay
