/*
 * Decides between dark and light from the session's theme, or from the desktop palette when the
 * theme is empty. Session changes and the application's palette event both end in changed(), which
 * makes bindings read again.
 */
#include "appearance.h"

#include "core/session.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

Appearance::Appearance(QObject *parent) : Appearance(nullptr, parent) {}

Appearance::Appearance(Session *session, QObject *parent) : Controller(session, parent)
{
    if (qApp)
        qApp->installEventFilter(this);
    // Bindings on `dark` follow the theme preference as well as the desktop.
    follow(&Appearance::changed, {&Session::derivedChanged});
}

bool Appearance::systemDark() const
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool Appearance::dark() const
{
    const Session *s = session();
    const QString theme = s ? s->theme() : QStringLiteral("dark");
    // Of the non-empty themes, only "light" is not dark; without a session the result is dark.
    return theme.isEmpty() ? systemDark() : theme != QLatin1String("light");
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        emit changed();
    return false;
}
