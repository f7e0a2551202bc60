/*
 * Turns numbers and epoch seconds into display text, either in printf's locale-free style or in
 * the style of a given QLocale. The printf forms go through chars(), while the date forms take the
 * locale's short patterns and cut them down before formatting. Nothing here keeps state, so calls
 * may come in any order. Input that cannot be shown becomes a dash or an empty string, not an
 * error. saturatingAdd() stands apart as plain arithmetic.
 */
#include "figures.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace figures {

namespace {
// Shares far outside 0...100 are noise; printing them would spill hundreds of digits.
constexpr double kLargestShare = 1e9;
// QDateTime reaches far beyond what a person reads as a date.
constexpr int kLastYear = 9999;

QString chars(double value, std::chars_format format, int precision)
{
    // The largest double has 309 digits before the point, so with sign and point about 89 places
    // remain for decimals; a longer result takes the empty return below.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return {};
    // to_chars writes no terminating zero, so the length has to come from result.ptr.
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// The locale's short date without its year, the month as two digits.
QString monthDayFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Drop the year and the separator that ties it to the rest.
    const qsizetype start = format.indexOf(QLatin1Char('y'));
    if (start >= 0) {
        // With "M/d/yy", start is 4 and end becomes 6; from steps back over the slash to 3, which
        // leaves "M/d" and finally "MM/d".
        qsizetype end = start;
        while (end < format.size() && format.at(end) == QLatin1Char('y'))
            ++end;
        // A leading year has no separator before it, so the one after it goes: "yyyy/M/d" becomes
        // "M/d".
        if (start == 0) {
            while (end < format.size() && !format.at(end).isLetter())
                ++end;
            format.remove(0, end);
        } else {
            qsizetype from = start;
            while (from > 0 && !format.at(from - 1).isLetter())
                --from;
            // A suffix such as "年" belongs to the year.
            while (end < format.size() && !format.at(end).isLetter() && format.at(end).unicode() > 0x7F)
                ++end;
            format.remove(from, end - from);
        }
    }
    qsizetype m = format.indexOf(QLatin1Char('M'));
    if (m >= 0) {
        qsizetype e = m;
        while (e < format.size() && format.at(e) == QLatin1Char('M'))
            ++e;
        format.replace(m, e - m, QStringLiteral("MM"));
    }
    return format.trimmed();
}

// The locale's short time without seconds.
QString hourMinuteFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype s = format.indexOf(QLatin1Char('s'));
    // "h:mm:ss AP" loses the characters from the second colon up to the blank and becomes "h:mm
    // AP", so the day period survives.
    if (s > 0) {
        qsizetype from = s;
        while (from > 0 && !format.at(from - 1).isLetter())
            --from;
        qsizetype end = s;
        while (end < format.size() && (format.at(end) == QLatin1Char('s') || format.at(end) == QLatin1Char('z')
                                       || format.at(end) == QLatin1Char('.')))
            ++end;
        format.remove(from, end - from);
    }
    return format.trimmed();
}
} // namespace

QString printfFixed(double value, int decimals)
{
    return chars(value, std::chars_format::fixed, decimals);
}

QString printfGeneral(double value)
{
    return chars(value, std::chars_format::general, 6);
}

QString percent(double value, int decimals)
{
    if (!std::isfinite(value) || std::abs(value) > kLargestShare)
        return QStringLiteral("—");
    return printfFixed(value, decimals) + QLatin1Char('%');
}

QString integer(qint64 value, const QLocale &locale)
{
    return locale.toString(value);
}

QString decimal(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return QStringLiteral("—");
    const double tenths = std::round(value * 10) / 10;
    // 99.97 rounds to 100.0 and prints as 100. The 1e15 bound keeps the cast within qint64, and
    // the integer path shows -0.04 as 0, not as a negative zero.
    if (tenths == std::trunc(tenths) && std::abs(tenths) < 1e15)
        return locale.toString(qint64(tenths));
    return locale.toString(tenths, 'f', 1);
}

QString resetTime(qint64 seconds, const QLocale &locale)
{
    // The largest count of seconds whose milliseconds still fit in a qint64.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    if (seconds > limit || seconds < -limit)
        return {};
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    if (!when.isValid() || when.date().year() > kLastYear || when.date().year() < 1)
        return {};
    return locale.toString(when.date(), monthDayFormat(locale)) + QStringLiteral(", ")
        + locale.toString(when.time(), hourMinuteFormat(locale));
}

QString shortDateTime(qint64 seconds, const QLocale &locale)
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    // Clamping only prevents overflow: both limits lie some 292 million years away, so the year
    // check below still returns an empty string for them.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(std::clamp(seconds, -limit, limit));
    if (!when.isValid() || when.date().year() > kLastYear || when.date().year() < 1)
        return {};
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), hourMinuteFormat(locale));
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Only operands of the same sign can overflow, so the sign of b alone tells which end was
    // passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace figures
