/*
 * Turns passwords, sign-in tokens and short numeric codes into records that can be checked later,
 * all held in memory. A password becomes a self-describing text record that verify() splits and
 * recomputes; a session token is 32 random bytes, so one plain hash is enough to look it up. Codes
 * take the current time from the caller and so follow whichever clock it uses. The tables have no
 * lock of their own, so threads sharing one object must take turns.
 */
#include "auth.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace devrelay {

namespace {
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QByteArray randomBytes(int count)
{
    // generate() fills whole 32-bit words: 16 bytes are 4 words and 32 bytes are 8.
    Q_ASSERT(count % 4 == 0);
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + count));
    return bytes;
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray digest(const QString &token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}
} // namespace

bool isEmailAddress(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

QString randomToken()
{
    return QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace passwords {

QByteArray hash(const QString &password)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    return "pbkdf2-sha256$" + QByteArray::number(kIterations) + '$' + salt.toBase64() + '$'
        + derive(password, salt, kIterations).toBase64();
}

bool verify(const QString &password, const QByteArray &stored)
{
    // Neither base64 nor a decimal number contains '$', so a record from hash() splits into
    // exactly four parts: scheme, iterations, salt, key.
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    // The iteration count comes from the record, so changing kIterations leaves existing records
    // verifiable.
    return sameBytes(derive(password, QByteArray::fromBase64(parts[2]), iterations),
                     QByteArray::fromBase64(parts[3]));
}

} // namespace passwords

QString Sessions::open(const QString &user)
{
    const QString token = randomToken();
    users_.insert(digest(token), user);
    return token;
}

QString Sessions::userOf(const QString &token) const
{
    return token.isEmpty() ? QString() : users_.value(digest(token));
}

void Sessions::close(const QString &token)
{
    users_.remove(digest(token));
}

bool Codes::issue(const QString &email, const QString &purpose, qint64 nowMs, QString *code)
{
    // The cooldown ignores the purpose: a code issued at 0 ms blocks every purpose of that address
    // until 60000 ms. A refusal leaves *code untouched.
    auto sent = lastSent_.constFind(email);
    if (sent != lastSent_.cend() && nowMs - sent.value() < kCooldownMs)
        return false;
    *code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    // Replaces a pending code for the same address and purpose, and starts its failure count again
    // at zero.
    entries_.insert(email + QLatin1Char('\n') + purpose, Entry{*code, nowMs + kLifetimeMs, 0});
    lastSent_.insert(email, nowMs);
    lastCode_.insert(email, *code);
    return true;
}

bool Codes::consume(const QString &email, const QString &purpose, const QString &code, qint64 nowMs)
{
    const QString key = email + QLatin1Char('\n') + purpose;
    auto it = entries_.find(key);
    if (it == entries_.end())
        return false;
    // The end is exclusive: a code issued at 0 ms works at 599999 ms and is dropped at 600000 ms.
    if (it->expires <= nowMs) {
        entries_.erase(it);
        return false;
    }
    if (!sameBytes(it->code.toLatin1(), code.toLatin1())) {
        // The fifth wrong guess erases the entry, after which even the right code is refused.
        if (++it->failures >= kMaxFailures)
            entries_.erase(it);
        return false;
    }
    entries_.erase(it);
    return true;
}

QString Codes::lastIssued(const QString &email) const
{
    return lastCode_.value(email);
}

} // namespace devrelay
