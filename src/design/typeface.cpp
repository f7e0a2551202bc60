/*
 * Puts Inter at the head of the application's default font, or leaves that font alone when Inter
 * is missing.
 */
#include "typeface.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

QStringList Typeface::families()
{
    return {QStringLiteral("Inter"), QStringLiteral("Noto Sans CJK SC")};
}

bool Typeface::apply()
{
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(QStringLiteral("Inter"))) {
        qWarning("The Inter font is not installed (fonts-inter); using the platform's font");
        return false;
    }
    // Starting from the current font keeps its size and other settings.
    QFont font = QGuiApplication::font();
    font.setFamilies(families());
    // Hinting snaps Inter's stems to whole pixels and thickens the medium weight.
    font.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(font);
    return true;
}
