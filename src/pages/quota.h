#pragma once

#include "core/item.h"

#include <QColor>
#include <optional>

// What the pages make of an agent's quota windows. Pure functions of one agent record (an
// element of a device's "agents") and the time `now`, in seconds since the epoch.
namespace quota {

// The windows that still count, in order: not empty, a numeric "usedPercent", and a reset
// that is missing, not a number, or still ahead of `now`.
Items quotaWindows(const Item &agent, double now);
// The percent left (0...100) of the most constrained counting window; none without one.
std::optional<double> availableQuota(const Item &agent, double now);
// The suggested daily cap: what is left of each window with a future reset, spread over
// the days to that reset (at least one), the lowest of them; none when no window has one.
std::optional<double> allowance(const Item &agent, double now);
// "5h", "1.5h", "7 天" / "7d", or "" without a duration.
QString windowLabel(const Item &window, bool zh);
// The colour of the agent's vendor on bars (fixed, whatever the accent).
QColor brandColor(const Item &agent);
// The window's used share; none when "usedPercent" is not a JSON number or boolean.
std::optional<double> usedShare(const Item &window);

} // namespace quota
