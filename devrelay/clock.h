#pragma once

#include <QtGlobal>

#include <atomic>

namespace devrelay {

// The relay's time, in milliseconds since the epoch: the wall clock, or for tests a clock
// that starts at the wall clock's time and moves only when told to.
class Clock
{
public:
    explicit Clock(bool manual);

    qint64 now() const;
    bool manual() const { return manual_; }
    // Moves a manual clock forward; does nothing to the wall clock.
    void advance(qint64 ms);

private:
    const bool manual_;
    std::atomic<qint64> manualNow_;
};

} // namespace devrelay
