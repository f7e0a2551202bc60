/*
 * Writes the unit after the number in Chinese; English adds an "s" unless n is exactly 1.
 */
#include "texts.h"

QString Texts::count(const QString &lang, qint64 n, const QString &unit, const QString &noun)
{
    const QString number = QString::number(n) + QLatin1Char(' ');
    if (lang == QLatin1String("zh"))
        return number + unit;
    return number + noun + (n == 1 ? QString() : QStringLiteral("s"));
}
