#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

// Reports a mouse press anywhere in the application that lands outside `area`, while
// `active`, and lets the press go on to whatever it hit. Installed on the application only
// while active, so a closed menu costs nothing.
class PressWatcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *area READ area WRITE setArea NOTIFY areaChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit PressWatcher(QObject *parent = nullptr);
    ~PressWatcher() override;

    QQuickItem *area() const { return m_area; }
    void setArea(QQuickItem *area);
    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void areaChanged();
    void activeChanged();
    void pressedOutside();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> m_area;
    bool m_active = false;
};
