/*
 * Catches three key combinations for one window and turns them into signals. The filter sits on
 * the application object from construction to destruction, so it sees events before their
 * receivers do. A matching key passes in two stages: its shortcut override is accepted, which
 * makes Qt send an ordinary key press, and that press emits the signal when it reaches the window.
 * A disabled filter, a missing window or an open popup lets keys through.
 */
#include "shortcutfilter.h"

#include "design/popupcount.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

ShortcutFilter::ShortcutFilter(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

ShortcutFilter::~ShortcutFilter()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

ShortcutFilter::Action ShortcutFilter::match(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is dropped before comparing; the other modifiers must match exactly, so
    // Ctrl+Shift+K gives None.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_S && mods == (Qt::ControlModifier | Qt::MetaModifier))
        return Sidebar;
    if (key == Qt::Key_K && mods == Qt::ControlModifier)
        return Find;
    if (key == Qt::Key_Comma && mods == Qt::ControlModifier)
        return Settings;
    return None;
}

void ShortcutFilter::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void ShortcutFilter::setWindow(QWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

bool ShortcutFilter::ours(QObject *receiver) const
{
    if (!m_window)
        return false;
    if (receiver == m_window)
        return true;
    // An item counts by the window it is in now. One outside any window gives null, which cannot
    // equal m_window here.
    if (auto *item = qobject_cast<QQuickItem *>(receiver))
        return static_cast<QWindow *>(item->window()) == m_window.data();
    return false;
}

bool ShortcutFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Both types let through are QKeyEvents, which the cast below relies on.
    if (!m_enabled || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Action action = match(key->key(), key->modifiers());
    // Behind an open menu, popover, alert or sheet the keys belong to it, not the window.
    if (action == None || !ours(watched) || PopupCount::instance()->anyOpen())
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so no shortcut or text field takes it; the key press follows.
        event->accept();
        return true;
    }
    // The window sees the key press before any of its items: act there, once.
    if (watched != m_window)
        return false;
    event->accept();
    // A held key is swallowed without a signal: the action runs once, and the repeats do not reach
    // the focused item.
    if (key->isAutoRepeat())
        return true;
    switch (action) {
    case Sidebar:
        emit toggleSidebar();
        break;
    case Find:
        emit find();
        break;
    case Settings:
        emit settings();
        break;
    case None:
        break;
    }
    return true;
}
