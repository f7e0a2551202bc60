#include "signinform.h"

#include "core/session.h"

#include <QDateTime>

SignInForm::SignInForm(QObject *parent)
    : SignInForm(Session::instance(), [] { return QDateTime::currentMSecsSinceEpoch(); }, parent)
{
}

SignInForm::SignInForm(Session *session, Clock clock, QObject *parent)
    : QObject(parent), m_session(session), m_clock(std::move(clock))
{
    if (m_session) {
        connect(m_session, &Session::otpChanged, this, &SignInForm::needsCodeChanged);
        connect(m_session, &Session::langChanged, this, &SignInForm::countdownChanged);
    }
    connect(this, &SignInForm::createChanged, this, &SignInForm::needsCodeChanged);
    connect(this, &SignInForm::byCodeChanged, this, &SignInForm::needsCodeChanged);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &SignInForm::tick);
    m_tick.start();
}

bool SignInForm::needsCode() const
{
    if (m_create)
        return m_session && m_session->otp();
    return m_byCode;
}

QString SignInForm::filterCode(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            out.append(c);
            if (out.size() == 6)
                break;
        }
    }
    return out;
}

void SignInForm::setEmail(const QString &value)
{
    if (m_email == value)
        return;
    m_email = value;
    emit emailChanged();
    setCode(QString());
    emit countdownChanged();
}

void SignInForm::setPassword(const QString &value)
{
    if (m_password == value)
        return;
    m_password = value;
    emit passwordChanged();
}

void SignInForm::setCode(const QString &value)
{
    const QString filtered = filterCode(value);
    if (filtered != m_code) {
        m_code = filtered;
        emit codeChanged();
    } else if (filtered != value) {
        // The field holds what was typed; tell it to show the filtered text again.
        emit codeChanged();
    }
}

void SignInForm::setCredentials(bool value)
{
    if (m_credentials == value)
        return;
    m_credentials = value;
    emit credentialsChanged();
}

void SignInForm::setCodeFocused(bool value)
{
    if (m_codeFocused == value)
        return;
    m_codeFocused = value;
    emit codeFocusedChanged();
}

void SignInForm::setCreate(bool value)
{
    if (m_create == value)
        return;
    m_create = value;
    emit createChanged();
}

void SignInForm::setByCode(bool value)
{
    if (m_byCode == value)
        return;
    m_byCode = value;
    emit byCodeChanged();
}

void SignInForm::setBusy(bool value)
{
    if (m_busy == value)
        return;
    m_busy = value;
    emit busyChanged();
}

void SignInForm::setSending(bool value)
{
    if (m_sending == value)
        return;
    m_sending = value;
    emit sendingChanged();
    emit countdownChanged();
}

void SignInForm::requestCodeFocus()
{
    setCodeFocused(true);
    emit focusCode();
}

// Send button ------------------------------------------------------------------------------

int SignInForm::remaining() const
{
    const qint64 at = now();
    const qint64 deadline = m_resend.value(normalizedEmail(), at);
    const qint64 left = deadline - at;
    // Whole seconds, rounded up.
    return left <= 0 ? int(left / 1000) : int((left + 999) / 1000);
}

QString SignInForm::sendLabel() const
{
    if (!m_session)
        return {};
    if (m_sending)
        return m_session->l(QStringLiteral("发送中…"), QStringLiteral("Sending…"));
    const int n = remaining();
    if (n < 1)
        return m_session->l(QStringLiteral("发送验证码"), QStringLiteral("Send code"));
    return m_session->l(QString::number(n) + QStringLiteral(" 秒后重发"),
                        QStringLiteral("Resend in ") + QString::number(n) + QLatin1Char('s'));
}

bool SignInForm::sendEnabled() const { return remaining() <= 0 && !normalizedEmail().isEmpty(); }
// The accent colour follows the same rule as the enabled state.
bool SignInForm::sendReady() const { return sendEnabled(); }

void SignInForm::tick()
{
    const int n = remaining();
    if (n != m_lastRemaining || n > 0) {
        m_lastRemaining = n;
        emit countdownChanged();
    }
}

// Requests ---------------------------------------------------------------------------------

QJsonObject SignInForm::codeBody() const
{
    return {{QStringLiteral("email"), normalizedEmail()},
            {QStringLiteral("purpose"), m_create ? QStringLiteral("register") : QStringLiteral("login")}};
}

QString SignInForm::enterPath() const
{
    return m_create ? QStringLiteral("register") : QStringLiteral("login");
}

QJsonObject SignInForm::enterBody() const
{
    QJsonObject body{{QStringLiteral("email"), normalizedEmail()}};
    if (needsCode())
        body.insert(QStringLiteral("code"), m_code);
    if (m_byCode)
        body.insert(QStringLiteral("method"), QStringLiteral("code"));
    else
        body.insert(QStringLiteral("password"), m_password);
    return body;
}

void SignInForm::sendCode()
{
    if (m_sending || m_busy || !m_session)
        return;
    const QString address = normalizedEmail();
    if (address.isEmpty())
        return;
    if (const auto it = m_resend.constFind(address); it != m_resend.constEnd() && now() < it.value())
        return;
    setSending(true);
    const QJsonObject body = codeBody();
    QPointer<SignInForm> self(this);
    QPointer<Session> session = m_session;
    m_session->work([self, session, address, body]() -> QCoro::Task<> {
        try {
            co_await session->api(QStringLiteral("code"), body);
        } catch (...) {
            if (self)
                self->setSending(false);
            throw;
        }
        if (!self)
            co_return;
        self->m_resend.insert(address, self->now() + 60 * 1000);
        self->setCode(QString());
        self->requestCodeFocus();
        if (session)
            session->flash(session->l(QStringLiteral("请查收验证码，10 分钟内有效"),
                                      QStringLiteral("Check your inbox · Valid for 10 minutes")));
        self->setSending(false);
    });
}

void SignInForm::enter()
{
    if (m_busy || m_sending || !m_session)
        return;
    if (normalizedEmail().isEmpty() || (!m_byCode && m_password.isEmpty())) {
        m_session->flash(m_session->l(QStringLiteral("请填写登录信息"), QStringLiteral("Enter your details")));
        return;
    }
    if (needsCode() && m_code.size() != 6) {
        requestCodeFocus();
        m_session->flash(m_session->l(QStringLiteral("请输入 6 位验证码"), QStringLiteral("Enter the six-digit code")));
        return;
    }
    const QString path = enterPath();
    const QJsonObject body = enterBody();
    setBusy(true);
    QPointer<SignInForm> self(this);
    QPointer<Session> session = m_session;
    m_session->work([self, session, path, body]() -> QCoro::Task<> {
        try {
            co_await session->api(path, body);
            if (self) {
                self->setPassword(QString());
                self->setCode(QString());
            }
            if (session)
                co_await session->refresh();
        } catch (...) {
            if (self)
                self->setBusy(false);
            throw;
        }
        if (self)
            self->setBusy(false);
    });
}

void SignInForm::passwordReturn()
{
    if (needsCode())
        requestCodeFocus();
    else
        enter();
}

void SignInForm::switchMethod()
{
    setByCode(!m_byCode);
    setPassword(QString());
    setCode(QString());
}

void SignInForm::switchAccount()
{
    setCreate(!m_create);
    setByCode(false);
    setPassword(QString());
    setCode(QString());
}

void SignInForm::start(bool createAccount)
{
    setCreate(createAccount);
    setCredentials(true);
}

void SignInForm::back()
{
    setCredentials(false);
    setByCode(false);
    setPassword(QString());
    setCode(QString());
}
