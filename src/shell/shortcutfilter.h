#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QWindow>

class QKeyEvent;

// The main window's three shortcuts, caught on the application before any focused item:
// a text field would otherwise take Ctrl+K (delete to the end of the line on Linux).
class ShortcutFilter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // Only keys that go to this window count.
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    enum Action { None, Sidebar, Find, Settings };
    Q_ENUM(Action)

    explicit ShortcutFilter(QObject *parent = nullptr);
    ~ShortcutFilter() override;

    // Ctrl+Meta+S (Control-Command-S on a Mac), Ctrl+K (Command-K), Ctrl+comma (Command-comma).
    static Action match(int key, Qt::KeyboardModifiers modifiers);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);

signals:
    void enabledChanged();
    void windowChanged();
    void toggleSidebar();
    void find();
    void settings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ours(QObject *receiver) const;

    bool m_enabled = true;
    QPointer<QWindow> m_window;
};
