#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace devrelay {

// A plausible e-mail address: one "@", a dot in the domain, no blanks, at most 254 characters.
bool isEmailAddress(const QString &email);

// 32 random bytes from the system generator, base64url without padding: safe in a cookie.
QString randomToken();

// Salted PBKDF2-HMAC-SHA256; only the salt and the derived key are kept.
namespace passwords {
QByteArray hash(const QString &password);
bool verify(const QString &password, const QByteArray &stored);
} // namespace passwords

// Sign-in cookies. Only a digest of each token is kept, so the table itself holds nothing
// that could be replayed.
class Sessions
{
public:
    QString open(const QString &user);
    QString userOf(const QString &token) const;   // "" when unknown
    void close(const QString &token);

private:
    QHash<QByteArray, QString> users_;
};

// The six-digit codes that would be e-mailed: one per address and purpose, valid for
// ten minutes, used once, and dropped after a few wrong guesses.
class Codes
{
public:
    static constexpr qint64 kLifetimeMs = 10 * 60 * 1000;
    static constexpr qint64 kCooldownMs = 60 * 1000;
    static constexpr int kMaxFailures = 5;

    // False (nothing issued) while the address is within its resend cooldown.
    bool issue(const QString &email, const QString &purpose, qint64 nowMs, QString *code);
    bool consume(const QString &email, const QString &purpose, const QString &code, qint64 nowMs);
    QString lastIssued(const QString &email) const;   // for the test hook only

private:
    struct Entry {
        QString code;
        qint64 expires = 0;
        int failures = 0;
    };
    QHash<QString, Entry> entries_;      // key: email + "\n" + purpose
    QHash<QString, qint64> lastSent_;    // per address
    QHash<QString, QString> lastCode_;   // per address
};

// Accounts' secrets: password hashes by user id, the open sessions and the pending codes.
struct Auth {
    QHash<QString, QByteArray> credentials;
    Sessions sessions;
    Codes codes;
};

} // namespace devrelay
