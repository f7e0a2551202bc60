// Service client: the origin, the one HTTP client, the request envelope and the judging of
// answers, the sign-in cookie and its keychain item, notices and the two ways to run
// requests.
#include "keychainqueue.h"
#include "neterror.h"
#include "session.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The built-in service origin: the one place it is set.
const char *const builtInOrigin = "https://relay.lumvark.app";

constexpr int configuredTimeoutMs = 16'000; // idle limit of every transfer
constexpr int requestTimeoutMs = 60'000;    // total limit of one request
constexpr int infoTimeoutMs = 4'000;        // total limit of "info"
// An answer larger than this is dropped as "network" rather than held in memory; a full
// state document of a busy space is a few megabytes.
constexpr qint64 maxAnswerBytes = 64 * 1024 * 1024;

bool s_keychainOnLoopback = false;

// The client never stores or sends a cookie by itself: "lv" is set by hand on each request.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

struct LaterDelete
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// An error of the network layer (no HTTP answer, or one cut short), as opposed to an HTTP
// status that Qt also reports as an error.
bool isTransportError(QNetworkReply::NetworkError error, bool hasStatus)
{
    if (error == QNetworkReply::NoError)
        return false;
    if (!hasStatus)
        return true;
    const int code = int(error);
    return code < 200 || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

} // namespace

QUrl Session::originFrom(const QByteArray &environmentValue)
{
    static const QRegularExpression loopback(QStringLiteral("^http://127\\.0\\.0\\.1:\\d{2,5}$"));
    const QString value = QString::fromUtf8(environmentValue);
    // "$" would also match before a trailing newline: the match must be the whole value.
    const QRegularExpressionMatch match = loopback.match(value);
    if (match.hasMatch() && match.capturedLength() == value.size())
        return QUrl(value);
    return QUrl(QString::fromLatin1(builtInOrigin));
}

QString Session::keychainService() { return QStringLiteral("app.lumvark.Lumvark.auth"); }
void Session::setKeychainOnLoopback(bool on) { s_keychainOnLoopback = on; }

bool Session::usesKeychain() const
{
    return m_serviceURL.scheme() == QLatin1String("https") || s_keychainOnLoopback;
}

void Session::initClient()
{
    m_network = new QNetworkAccessManager(this);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCookieJar(new NoCookies(m_network));
    m_network->setCache(nullptr);
    m_network->setTransferTimeout(configuredTimeoutMs);

    if (!usesKeychain()) {
        m_cookieLoaded = true;
        return;
    }
    m_keychain = new KeychainQueue(keychainService(), m_serviceURL.toString(), this);
    m_keychain->read([this](bool ok, const QByteArray &data) {
        // A sign-in or sign-out while the read ran wins over the stored value.
        if (ok && !m_cookieChanged)
            m_token = QString::fromUtf8(data);
        m_cookieLoaded = true;
    });
}

void Session::shutdownClient()
{
    m_closing = true;
    m_cookieLoaded = true;
    if (m_keychain)
        emit m_keychain->jobFinished(); // wakes cookieLoaded(), which then sees m_closing
    // Every awaiting task resumes now and ends, instead of waiting forever on a reply that
    // the manager's destruction would delete without a finished signal.
    if (m_network) {
        const auto replies = m_network->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies)
            reply->abort();
    }
}

QCoro::Task<> Session::cookieLoaded()
{
    const QPointer<Session> self(this);
    while (self && !m_cookieLoaded && !m_closing)
        co_await qCoro(m_keychain, &KeychainQueue::jobFinished);
}

QCoro::Task<Item> Session::api(QString path, QJsonObject body, std::stop_token stop)
{
    if (m_closing || stop.stop_requested())
        throw Cancelled();
    const QPointer<Session> self(this);

    QUrl url = m_serviceURL;
    QString base = url.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + QStringLiteral("api/") + path);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("X-Lumvark", "1");
    request.setRawHeader("Content-Type", "application/json");
    if (!m_token.isEmpty())
        request.setRawHeader("Cookie", "lv=" + m_token.toUtf8());
    const QString sentToken = m_token;

    QJsonObject merged{{QStringLiteral("s"), m_space}};
    for (auto it = body.constBegin(); it != body.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    const QByteArray payload = QJsonDocument(merged).toJson(QJsonDocument::Compact);

    std::unique_ptr<QNetworkReply, LaterDelete> reply(m_network->post(request, payload));
    QNetworkReply *raw = reply.get();

    // abort() finishes the reply synchronously; queue it so this task never resumes inside
    // the timer, the stop request or the read handler that asked for it.
    const auto abortSoon = [raw] {
        QMetaObject::invokeMethod(raw, [raw] { raw->abort(); }, Qt::QueuedConnection);
    };
    bool tooLarge = false;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, raw, abortSoon);
    limit.start(path == QLatin1String("info") ? infoTimeoutMs : requestTimeoutMs);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &tooLarge, abortSoon] {
        if (!tooLarge && raw->bytesAvailable() > maxAnswerBytes) {
            tooLarge = true;
            abortSoon();
        }
    });
    const std::stop_callback onStop(stop, abortSoon);

    co_await raw;
    limit.stop();
    if (!self || m_closing || stop.stop_requested())
        throw Cancelled();

    // The queued abort may come after the transfer already ended (the limit crossed by the
    // last bytes): the size decides, not whether the abort landed.
    if (tooLarge || raw->bytesAvailable() > maxAnswerBytes)
        throw Fault(QStringLiteral("network"));
    const QNetworkReply::NetworkError error = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError) {
        // A stop was handled above, so this is a time limit: the request's own, or the
        // configured idle limit, which ends the same way.
        throw TransportError(error, true);
    }
    if (isTransportError(error, status.isValid()))
        throw TransportError(error, false);

    // The answer is judged in this order; the first rule that applies decides.
    if (m_token != sentToken || !status.isValid())
        throw Fault(QStringLiteral("network"));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(raw->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ParseError(parseError);
    if (!document.isObject())
        throw Fault(QStringLiteral("network"));
    const QJsonObject answer = document.object();

    if (status.toInt() == 200) {
        if (path == QLatin1String("register") || path == QLatin1String("login")) {
            if (!raw->hasRawHeader("Set-Cookie"))
                throw Fault(QStringLiteral("network"));
            QString value;
            bool found = false;
            for (QNetworkCookie cookie : QNetworkCookie::parseCookies(raw->rawHeader("Set-Cookie"))) {
                cookie.normalize(url);
                if (cookie.name() == "lv") {
                    value = QString::fromUtf8(cookie.value());
                    found = true;
                    break;
                }
            }
            // An empty value would "sign in" to a signed-out session: a failure, not success.
            if (!found || value.isEmpty())
                throw Fault(QStringLiteral("network"));
            saveCookie(value);
        }
        co_return Item(answer);
    }

    const QJsonValue errorValue = answer.value(QStringLiteral("error"));
    const QString key = errorValue.isString() ? errorValue.toString() : QStringLiteral("invalid");
    if (key == QLatin1String("auth"))
        clear();
    throw Fault(key);
}

void Session::saveCookie(const QString &value)
{
    m_token = value;
    m_cookieChanged = true;
    if (!usesKeychain() || !m_keychain)
        return;
    m_keychain->remove();
    if (value.isEmpty())
        return;
    const QPointer<Session> self(this);
    m_keychain->write(value.toUtf8(), [self](bool ok) {
        if (!ok && self && !self->m_closing)
            self->flash(self->l(QStringLiteral("下次启动请重新登录"), QStringLiteral("Sign in again next time")));
    });
}

void Session::flash(const QString &text)
{
    setNotice(text);
    // Only the newest notice's timer clears it; each notice gets its full 3 s.
    const quint64 generation = ++m_noticeGeneration;
    QTimer::singleShot(3000, Qt::PreciseTimer, this, [this, generation] {
        if (generation == m_noticeGeneration)
            setNotice(QString());
    });
}

void Session::problem(std::exception_ptr error)
{
    QString key;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled &) {
        return;
    } catch (const Fault &fault) {
        key = fault.key;
    } catch (...) {
        key = QStringLiteral("network");
    }
    flash(faultText(key, m_lang == QLatin1String("zh")));
}

QString Session::faultText(const QString &key, bool zh)
{
    struct Row
    {
        const char *key;
        const char *zh;
        const char *en;
    };
    static const Row rows[] = {
        {"auth", "请重新登录", "Sign in again"},
        {"email", "请检查邮箱地址", "Check the email address"},
        {"beta", "内测期间仅限受邀邮箱", "Private beta · Invited email only"},
        {"credentials", "邮箱、密码不匹配或邮箱已使用", "Check your credentials or sign in instead"},
        {"password", "密码需 10 至 256 个字符", "Use 10 to 256 characters"},
        {"code", "验证码有误或已过期", "Invalid or expired code"},
        {"mail", "邮件服务暂不可用", "Email service unavailable"},
        {"invite", "邀请码无效或邮箱不匹配", "Check the invite and email"},
        {"offline", "设备离线", "Mac offline"},
        {"busy", "请等待上次回复", "Wait for the last reply"},
        {"file", "支持图片与文本，最多 5 份，共 6 MB", "Up to 5 images or text files • 6 MB total"},
        {"slow", "操作频繁，稍后重试", "Try again in a moment"},
        {"denied", "无权访问", "Access denied"},
        {"model", "请重新选择模型", "Select another model"},
        {"network", "暂时无法连接", "Connection unavailable"},
        {"host", "请在已接入的 Mac 上管理", "Manage this on the connected Mac"},
        {"duplicate", "这台设备上已有同名项目", "A project with that name already exists"},
        {"material", "项目目录暂不可用", "Folder unavailable"},
    };
    for (const Row &row : rows)
        if (key == QLatin1String(row.key))
            return QString::fromUtf8(zh ? row.zh : row.en);
    return zh ? QStringLiteral("操作失败，请重试") : QStringLiteral("Please try again");
}

void Session::work(std::function<QCoro::Task<>()> operation)
{
    // The function object lives in this frame for as long as the task it made runs.
    work([](std::function<QCoro::Task<>()> op) -> QCoro::Task<> { co_await op(); }(std::move(operation)));
}

void Session::work(QCoro::Task<> task)
{
    [](QPointer<Session> self, QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            if (self && !self->m_closing)
                self->problem(std::current_exception());
        }
    }(this, std::move(task));
}

void Session::act(const QString &path, const QJsonObject &body, bool dismiss)
{
    [](QPointer<Session> self, QString path, QJsonObject body, bool dismiss) -> QCoro::Task<> {
        const QString space = self->m_space;
        try {
            co_await self->api(path, body);
            if (!self || self->m_space != space)
                co_return;
            co_await self->refresh();
        } catch (...) {
            co_return; // silent: no notice, no refresh, the sheet stays
        }
        if (self && dismiss)
            self->setSheet(QString());
    }(this, path, body, dismiss);
}
