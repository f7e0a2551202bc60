/*
 * Runs the relay as a child process and talks to it over blocking HTTP. The constructor prepares
 * the arguments, start launches the process and reads the port from its standard output, and from
 * then on requests can be made, since origin is built from that port. Output is gathered into one
 * list of lines that start, the demo credentials and output share. Sign-in and the test hooks go
 * through post, which goes through send.
 */
#include "devrelayprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>

namespace {
const QString kListening = QStringLiteral("devrelay listening on http://127.0.0.1:");
const QString kEmail = QStringLiteral("devrelay demo email: ");
const QString kPassword = QStringLiteral("devrelay demo password: ");

// LV_BIN_DIR wins; when it is unset or empty, the relay is looked for beside the test executable,
// which needs a QCoreApplication to exist.
QString relayPath()
{
    QString dir = qEnvironmentVariable("LV_BIN_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return QDir(dir).filePath(QStringLiteral("devrelay"));
}

// The first matching line wins. An empty result means either that no line matched yet or that
// nothing followed the prefix.
QString afterPrefix(const QStringList &lines, const QString &prefix)
{
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}
} // namespace

QByteArray DevRelayProcess::Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// One header value can parse into several cookies, hence the inner loop. The first lv cookie wins,
// and one with an empty value looks the same as none.
QString DevRelayProcess::Reply::cookie() const
{
    for (const auto &[key, value] : headers) {
        if (key.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QNetworkCookie &c : QNetworkCookie::parseCookies(value)) {
            if (c.name() == "lv")
                return QString::fromLatin1(c.value());
        }
    }
    return {};
}

QString DevRelayProcess::Reply::error() const
{
    return json.value(QStringLiteral("error")).toString();
}

DevRelayProcess::DevRelayProcess(const QStringList &extraArguments, bool testHooks)
    : process_(std::make_unique<QProcess>())
{
    // Port 0 lets the system choose a free port, so tests running side by side do not collide; the
    // real number comes from the listening line.
    arguments_ = QStringList{QStringLiteral("--port"), QStringLiteral("0")};
    if (testHooks)
        arguments_.append(QStringLiteral("--test-hooks"));
    arguments_ += extraArguments;
    // The relay's standard error goes straight to the test's own, so it is not part of output.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { drain(); });
}

// Asks the relay to end, kills it after 3 seconds, then waits again so that the process is reaped
// before its QProcess is destroyed.
DevRelayProcess::~DevRelayProcess()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(3000);
    }
}

// Moves complete lines to lines_ and keeps an unfinished tail for the next read: after "a\nb" the
// list gains "a" and partial_ holds "b". Decoding whole lines also keeps a UTF-8 character from
// being cut between two reads.
void DevRelayProcess::drain()
{
    partial_ += process_->readAllStandardOutput();
    qsizetype end;
    while ((end = partial_.indexOf('\n')) >= 0) {
        lines_.append(QString::fromUtf8(partial_.left(end)));
        partial_.remove(0, end + 1);
    }
}

bool DevRelayProcess::start(int timeoutMs)
{
    process_->start(relayPath(), arguments_);
    if (!process_->waitForStarted(timeoutMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(relayPath(), process_->errorString());
        return false;
    }
    // The wait for the port gets a full timeout of its own, after the one for launching, so a call
    // can take up to about twice timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        drain();
        const QString port = afterPrefix(lines_, kListening);
        if (!port.isEmpty()) {
            port_ = port.toInt();
            return port_ > 0;
        }
        if (process_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("devrelay exited with %1").arg(process_->exitCode());
            return false;
        }
        // Returns early when output arrives; the 100 ms limit lets the loop recheck the deadline
        // and the process state.
        process_->waitForReadyRead(100);
    }
    error_ = QStringLiteral("devrelay did not report a port within %1 ms").arg(timeoutMs);
    return false;
}

QString DevRelayProcess::errorString() const
{
    return error_;
}

QString DevRelayProcess::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

// Searches the lines gathered so far without draining first, so it is empty until the relay's line
// has been read.
QString DevRelayProcess::demoEmail() const
{
    return afterPrefix(lines_, kEmail);
}

QString DevRelayProcess::demoPassword() const
{
    return afterPrefix(lines_, kPassword);
}

QStringList DevRelayProcess::output()
{
    drain();
    return lines_;
}

DevRelayProcess::Reply DevRelayProcess::post(const QString &path, const QJsonObject &body,
                                             const QString &cookie, int timeoutMs)
{
    return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), cookie, timeoutMs);
}

// Waits in a nested event loop, so timers and signals of the test still run during the call.
// Failures come back in the Reply rather than as an error code.
DevRelayProcess::Reply DevRelayProcess::send(const QByteArray &method, const QString &path,
                                             const QByteArray &body, const QString &cookie, int timeoutMs)
{
    // A fresh manager per request: no cookie jar, no connection or cache shared between
    // requests, so each one is exactly what the test sends.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(origin() + QStringLiteral("/api/") + path));
    request.setRawHeader("X-Lumvark", "1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A redirect is handed back as it came, so a test can check its status and headers.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // With both cookie controls manual, Qt neither adds nor stores cookies, and the Cookie header
    // set below is the one sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", "lv=" + cookie.toLatin1());

    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting makes the reply emit finished, so a timeout leaves the loop by the same way as an
    // answer.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished would not emit the signal again, and the loop would wait
    // forever.
    if (!reply->isFinished())
        loop.exec();

    Reply result;
    // Without an HTTP answer the attribute is invalid and converts to 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    result.body = reply->readAll();
    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    // Tells a real empty object from a body that is not an object, as json is empty in both cases.
    result.isObject = document.isObject();
    result.json = document.object();
    delete reply;
    // Collects what the relay printed while handling the request.
    drain();
    return result;
}

QString DevRelayProcess::login(const QString &email, const QString &password)
{
    const Reply reply = post(QStringLiteral("login"),
                             {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    return reply.status == 200 ? reply.cookie() : QString();
}

// A failed request and an address without a code both end as an empty string, because a missing
// member converts to one.
QString DevRelayProcess::lastCode(const QString &email)
{
    return post(QStringLiteral("_test/code"), {{QStringLiteral("email"), email}})
        .json.value(QStringLiteral("code"))
        .toString();
}

bool DevRelayProcess::advanceClock(qint64 ms)
{
    return post(QStringLiteral("_test/clock"), {{QStringLiteral("advance"), double(ms)}}).status == 200;
}
