#pragma once

#include <QHash>
#include <QJsonObject>
#include "core/controller.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <functional>

// The sign-in view's state and rules: e-mail, password and e-mailed code, the four modes
// (password or code sign-in, account creation with or without a code), the code filter,
// the per-address cooldown of "Send code", and the "code", "login" and "register"
// requests. The desktop screen (Gate.qml) only lays it out.
class SignInForm : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool create READ create NOTIFY createChanged)
    Q_PROPERTY(bool byCode READ byCode NOTIFY byCodeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool credentials READ credentials WRITE setCredentials NOTIFY credentialsChanged)
    Q_PROPERTY(bool codeFocused READ codeFocused WRITE setCodeFocused NOTIFY codeFocusedChanged)
    Q_PROPERTY(bool needsCode READ needsCode NOTIFY needsCodeChanged)
    // The send button, evaluated every second and on every change of what it reads.
    Q_PROPERTY(int remaining READ remaining NOTIFY countdownChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY countdownChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY countdownChanged)
    Q_PROPERTY(bool sendReady READ sendReady NOTIFY countdownChanged)

public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    explicit SignInForm(QObject *parent = nullptr);
    // For tests: another session and a clock they drive.
    SignInForm(Session *session, Clock clock, QObject *parent = nullptr);

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString code() const { return m_code; }
    bool create() const { return m_create; }
    bool byCode() const { return m_byCode; }
    bool busy() const { return m_busy; }
    bool sending() const { return m_sending; }
    bool credentials() const { return m_credentials; }
    bool codeFocused() const { return m_codeFocused; }
    bool needsCode() const;
    QString normalizedEmail() const { return normalize(m_email); }

    void setEmail(const QString &value);
    void setPassword(const QString &value);
    // Keeps the ASCII digits of `value`, at most the first six.
    void setCode(const QString &value);
    void setCredentials(bool value);
    void setCodeFocused(bool value);

    int remaining() const;
    QString sendLabel() const;
    bool sendEnabled() const;
    bool sendReady() const;

    static QString normalize(const QString &email) { return email.trimmed().toLower(); }
    static QString filterCode(const QString &value);

    // The requests as they would be sent now.
    QJsonObject codeBody() const;
    QString enterPath() const;
    QJsonObject enterBody() const;

    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void enter();
    // Return in the password field: on to the code field when one is needed, else enter().
    Q_INVOKABLE void passwordReturn();
    // The form's two switches.
    Q_INVOKABLE void switchMethod();
    Q_INVOKABLE void switchAccount();
    // The landing step's buttons (sign in, create account) and Back.
    Q_INVOKABLE void start(bool createAccount);
    Q_INVOKABLE void back();
    // Re-reads the clock (the one-second tick does this too).
    Q_INVOKABLE void tick();

signals:
    void emailChanged();
    void passwordChanged();
    void codeChanged();
    void createChanged();
    void byCodeChanged();
    void busyChanged();
    void sendingChanged();
    void credentialsChanged();
    void codeFocusedChanged();
    void needsCodeChanged();
    void countdownChanged();
    // Keyboard focus should move into the code field.
    void focusCode();

private:
    void setCreate(bool value);
    void setByCode(bool value);
    void setBusy(bool value);
    void setSending(bool value);
    void requestCodeFocus();
    qint64 now() const { return m_clock(); }
    QCoro::Task<> requestCode(QString address, QJsonObject body);
    QCoro::Task<> signIn(QString path, QJsonObject body);

    Clock m_clock;
    QTimer m_tick;
    QString m_email;
    QString m_password;
    QString m_code;
    bool m_create = false;
    bool m_busy = false;
    bool m_byCode = false;
    bool m_sending = false;
    QHash<QString, qint64> m_resend; // normalised address -> earliest next send (ms)
    bool m_codeFocused = false;
    bool m_credentials = false;
    int m_lastRemaining = 0;
};
