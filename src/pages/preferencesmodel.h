#pragma once

#include "core/controller.h"

#include <QQmlEngine>
#include <QUrl>

// What the settings page shows of the account's preferences, read once per change of the
// preferences or the language, and the writes it makes: every setting but the language goes
// through Session::pref, the language through Session::changeLanguage.
class PreferencesModel : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    // "dark" when the preference is absent or empty; any other stored value as it is.
    Q_PROPERTY(QString theme READ theme NOTIFY changed)
    Q_PROPERTY(int color READ color NOTIFY changed)
    Q_PROPERTY(bool quiet READ quiet NOTIFY changed)
    // "mod" only for exactly "mod", else "enter".
    Q_PROPERTY(QString sendKey READ sendKey NOTIFY changed)
    Q_PROPERTY(QString sendHint READ sendHint NOTIFY changed)
    Q_PROPERTY(bool alerts READ alerts NOTIFY changed)
    Q_PROPERTY(QUrl updateLink READ updateLink NOTIFY changed)
    // The platform's own label of the send shortcut: "Ctrl+Return", "⌘ Return" on macOS.
    Q_PROPERTY(QString modLabel READ modLabel CONSTANT)

public:
    explicit PreferencesModel(QObject *parent = nullptr);
    PreferencesModel(Session *session, QObject *parent);

    QString theme() const { return m_theme; }
    int color() const { return m_color; }
    bool quiet() const { return m_quiet; }
    QString sendKey() const { return m_sendKey; }
    QString sendHint() const { return m_sendHint; }
    bool alerts() const { return m_alerts; }
    QUrl updateLink() const { return m_updateLink; }
    static QString modLabel();

    Q_INVOKABLE void setTheme(const QString &value);
    Q_INVOKABLE void setColor(int index);
    Q_INVOKABLE void setQuiet(bool on);
    Q_INVOKABLE void setSendKey(const QString &value);
    Q_INVOKABLE void setAlerts(bool on);
    Q_INVOKABLE void setLanguage(const QString &language);
    // Opens the update page in the browser; false when it could not be opened.
    Q_INVOKABLE bool openUpdates() const;
    Q_INVOKABLE void signOut();

signals:
    void changed();

private:
    void sync();

    QString m_theme;
    int m_color = 0;
    bool m_quiet = false;
    QString m_sendKey;
    QString m_sendHint;
    bool m_alerts = false;
    QUrl m_updateLink;
};
