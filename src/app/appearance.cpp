#include "appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

Appearance::Appearance(QObject *parent) : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
}

bool Appearance::systemDark() const
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool Appearance::isDark(const QString &theme) const
{
    if (theme.isEmpty())
        return systemDark();
    return theme != QLatin1String("light");
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        emit changed();
    return false;
}
