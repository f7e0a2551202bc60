/*
 * Holds the one set of drawing settings that every QML engine shares, and signals only when a
 * stored value really changes.
 */
#include "theme.h"

#include "core/palette.h"

Theme *Theme::instance()
{
    static Theme *theme = new Theme;
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = instance();
    // Without this an engine could treat the object as its own and delete it while other engines
    // still use it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

QColor Theme::accent() const { return palette::at(m_accentIndex); }

void Theme::setAccentIndex(int index)
{
    if (m_accentIndex == index)
        return;
    m_accentIndex = index;
    emit accentChanged();
}

void Theme::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

void Theme::setQuiet(bool quiet)
{
    if (m_quiet == quiet)
        return;
    m_quiet = quiet;
    emit movingChanged();
}

void Theme::setReducedMotion(bool reduced)
{
    if (m_reducedMotion == reduced)
        return;
    m_reducedMotion = reduced;
    emit movingChanged();
}
