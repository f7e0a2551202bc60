/*
 * Tells its owner when the mouse goes down outside a given item. While active, the object is an
 * event filter on the application; it picks out presses delivered to the window that holds the
 * item and compares their position with the item's bounds.
 */
#include "presswatcher.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickWindow>

PressWatcher::PressWatcher(QObject *parent) : QObject(parent) {}

PressWatcher::~PressWatcher() { setActive(false); }

void PressWatcher::setArea(QQuickItem *area)
{
    if (m_area == area)
        return;
    m_area = area;
    emit areaChanged();
}

void PressWatcher::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // The instance is null once the application is destroyed, and no filter is left to remove
    // then.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (active)
            app->installEventFilter(this);
        else
            app->removeEventFilter(this);
    }
    emit activeChanged();
}

bool PressWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Presses reach the window first; the same press then goes on to its items.
    if (event->type() == QEvent::MouseButtonPress && m_area && qobject_cast<QQuickWindow *>(watched)
        && watched == m_area->window()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const QPointF local = m_area->mapFromScene(press->scenePosition());
        // The right and bottom edges are exclusive: with a width of 100, x = 99.5 is inside and x
        // = 100 outside.
        const bool inside = local.x() >= 0 && local.y() >= 0 && local.x() < m_area->width() && local.y() < m_area->height();
        if (!inside)
            emit pressedOutside();
    }
    return false;
}
