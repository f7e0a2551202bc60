#include "serviceclient.h"

#include "documentparser.h"
#include "heap.h"
#include "neterror.h"
#include "signintoken.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace {

// An answer larger than this is dropped as "network" rather than held in memory; a full
// state document of a busy space is a few megabytes.
constexpr qint64 maxAnswerBytes = 64 * 1024 * 1024;

// An answer at least this large is parsed on a worker thread: the state document of a busy
// space takes tens of milliseconds to parse, time the GUI thread needs for frames and input.
constexpr qint64 workerParseBytes = 256 * 1024;

bool s_loopbackOnly = false;

using Parsed = DocumentParser::Result;

Parsed parse(const QByteArray &bytes)
{
    Parsed out;
    out.document = QJsonDocument::fromJson(bytes, &out.error);
    return out;
}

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

// The whole answer in a block of its own size: readAll() grows its result in steps, which
// leaves up to half again as much unused behind a large answer for as long as it is kept.
QByteArray readAnswer(QNetworkReply &reply)
{
    QByteArray bytes(reply.bytesAvailable(), Qt::Uninitialized);
    bytes.truncate(std::max<qint64>(reply.read(bytes.data(), bytes.size()), 0));
    if (reply.bytesAvailable() > 0)
        bytes += reply.readAll();
    return bytes;
}

// The "lv" cookie of a sign-in answer, "" when there is none.
QString signInCookie(const QNetworkReply &reply, const QUrl &url)
{
    for (QNetworkCookie cookie : QNetworkCookie::parseCookies(reply.rawHeader("Set-Cookie"))) {
        cookie.normalize(url);
        if (cookie.name() == "lv")
            return QString::fromUtf8(cookie.value());
    }
    return {};
}

} // namespace

void ServiceClient::restrictToLoopback() { s_loopbackOnly = true; }

ServiceClient::ServiceClient(const QUrl &origin, const Timings &timings, SignInToken &token, QObject *parent)
    : QObject(parent), m_origin(origin), m_timings(timings), m_token(token), m_parser(std::make_shared<DocumentParser>())
{
    // What the last answer held stays in memory only for the account that fetched it.
    connect(&m_token, &SignInToken::changed, this, [parser = m_parser] { parser->forget(); });
    if (s_loopbackOnly && !origin.isEmpty() && origin.host() != QLatin1String("127.0.0.1"))
        qFatal("a test reached for the service at %s: only 127.0.0.1 is allowed", qPrintable(origin.toString()));
    m_network = new QNetworkAccessManager(this);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCookieJar(new NoCookies(m_network));
    m_network->setCache(nullptr);
    m_network->setTransferTimeout(int(m_timings.idleLimit.count()));
}

ServiceClient::~ServiceClient() { close(); }

void ServiceClient::close()
{
    if (m_lifetime.closing())
        return;
    m_lifetime.close();
    m_parser->forget();
    // Every awaiting task resumes now and ends, instead of waiting forever on a reply that
    // the manager's destruction would delete without a finished signal.
    const auto replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

QCoro::Task<Item> ServiceClient::post(QString path, QJsonObject body, QString space, std::stop_token stop)
{
    const Lifetime::Ticket alive = m_lifetime.ticket();
    alive.check();
    if (stop.stop_requested())
        throw Cancelled();
    if (m_origin.isEmpty())
        throw Fault(QStringLiteral("network"));

    QUrl url = m_origin;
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
    const QString sentToken = m_token.value();
    if (!sentToken.isEmpty())
        request.setRawHeader("Cookie", "lv=" + sentToken.toUtf8());

    QJsonObject merged{{QStringLiteral("s"), space}};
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
    limit.start(path == QLatin1String("info") ? m_timings.infoLimit : m_timings.requestLimit);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &tooLarge, abortSoon] {
        if (!tooLarge && raw->bytesAvailable() > maxAnswerBytes) {
            tooLarge = true;
            abortSoon();
        }
    });
    std::optional<std::stop_callback<decltype(abortSoon)>> onStop;
    onStop.emplace(stop, abortSoon);

    co_await raw;
    limit.stop();
    alive.check();
    if (stop.stop_requested())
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
    if (m_token.value() != sentToken || !status.isValid())
        throw Fault(QStringLiteral("network"));
    const bool signIn = path == QLatin1String("register") || path == QLatin1String("login");
    const QString cookie = signIn && raw->hasRawHeader("Set-Cookie") ? signInCookie(*raw, url) : QString();
    const QByteArray bytes = readAnswer(*raw);
    // The reply belongs to the network manager, which goes with this client: let it go
    // before the wait for a worker, which this client may not outlive. A stop from now on
    // has no reply to abort.
    onStop.reset();
    reply.reset();
    Parsed parsed;
    if (bytes.size() < workerParseBytes) {
        parsed = parse(bytes);
    } else {
        const auto parseLarge = [parser = m_parser, bytes] { return parser->parse(bytes); };
        parsed = co_await QtConcurrent::run(m_workers ? m_workers : heap::documentThread(), parseLarge);
        // The GUI thread went on meanwhile: what the wait for the transfer judged, judge again.
        alive.check();
        if (stop.stop_requested())
            throw Cancelled();
        if (m_token.value() != sentToken) {
            // Parsed for the account that was: nothing of it stays.
            m_parser->forget();
            throw Fault(QStringLiteral("network"));
        }
    }
    if (parsed.error.error != QJsonParseError::NoError)
        throw ParseError(parsed.error);
    if (!parsed.document.isObject())
        throw Fault(QStringLiteral("network"));
    const QJsonObject answer = parsed.document.object();

    if (status.toInt() == 200) {
        if (signIn) {
            // An empty value would "sign in" to a signed-out session: a failure, not success.
            if (cookie.isEmpty())
                throw Fault(QStringLiteral("network"));
            m_token.save(cookie);
        }
        co_return Item(answer);
    }

    const QJsonValue errorValue = answer.value(QStringLiteral("error"));
    const QString key = errorValue.isString() ? errorValue.toString() : QStringLiteral("invalid");
    if (key == QLatin1String("auth"))
        emit authRejected();
    throw Fault(key);
}
