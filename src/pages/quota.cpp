/*
 * Turns an agent's raw quota records into the figures shown for it. quotaWindows() is the filter
 * the other calculations start from: availableQuota() and allowance() each walk its result and
 * keep the lowest value, since the tightest window is the one that limits the agent. Because the
 * filter admits only windows with a readable share, both dereference usedShare() without testing
 * it again. The caller supplies the time, and should pass one `now` to related calls so that they
 * agree on which windows count.
 */
#include "quota.h"

#include "core/palette.h"
#include "figures.h"

#include <algorithm>

namespace quota {

namespace {
const QString kUsed = QStringLiteral("usedPercent");
const QString kResets = QStringLiteral("resetsAt");
constexpr double kDay = 86400;

bool resetAhead(const Item &window, double now)
{
    const QJsonValue reset = window.fields().value(kResets);
    if (!reset.isDouble())
        return true; // no reset time: counts for as long as the service sends it
    // Strictly before: a window whose reset equals `now` no longer counts.
    return now < double(Item::wholeNumber(reset));
}
} // namespace

std::optional<double> usedShare(const Item &window)
{
    const QJsonValue used = window.fields().value(kUsed);
    // The scale is percent, so true reads as 1 percent used, not as all of it.
    if (used.isBool())
        return used.toBool() ? 1.0 : 0.0;
    if (used.isDouble())
        return used.toDouble();
    return std::nullopt;
}

Items quotaWindows(const Item &agent, double now)
{
    Items out;
    for (const Item &window : agent.list(QStringLiteral("windows")))
        if (!window.isEmpty() && usedShare(window) && resetAhead(window, now))
            out.append(window);
    return out;
}

std::optional<double> availableQuota(const Item &agent, double now)
{
    std::optional<double> lowest;
    for (const Item &window : quotaWindows(agent, now)) {
        // Windows 30 and 85 percent used leave 70 and 15, so the result is 15. The clamp turns a
        // reported 120 into 0 left.
        const double left = std::clamp(100.0 - *usedShare(window), 0.0, 100.0);
        if (!lowest || left < *lowest)
            lowest = left;
    }
    return lowest;
}

std::optional<double> allowance(const Item &agent, double now)
{
    std::optional<double> lowest;
    for (const Item &window : quotaWindows(agent, now)) {
        const double seconds = double(window.num(kResets)) - now;
        if (seconds <= 0)
            continue;
        const double remaining = 100.0 - *usedShare(window);
        // Under a day counts as one day, or a reset minutes away would inflate the cap. With 60
        // left for three days and 40 left for five hours the values are 20 and 40, and the cap is
        // 20.
        const double value = std::max(remaining, 0.0) / std::max(seconds / kDay, 1.0);
        if (!lowest || value < *lowest)
            lowest = value;
    }
    return lowest;
}

QString windowLabel(const Item &window, bool zh)
{
    const qint64 minutes = window.num(QStringLiteral("windowDurationMins"));
    if (minutes == 0)
        return {};
    // Whole days are told from hours by the remainder: 10080 minutes gives 7 days and 1440 gives 1
    // day, while 90 gives 1.5h.
    if (minutes % 1440 != 0)
        return figures::printfGeneral(double(minutes) / 60.0) + QLatin1Char('h');
    return QString::number(minutes / 1440) + (zh ? QStringLiteral(" 天") : QStringLiteral("d"));
}

QColor brandColor(const Item &agent)
{
    const QString id = agent.id();
    if (id == QLatin1String("codex"))
        return palette::rgb(0x619DFF);
    if (id == QLatin1String("codebuddy"))
        return palette::at(2);
    return palette::at(4);
}

} // namespace quota
