// Service client: origin, envelope, cookie, notices. (Filled in by the service-client work.)
#include "session.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>

QUrl Session::originFrom(const QByteArray &environmentValue)
{
    static const QRegularExpression loopback(QStringLiteral("^http://127\\.0\\.0\\.1:\\d{2,5}$"));
    const QString value = QString::fromUtf8(environmentValue);
    if (!value.isEmpty() && loopback.match(value).hasMatch())
        return QUrl(value);
    return QUrl(QStringLiteral("https://relay.lumvark.app"));
}

void Session::initClient()
{
    m_network = new QNetworkAccessManager(this);
    m_cookieLoaded = true;
}

QCoro::Task<Item> Session::api(QString, QJsonObject)
{
    throw Fault(QStringLiteral("network"));
    co_return Item();
}

void Session::saveCookie(const QString &value) { m_token = value; }
void Session::flash(const QString &text) { setNotice(text); }
void Session::problem(std::exception_ptr) { flash(faultText(QStringLiteral("network"), m_lang == QLatin1String("zh"))); }
QString Session::faultText(const QString &, bool zh) { return zh ? QStringLiteral("暂时无法连接") : QStringLiteral("Connection unavailable"); }

void Session::work(std::function<QCoro::Task<>()> operation)
{
    [](QPointer<Session> self, std::function<QCoro::Task<>()> op) -> QCoro::Task<> {
        try {
            co_await op();
        } catch (...) {
            if (self)
                self->problem(std::current_exception());
        }
    }(this, std::move(operation));
}

void Session::act(const QString &, const QJsonObject &, bool) {}
QCoro::Task<> Session::cookieLoaded() { co_return; }
