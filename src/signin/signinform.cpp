/*
 * Drives signing in and account creation from typed input to server request. sendCode() and
 * enter() check the form, raise a flag that blocks both of them, and hand a coroutine to the
 * session; the coroutine lowers the flag when it ends, on failure only if the form is still alive.
 * A one-second timer keeps the send button's countdown current. The cooldown is stored per
 * normalised address, so switching between addresses neither loses nor shares it.
 */
#include "signinform.h"

#include "core/session.h"

#include <QDateTime>

SignInForm::SignInForm(QObject *parent)
    : SignInForm(Session::instance(), [] { return QDateTime::currentMSecsSinceEpoch(); }, parent)
{
}

SignInForm::SignInForm(Session *session, Clock clock, QObject *parent)
    : Controller(session, parent), m_clock(std::move(clock))
{
    // needsCode() reads the session's otp as well as m_create and m_byCode, so all three changes
    // have to announce it.
    follow(&SignInForm::needsCodeChanged, {&Session::otpChanged});
    // The send button's label is translated, so a language change must refresh it too.
    follow(&SignInForm::countdownChanged, {&Session::langChanged});
    connect(this, &SignInForm::createChanged, this, &SignInForm::needsCodeChanged);
    connect(this, &SignInForm::byCodeChanged, this, &SignInForm::needsCodeChanged);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &SignInForm::tick);
    m_tick.start();
}

// When creating an account the session's otp setting decides and m_byCode is ignored; without a
// session no code is asked for.
bool SignInForm::needsCode() const
{
    if (m_create)
        return session() && session()->otp();
    return m_byCode;
}

// Compares with '0' to '9' because Unicode has other digits too. "12a3 4567" becomes "123456".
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
    // A code belongs to the address it was sent to, so editing the address discards it. The
    // countdown is announced as well, because the new address may have a different cooldown.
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
    // sendLabel() reads m_sending, and its notify signal is countdownChanged.
    emit countdownChanged();
}

void SignInForm::requestCodeFocus()
{
    setCodeFocused(true);
    // Emitted even when codeFocused is already true, a case in which the setter stays silent.
    emit focusCode();
}

// Send button ------------------------------------------------------------------------------

int SignInForm::remaining() const
{
    // The clock is read once, so an address without an entry gets a deadline equal to now and
    // exactly 0 left. With 59,001 ms left the result is 60, and with 1 ms it is 1; a passed
    // deadline gives 0 or less, as entries are never removed.
    const qint64 at = now();
    const qint64 deadline = m_resend.value(normalizedEmail(), at);
    const qint64 left = deadline - at;
    // Whole seconds, rounded up.
    return left <= 0 ? int(left / 1000) : int((left + 999) / 1000);
}

QString SignInForm::sendLabel() const
{
    const Session *s = session();
    if (!s)
        return {};
    if (m_sending)
        return l("发送中…", "Sending…");
    const int n = remaining();
    if (n < 1)
        return l("发送验证码", "Send code");
    return s->l(QString::number(n) + QStringLiteral(" 秒后重发"),
                        QStringLiteral("Resend in ") + QString::number(n) + QLatin1Char('s'));
}

bool SignInForm::sendEnabled() const { return remaining() <= 0 && !normalizedEmail().isEmpty(); }
// The accent colour follows the same rule as the enabled state.
bool SignInForm::sendReady() const { return sendEnabled(); }

void SignInForm::tick()
{
    const int n = remaining();
    // The comparison catches the step from 1 to 0, where n > 0 no longer holds but the button must
    // become enabled.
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

// Creating an account with a password while otp is on sends both code and password; signing in by
// code sends the code and the method, without a password.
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
    Session *s = session();
    if (m_sending || m_busy || !s)
        return;
    const QString address = normalizedEmail();
    if (address.isEmpty())
        return;
    // At the exact deadline sending is allowed again, in line with remaining() reaching 0.
    if (const auto it = m_resend.constFind(address); it != m_resend.constEnd() && now() < it.value())
        return;
    // Set before the coroutine starts, since that may run and clear the flag before returning
    // here.
    setSending(true);
    s->work(requestCode(address, codeBody()));
}

QCoro::Task<> SignInForm::requestCode(QString address, QJsonObject body)
{
    // Taken before the wait, because the form can be destroyed during it; the handler must not
    // touch members unless the ticket is still live. Address and body are passed by value so that
    // they outlast the suspension.
    const Lifetime::Ticket alive = lifetime().ticket();
    try {
        co_await lifetime()(session()->api(QStringLiteral("code"), body));
    } catch (...) {
        if (alive.live())
            setSending(false);
        throw;
    }
    // The cooldown starts with the successful reply, so a failed request can be repeated at once.
    // It is filed under the address the request used, even if the field has changed since.
    m_resend.insert(address, now() + 60 * 1000);
    setCode(QString());
    requestCodeFocus();
    if (Session *s = session())
        s->flash(l("请查收验证码，10 分钟内有效", "Check your inbox · Valid for 10 minutes"));
    // Comes after the deadline is stored: this call announces the countdown, and the label then
    // goes straight from sending to 60 seconds.
    setSending(false);
}

void SignInForm::enter()
{
    Session *s = session();
    if (m_busy || m_sending || !s)
        return;
    if (normalizedEmail().isEmpty() || (!m_byCode && m_password.isEmpty())) {
        s->flash(l("请填写登录信息", "Enter your details"));
        return;
    }
    // setCode() lets only digits through, so checking the length is enough.
    if (needsCode() && m_code.size() != 6) {
        requestCodeFocus();
        s->flash(l("请输入 6 位验证码", "Enter the six-digit code"));
        return;
    }
    setBusy(true);
    s->work(signIn(enterPath(), enterBody()));
}

QCoro::Task<> SignInForm::signIn(QString path, QJsonObject body)
{
    const Lifetime::Ticket alive = lifetime().ticket();
    try {
        co_await lifetime()(session()->api(path, body));
        // Cleared only once the server has accepted them, so a rejected attempt keeps what was
        // typed. The form stays busy until the refresh is done as well.
        setPassword(QString());
        setCode(QString());
        co_await lifetime()(session()->refresh());
    } catch (...) {
        if (alive.live())
            setBusy(false);
        throw;
    }
    setBusy(false);
}

void SignInForm::passwordReturn()
{
    if (needsCode())
        requestCodeFocus();
    else
        enter();
}

// The address survives the switch, but password and code are emptied so that neither carries over
// to the other method.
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
    // The mode is set before the credentials step is shown, so that step opens in the right one.
    setCreate(createAccount);
    setCredentials(true);
}

// Keeps the address and m_create; start() sets the latter again.
void SignInForm::back()
{
    setCredentials(false);
    setByCode(false);
    setPassword(QString());
    setCode(QString());
}
