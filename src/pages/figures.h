#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// How the pages write numbers and dates. The printf forms always use a point and round as
// C's printf does (ties to even on the exact binary value: "%.0f" of 62.5 is "62"); the
// locale forms follow the system's settings, not the app's language.
namespace figures {

// printf's "%.<decimals>f".
QString printfFixed(double value, int decimals);
// printf's "%g": at most six significant digits, no trailing zeros.
QString printfGeneral(double value);
// "%.1f%%" or "%.0f%%"; "—" for a value that is not finite or too large to be a share.
QString percent(double value, int decimals);
// The locale's integer form, with grouping separators.
QString integer(qint64 value, const QLocale &locale);
// The locale's decimal form with no or one fraction digit (42.5, 100, 7.3).
QString decimal(double value, const QLocale &locale);
// The month as two digits, the day, the hour and the minute in the locale's order and
// day-period style ("03/15, 2:30 PM" in a US English locale); "" when `seconds` is no
// date the calendar can show.
QString resetTime(qint64 seconds, const QLocale &locale);
// The locale's short date and time ("3/15/26 2:30 PM").
QString shortDateTime(qint64 seconds, const QLocale &locale);

// a + b, held at the 64-bit range instead of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b);

} // namespace figures
