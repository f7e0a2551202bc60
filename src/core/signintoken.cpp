#include "signintoken.h"

#include "keychainqueue.h"

#include <QCoroSignal>
#include <QTimer>

namespace {
bool s_keychainOnLoopback = false;
}

QString SignInToken::keychainService() { return QStringLiteral("app.lumvark.Lumvark.auth"); }
void SignInToken::setKeychainOnLoopback(bool on) { s_keychainOnLoopback = on; }

SignInToken::SignInToken(const QUrl &origin, QObject *parent) : QObject(parent)
{
    const bool https = origin.scheme() == QLatin1String("https");
    if (!https && !(s_keychainOnLoopback && !origin.isEmpty())) {
        m_loaded = true;
        return;
    }
    m_keychain = new KeychainQueue(keychainService(), origin.toString(), this);
    m_keychain->read([this, alive = m_lifetime.ticket()](bool ok, const QByteArray &data) {
        if (!alive.live())
            return;
        // A sign-in or sign-out while the read ran wins over the stored value.
        if (ok && !m_changed)
            m_value = QString::fromUtf8(data);
        m_loaded = true;
    });
}

SignInToken::~SignInToken() { close(); }

void SignInToken::close()
{
    if (m_lifetime.closing())
        return;
    m_lifetime.close(); // wakes loaded(), which then ends with Cancelled
}

QCoro::Task<> SignInToken::loaded() { return until(&SignInToken::isLoaded); }
QCoro::Task<> SignInToken::stored() { return until(&SignInToken::settled); }
bool SignInToken::settled() const { return !m_keychain || !m_keychain->busy(); }

QCoro::Task<> SignInToken::until(bool (SignInToken::*done)() const)
{
    const Lifetime::Ticket alive = m_lifetime.ticket();
    alive.check();
    if ((this->*done)())
        co_return;
    // The wake-up source lives in this frame: QCoro resumes through a queued call on it,
    // which must survive the token and its queue going away.
    QTimer waker;
    waker.setSingleShot(true);
    QObject::connect(m_keychain, &KeychainQueue::jobFinished, &waker, [&waker] { waker.start(0); });
    const std::stop_callback onClose(alive.token(), [&waker] { waker.start(0); });
    while (!(this->*done)()) {
        co_await qCoro(&waker, &QTimer::timeout);
        alive.check();
    }
}

void SignInToken::save(const QString &value)
{
    const bool other = value != m_value;
    m_value = value;
    m_changed = true;
    if (other)
        emit changed();
    if (!m_keychain)
        return;
    m_keychain->remove();
    if (value.isEmpty())
        return;
    m_keychain->write(value.toUtf8(), [this, alive = m_lifetime.ticket()](bool ok) {
        if (!ok && alive.live())
            emit writeFailed();
    });
}
