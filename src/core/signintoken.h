#pragma once

#include "lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

class KeychainQueue;

// The sign-in cookie "lv": in memory for the loopback origin, also in the system keychain
// (one item per origin) for an HTTPS one. Keychain jobs run one at a time behind the
// in-memory value, which is always current.
class SignInToken : public QObject
{
    Q_OBJECT

public:
    explicit SignInToken(const QUrl &origin, QObject *parent = nullptr);
    ~SignInToken() override;

    QString value() const { return m_value; }
    bool isEmpty() const { return m_value.isEmpty(); }
    // Replaces the value at once; the keychain item is removed and, unless empty, written anew.
    void save(const QString &value);
    // Resolves when the stored value has been read (at once without a keychain); ends with
    // Cancelled when the token closes first.
    QCoro::Task<> loaded();
    // Resolves when no keychain job runs or waits (at once without a keychain); ends with
    // Cancelled when the token closes first.
    QCoro::Task<> stored();
    bool usesKeychain() const { return m_keychain != nullptr; }

    // Ends waiting tasks and drops keychain callbacks.
    void close();

    // The keychain item's service name; its account is the origin.
    static QString keychainService();
    // Tests only: use the keychain for the loopback origin too (set before constructing).
    static void setKeychainOnLoopback(bool on);

signals:
    // The value was replaced by another (signed in, out, or as someone else).
    void changed();
    // Writing the keychain item failed: the next launch starts signed out.
    void writeFailed();

private:
    bool isLoaded() const { return m_loaded; }
    bool settled() const;
    // Waits until `done` holds, looking again after each keychain job.
    QCoro::Task<> until(bool (SignInToken::*done)() const);

    Lifetime m_lifetime;
    KeychainQueue *m_keychain = nullptr;
    QString m_value;
    bool m_loaded = false;
    bool m_changed = false; // save() ran: a late keychain read must not win
};
