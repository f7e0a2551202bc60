#pragma once

#include <QObject>
#include <QQmlEngine>

// How many of the app's popups (menus, popovers, alerts, the sheet) are open now. The
// window's shortcuts do nothing while any is: they would act behind it.
class PopupCount : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // One count for the process, whichever engine asks.
    static PopupCount *instance();
    static PopupCount *create(QQmlEngine *, QJSEngine *);

    int count() const { return m_count; }
    bool anyOpen() const { return m_count > 0; }

signals:
    void countChanged();

private:
    friend class OpenPopup;
    PopupCount() = default;
    void add(int delta);

    int m_count = 0;
};

// One popup's share of the count, while `open` is true; a popup destroyed while open stops
// counting too. Our popup components hold one:
//   readonly property OpenPopup tracker: OpenPopup { open: menu.visible }
class OpenPopup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)

public:
    explicit OpenPopup(QObject *parent = nullptr) : QObject(parent) {}
    ~OpenPopup() override;

    bool open() const { return m_open; }
    void setOpen(bool open);

signals:
    void openChanged();

private:
    bool m_open = false;
};
