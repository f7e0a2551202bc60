#pragma once

#include <QObject>
#include <QQmlEngine>

// The desktop's reduce-motion setting, where it can be read: GTK's "gtk-enable-animations"
// in settings.ini and KDE's AnimationDurationFactor of 0. Unreadable means motion allowed.
// The app feeds it to Theme.reducedMotion; views move only while Theme.moving.
class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)

public:
    // One instance for every engine, so a test can set the flag.
    static Motion *create(QQmlEngine *, QJSEngine *);
    static Motion *instance();

    bool reduced() const { return m_reduced; }
    // Tests set the flag; the app keeps what the desktop said at start.
    void setReduced(bool value);

    // Reads the setting from a config folder (the XDG config home).
    static bool readDesktop(const QString &configHome);
    static QString configHome();

signals:
    void reducedChanged();

private:
    Motion();
    bool m_reduced = false;
};
