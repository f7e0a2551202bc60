// The service client against a scripted HTTP server on 127.0.0.1: the origin, the request
// envelope, the judging of answers, the cookie, timeouts, cancellation, notices, work/act.
#include "core/signintoken.h"
#include "sessiontesting.h"

#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QNetworkAccessManager>
#include <QTest>

using Response = ScriptedServer::Response;

Q_DECLARE_METATYPE(ScriptedServer::Response)

class TestClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;

    std::unique_ptr<Session> session() { return sessionAt(server->origin()); }

    void signIn(Session &s, const QByteArray &token = "tok1")
    {
        QCOMPARE(scriptedSignIn(s, *server, token), QString());
        QVERIFY(s.hasToken());
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_client");
        QSettings().setValue("language", "en");
    }

    void init()
    {
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
    }

    void cleanup() { server.reset(); }

    void origin_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("four-digit port") << QByteArray("http://127.0.0.1:8787") << true;
        QTest::newRow("two-digit port") << QByteArray("http://127.0.0.1:80") << true;
        QTest::newRow("five-digit port") << QByteArray("http://127.0.0.1:54321") << true;
        QTest::newRow("trailing slash") << QByteArray("http://127.0.0.1:8787/") << false;
        QTest::newRow("trailing newline") << QByteArray("http://127.0.0.1:8787\n") << false;
        QTest::newRow("localhost") << QByteArray("http://localhost:8787") << false;
        QTest::newRow("https") << QByteArray("https://127.0.0.1:8787") << false;
        QTest::newRow("one-digit port") << QByteArray("http://127.0.0.1:8") << false;
        QTest::newRow("six-digit port") << QByteArray("http://127.0.0.1:123456") << false;
        QTest::newRow("other loopback") << QByteArray("http://127.0.0.2:8787") << false;
        QTest::newRow("path") << QByteArray("http://127.0.0.1:8787/api") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void origin()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, loopback);
        const QUrl origin = SessionOptions::originFrom(value);
        // The sign-in is kept in the keychain only for the HTTPS origin.
        const SignInToken token(origin);
        if (loopback) {
            QCOMPARE(origin, QUrl(QString::fromUtf8(value)));
            QVERIFY(!token.usesKeychain());
        } else {
            QCOMPARE(origin.scheme(), QStringLiteral("https"));
            QCOMPARE(origin.host(), QStringLiteral("relay.lumvark.app"));
            QVERIFY(token.usesKeychain());
        }
    }

    void envelope()
    {
        auto s = session();
        server->answer("share", ScriptedServer::json(200, R"({"ok":true})"));
        s->setSpace("sp1");
        const auto out = waitTask(s->api("share", {{"t", "c1"}, {"shared", true}}));
        QVERIFY(out.done && !out.error);
        QVERIFY(out.value->yes("ok"));
        QCOMPARE(server->requests().size(), 1);
        const auto request = server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/share"));
        QCOMPARE(request.header("X-Lumvark"), QByteArray("1"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY2(!request.hasHeader("Cookie"), "signed out: no Cookie header at all");
        QCOMPARE(request.json(), QJsonObject({{"s", "sp1"}, {"t", "c1"}, {"shared", true}}));

        // The caller's own "s" wins; an empty body still carries "s".
        server->answer("state", ScriptedServer::json(200, "{}"));
        server->answer("info", ScriptedServer::json(200, "{}"));
        QVERIFY(waitTask(s->api("state", {{"s", "sp2"}})).done);
        QVERIFY(waitTask(s->api("info")).done);
        QCOMPARE(server->requests("state").first().json(), QJsonObject({{"s", "sp2"}}));
        s->setSpace(QString());
        QCOMPARE(server->requests("info").first().json(), QJsonObject({{"s", "sp1"}}));
    }

    void cookieSentOnceSignedIn()
    {
        auto s = session();
        signIn(*s, "abc123");
        server->answer("state", ScriptedServer::json(200, "{}"));
        QVERIFY(!waitTask(s->api("state")).error);
        QCOMPARE(server->requests("state").first().header("Cookie"), QByteArray("lv=abc123"));
        QVERIFY(!server->requests("login").first().hasHeader("Cookie"));
    }

    void signInCookie_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<QByteArray>>("setCookies");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("token"); // the Cookie header of the next request
        using L = QList<QByteArray>;
        QTest::newRow("login lv") << "login" << L{"lv=t1; Path=/; HttpOnly"} << "" << "lv=t1";
        QTest::newRow("register lv") << "register" << L{"lv=t2"} << "" << "lv=t2";
        QTest::newRow("first lv of several") << "login" << L{"a=1", "lv=t3; Max-Age=60", "lv=t4"} << "" << "lv=t3";
        QTest::newRow("no Set-Cookie") << "login" << L{} << "fault:network" << "";
        QTest::newRow("no lv cookie") << "login" << L{"other=1"} << "fault:network" << "";
        QTest::newRow("empty lv value") << "login" << L{"lv=; Path=/"} << "fault:network" << "";
        QTest::newRow("other path ignored") << "state" << L{"lv=t5"} << "" << "";
    }
    void signInCookie()
    {
        QFETCH(QString, path);
        QFETCH(QList<QByteArray>, setCookies);
        QFETCH(QString, error);
        QFETCH(QString, token);
        auto s = session();
        ScriptedServer::Headers headers;
        for (const QByteArray &c : setCookies)
            headers.append({"Set-Cookie", c});
        server->answer(path, ScriptedServer::json(200, "{}", headers));
        const auto out = waitTask(s->api(path));
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), error);
        QCOMPARE(s->hasToken(), !token.isEmpty());
        // The client keeps no cookie of its own: only "lv", set by hand, ever goes back.
        server->answer("info", ScriptedServer::json(200, "{}"));
        QVERIFY(!waitTask(s->api("info")).error);
        QCOMPARE(QString::fromUtf8(server->requests("info").first().header("Cookie")), token);
    }

    void failedSignInKeepsToken()
    {
        auto s = session();
        signIn(*s, "keep");
        server->answer("login", ScriptedServer::json(200, "{}", {{"Set-Cookie", "nope=1"}}));
        QCOMPARE(errorName(waitTask(s->api("login")).error), QStringLiteral("fault:network"));
        server->answer("info", ScriptedServer::json(200, "{}"));
        QVERIFY(!waitTask(s->api("info")).error);
        QCOMPARE(server->requests("info").first().header("Cookie"), QByteArray("lv=keep"));
    }

    // Every kind of answer, good and bad, ends as a value or as the named error.
    void judging_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("error");
        using S = ScriptedServer;
        QTest::newRow("200 object") << S::json(200, R"({"a":1})") << "";
        QTest::newRow("200 array") << S::json(200, "[1,2]") << "fault:network";
        QTest::newRow("200 not JSON") << S::json(200, "<html>oops</html>") << "parse";
        QTest::newRow("200 empty body") << S::json(200, "") << "parse";
        QTest::newRow("200 malformed JSON") << S::json(200, R"({"a":)") << "parse";
        QTest::newRow("200 deep nesting") << S::json(200, QByteArray(100000, '[')) << "parse";
        // Large enough to be parsed aside, in pieces.
        const QByteArray many = "{\"threads\":[" + QByteArray("{\"id\":\"c\\\"1\"},").repeated(40000) + "1]";
        QTest::newRow("200 large object") << S::json(200, many + "}") << "";
        QTest::newRow("200 large, cut short") << S::json(200, many) << "parse";
        const qsizetype comma = many.indexOf("},", 300000) + 1;
        QTest::newRow("200 large, comma missing") << S::json(200, QByteArray(many).replace(comma, 1, " ") + "}") << "parse";
        QTest::newRow("200 large, trailing garbage") << S::json(200, many + "}x") << "parse";
        QTest::newRow("201 object") << S::json(201, R"({"a":1})") << "fault:invalid";
        QTest::newRow("204") << S::raw("HTTP/1.1 204 No Content\r\n\r\n", false) << "parse";
        QTest::newRow("400 key") << S::json(400, R"({"error":"email"})") << "fault:email";
        QTest::newRow("409 busy") << S::json(409, R"({"error":"busy"})") << "fault:busy";
        QTest::newRow("500 without error") << S::json(500, "{}") << "fault:invalid";
        QTest::newRow("500 error number") << S::json(500, R"({"error":5})") << "fault:invalid";
        QTest::newRow("500 error empty") << S::json(500, R"({"error":""})") << "fault:";
        QTest::newRow("500 not JSON") << S::json(500, "Internal error") << "parse";
        QTest::newRow("503 array") << S::json(503, R"(["error","mail"])") << "fault:network";
        QTest::newRow("302 not followed")
            << S::json(302, R"({"error":"moved"})", {{"Location", "/api/elsewhere"}}) << "fault:moved";
        QTest::newRow("302 without body")
            << S::json(302, "{}", {{"Location", "http://127.0.0.1:1/api/info"}}) << "fault:invalid";
        QTest::newRow("truncated body")
            << S::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":1}")
            << "transport";
        QTest::newRow("not HTTP") << S::raw("SSH-2.0-OpenSSH\r\n\r\n") << "transport";
        QTest::newRow("closed without answer") << S::raw("") << "transport";
    }
    void judging()
    {
        QFETCH(Response, response);
        QFETCH(QString, error);
        auto s = session();
        // Qt may send a request again on a connection that died before any answer.
        server->fallback("state", [response](const auto &) { return response; });
        const auto out = waitTask(s->api("state"), 20000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), error);
        QTest::qWait(20);
        QCOMPARE(server->count("elsewhere") + server->count("info"), 0); // a redirect is never followed
        QVERIFY(!s->hasToken());
    }

    // Wrongly typed values read as empty values through Item, never as a failure.
    void wronglyTypedAnswer()
    {
        auto s = session();
        server->answer("info", ScriptedServer::json(200, R"({"otp":"true","codeLogin":[1],"user":"u1","x":null})"));
        const auto out = waitTask(s->api("info"));
        QVERIFY(out.done && !out.error);
        QVERIFY(!out.value->yes("otp"));
        QVERIFY(!out.value->yes("codeLogin"));
        QVERIFY(out.value->obj("user").isEmpty());
        QCOMPARE(out.value->str("x"), QString());
    }

    void hugeAnswers_data()
    {
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<bool>("object");
        QTest::addColumn<QString>("error");
        QTest::newRow("20 MB object") << 20 << true << "";
        QTest::newRow("20 MB array") << 20 << false << "fault:network";
        QTest::newRow("70 MB object, over the cap") << 70 << true << "fault:network";
    }
    void hugeAnswers()
    {
        QFETCH(int, megabytes);
        QFETCH(bool, object);
        QFETCH(QString, error);
        const QByteArray filler(megabytes * 1024 * 1024, 'x');
        const QByteArray body = object ? "{\"big\":\"" + filler + "\",\"n\":7}" : "[\"" + filler + "\"]";
        auto s = session();
        server->answer("state", ScriptedServer::json(200, body));
        const auto out = waitTask(s->api("state"), 60000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), error);
        if (error.isEmpty()) {
            QCOMPARE(out.value->num("n"), 7);
            QCOMPARE(out.value->str("big").size(), filler.size());
        }
    }

    // Just over the cap: the limit is crossed by the answer's last bytes, right before the
    // transfer ends.
    void answerJustOverTheCap()
    {
        const QByteArray head = "{\"big\":\"";
        const QByteArray tail = "\"}";
        const QByteArray filler(64 * 1024 * 1024 + 1 - head.size() - tail.size(), 'x');
        server->answer("state", ScriptedServer::json(200, head + filler + tail));
        auto s = session();
        const auto out = waitTask(s->api("state"), 60000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("fault:network"));
    }

    // A slow answer that keeps arriving still ends at the request's own limit.
    // The app's limits, a tenth as long: "info" 0.4 s, every other path 6 s.
    static Timings shortLimits()
    {
        Timings t;
        t.infoLimit = std::chrono::milliseconds(400);
        t.requestLimit = std::chrono::milliseconds(6000);
        return t;
    }

    void infoGivesUpAtItsLimit_data()
    {
        QTest::addColumn<Response>("response");
        Response hang;
        hang.hang = true;
        QTest::newRow("no answer") << hang;
        Response trickle = ScriptedServer::json(200, "{\"otp\":true,\"padding\":\"" + QByteArray(200, 'p') + "\"}");
        trickle.chunkBytes = 10;
        trickle.chunkDelayMs = 30;
        QTest::newRow("trickle") << trickle;
    }
    void infoGivesUpAtItsLimit()
    {
        QFETCH(Response, response);
        auto s = sessionAt(server->origin(), shortLimits());
        server->answer("info", response);
        const auto out = waitTask(s->api("info"), 15000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("timeout"));
        QVERIFY2(out.elapsedMs >= 380 && out.elapsedMs < 1500, qPrintable(QString::number(out.elapsedMs)));
    }

    void otherPathsWaitLongerThanInfo()
    {
        auto s = sessionAt(server->origin(), shortLimits());
        Response late = ScriptedServer::json(200, R"({"late":true})");
        late.delayMs = 1000;
        server->answer("state", late);
        const auto out = waitTask(s->api("state"), 15000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QString());
        QVERIFY(out.value->yes("late"));
    }

    void slowAnswerWithinLimit()
    {
        auto s = session();
        Response trickle = ScriptedServer::json(200, R"({"otp":true})");
        trickle.chunkBytes = 8;
        trickle.chunkDelayMs = 50;
        server->answer("info", trickle);
        const auto out = waitTask(s->api("info"), 10000);
        QVERIFY(out.done && !out.error);
        QVERIFY(out.value->yes("otp"));
    }

    void stopAbortsTheRequest()
    {
        auto s = session();
        Response hang;
        hang.hang = true;
        server->answer("state", hang);
        std::stop_source stop;
        QTimer::singleShot(150, [&stop] { stop.request_stop(); });
        const auto out = waitTask(s->api("state", {}, stop.get_token()), 10000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("cancelled"));
        QVERIFY(out.elapsedMs < 2000);
        // A token stopped before the call sends nothing.
        const int before = int(server->requests().size());
        QCOMPARE(errorName(waitTask(s->api("state", {}, stop.get_token())).error), QStringLiteral("cancelled"));
        QTest::qWait(50);
        QCOMPARE(int(server->requests().size()), before);
    }

    void answerAfterSignOutIsDropped()
    {
        auto s = session();
        signIn(*s);
        Response late = ScriptedServer::json(200, R"({"s":"sp1","user":{"id":"u1"}})");
        late.delayMs = 300;
        server->answer("state", late);
        QTimer::singleShot(50, s.get(), [&s] { s->clear(); });
        const auto out = waitTask(s->api("state"));
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("fault:network"));
        QVERIFY(s->state().isEmpty());
    }

    // A large answer is parsed aside; a sign-out that lands meanwhile still drops it.
    void signOutWhileParsingDropsTheAnswer()
    {
        auto s = session();
        signIn(*s);
        const QByteArray filler(8 * 1024 * 1024, 'x');
        const QByteArray head = "{\"s\":\"sp1\",\"user\":{\"id\":\"u1\"},\"big\":\"";
        server->answer("state", ScriptedServer::json(200, head + filler + "\"}"));
        QObject::connect(s->network(), &QNetworkAccessManager::finished, s.get(), [&s] { s->clear(); });
        const auto out = waitTask(s->api("state"), 60000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("fault:network"));
        QVERIFY(s->state().isEmpty());
    }

    void answerAfterSignInIsDropped()
    {
        auto s = session();
        Response late = ScriptedServer::json(200, "{}");
        late.delayMs = 400;
        server->answer("state", late);
        bool signedIn = false;
        QTimer::singleShot(50, s.get(), [&] {
            s->saveCookie("new");
            signedIn = true;
        });
        const auto out = waitTask(s->api("state"));
        QVERIFY(signedIn);
        QCOMPARE(errorName(out.error), QStringLiteral("fault:network"));
    }

    void authSignsOutBeforeTheThrow()
    {
        auto s = session();
        signIn(*s);
        s->setState(Item(QJsonDocument::fromJson(R"({"s":"sp1","user":{"id":"u1"},"projects":[{"id":"p1"}]})").object()));
        s->setSpace("sp1");
        s->setSheet("team");
        s->setProject("p1");
        s->setThread("c1");
        s->setScreen("chat");
        s->setNotice("old");
        server->answer("share", ScriptedServer::json(401, R"({"error":"auth"})"));
        const auto out = waitTask(s->api("share"));
        QCOMPARE(errorName(out.error), QStringLiteral("fault:auth"));
        QVERIFY(!s->hasToken());
        QVERIFY(!s->signedIn());
        QVERIFY(s->state().isEmpty());
        QCOMPARE(s->space(), QString());
        QCOMPARE(s->thread(), QString());
        QCOMPARE(s->project(), QString());
        QCOMPARE(s->sheet(), QString());
        QCOMPARE(s->screen(), QStringLiteral("library"));
        s->problem(out.error);
        QCOMPARE(s->notice(), QStringLiteral("Sign in again"));
    }

    void faultTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("en");
        QTest::newRow("auth") << "auth" << "请重新登录" << "Sign in again";
        QTest::newRow("email") << "email" << "请检查邮箱地址" << "Check the email address";
        QTest::newRow("beta") << "beta" << "内测期间仅限受邀邮箱" << "Private beta · Invited email only";
        QTest::newRow("credentials") << "credentials" << "邮箱、密码不匹配或邮箱已使用" << "Check your credentials or sign in instead";
        QTest::newRow("password") << "password" << "密码需 10 至 256 个字符" << "Use 10 to 256 characters";
        QTest::newRow("code") << "code" << "验证码有误或已过期" << "Invalid or expired code";
        QTest::newRow("mail") << "mail" << "邮件服务暂不可用" << "Email service unavailable";
        QTest::newRow("invite") << "invite" << "邀请码无效或邮箱不匹配" << "Check the invite and email";
        QTest::newRow("offline") << "offline" << "设备离线" << "Mac offline";
        QTest::newRow("busy") << "busy" << "请等待上次回复" << "Wait for the last reply";
        QTest::newRow("file") << "file" << "支持图片与文本，最多 5 份，共 6 MB" << "Up to 5 images or text files • 6 MB total";
        QTest::newRow("slow") << "slow" << "操作频繁，稍后重试" << "Try again in a moment";
        QTest::newRow("denied") << "denied" << "无权访问" << "Access denied";
        QTest::newRow("model") << "model" << "请重新选择模型" << "Select another model";
        QTest::newRow("network") << "network" << "暂时无法连接" << "Connection unavailable";
        QTest::newRow("host") << "host" << "请在已接入的 Mac 上管理" << "Manage this on the connected Mac";
        QTest::newRow("duplicate") << "duplicate" << "这台设备上已有同名项目" << "A project with that name already exists";
        QTest::newRow("material") << "material" << "项目目录暂不可用" << "Folder unavailable";
        QTest::newRow("invalid") << "invalid" << "操作失败，请重试" << "Please try again";
        QTest::newRow("empty") << "" << "操作失败，请重试" << "Please try again";
        QTest::newRow("unknown") << "Auth" << "操作失败，请重试" << "Please try again";
    }
    void faultTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, zh);
        QFETCH(QString, en);
        QCOMPARE(Session::faultText(key, true), zh);
        QCOMPARE(Session::faultText(key, false), en);
        auto s = session();
        s->setLang("zh");
        s->problem(std::make_exception_ptr(Fault(key)));
        QCOMPARE(s->notice(), zh);
    }

    void problemKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("notice");
        QTest::newRow("cancelled is silent") << 0 << "";
        QTest::newRow("transport") << 1 << "Connection unavailable";
        QTest::newRow("timeout") << 2 << "Connection unavailable";
        QTest::newRow("parse") << 3 << "Connection unavailable";
        QTest::newRow("any other") << 4 << "Connection unavailable";
    }
    void problemKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, notice);
        auto s = session();
        s->setLang("en");
        std::exception_ptr error;
        switch (kind) {
        case 0: error = std::make_exception_ptr(Cancelled()); break;
        case 1: error = std::make_exception_ptr(TransportError(QNetworkReply::ConnectionRefusedError, false)); break;
        case 2: error = std::make_exception_ptr(TransportError(QNetworkReply::OperationCanceledError, true)); break;
        case 3: error = std::make_exception_ptr(ParseError(QJsonParseError{})); break;
        default: error = std::make_exception_ptr(std::runtime_error("x")); break;
        }
        QSignalSpy spy(s.get(), &Session::noticeChanged);
        s->problem(error);
        QCOMPARE(s->notice(), notice);
        QCOMPARE(spy.size(), notice.isEmpty() ? 0 : 1);
    }

    // With a 0.3 s notice life (the app's is 3 s).
    void newestNoticeGetsItsFullLife()
    {
        Timings t;
        t.noticeLife = std::chrono::milliseconds(300);
        auto s = sessionAt(server->origin(), t);
        s->flash("first");
        QCOMPARE(s->notice(), QStringLiteral("first"));
        QTest::qWait(200);
        s->flash("second");
        QCOMPARE(s->notice(), QStringLiteral("second"));
        QTest::qWait(250); // the first notice's life has run out by now
        QCOMPARE(s->notice(), QStringLiteral("second"));
        QTRY_COMPARE_WITH_TIMEOUT(s->notice(), QString(), 1000);
    }

    void appTimingsByDefault()
    {
        QCOMPARE(Timings().noticeLife, std::chrono::milliseconds(3000));
        QCOMPARE(Timings().infoLimit, std::chrono::milliseconds(4000));
        QCOMPARE(Timings().requestLimit, std::chrono::milliseconds(60000));
        QCOMPARE(Timings().idleLimit, std::chrono::milliseconds(16000));
        QCOMPARE(Timings().pollBusy, std::chrono::milliseconds(350));
        QCOMPARE(Timings().pollIdle, std::chrono::milliseconds(950));
    }

    void workReportsFailures()
    {
        auto s = session();
        server->answer("send", ScriptedServer::json(409, R"({"error":"busy"})"));
        s->work([&s]() -> QCoro::Task<> { co_await s->api("send"); });
        QTRY_COMPARE(s->notice(), QStringLiteral("Wait for the last reply"));
    }

    void actRefreshesAndDismisses()
    {
        auto s = session();
        signIn(*s);
        s->setSheet("rename");
        server->answer("rename", ScriptedServer::json(200, "{}"));
        server->answer("state", ScriptedServer::json(200, R"({"unchanged":true})"));
        s->act("rename", {{"t", "c1"}, {"title", "x"}}, true);
        QTRY_COMPARE(s->sheet(), QString());
        QCOMPARE(server->count("state"), 1);
        QCOMPARE(server->requests("state").first().json().value("conditional"), QJsonValue(true));
        QCOMPARE(s->notice(), QString());
    }

    void actFailsSilently()
    {
        auto s = session();
        signIn(*s);
        s->setSheet("rename");
        server->answer("rename", ScriptedServer::json(409, R"({"error":"busy"})"));
        s->act("rename", {}, true);
        QTRY_COMPARE(server->count("rename"), 1);
        QTest::qWait(100);
        QCOMPARE(s->sheet(), QStringLiteral("rename"));
        QCOMPARE(s->notice(), QString());
        QCOMPARE(server->count("state"), 0);
    }

    void actAfterSpaceChangeNeitherRefreshesNorDismisses()
    {
        auto s = session();
        signIn(*s);
        s->setSpace("sp1");
        s->setSheet("rename");
        Response late = ScriptedServer::json(200, "{}");
        late.delayMs = 200;
        server->answer("rename", late);
        s->act("rename", {}, true);
        s->setSpace("sp2");
        QTRY_COMPARE(server->count("rename"), 1);
        QTest::qWait(400);
        QCOMPARE(server->count("state"), 0);
        QCOMPARE(s->sheet(), QStringLiteral("rename"));
    }

    // Destroying the session with requests in flight ends them; nothing waits forever.
    void destroyWithRequestsInFlight()
    {
        auto s = session();
        Response hang;
        hang.hang = true;
        server->fallback("state", [hang](const auto &) { return hang; });
        s->setSheet("x");
        s->act("state", {}, true);
        s->work([&s]() -> QCoro::Task<> { co_await s->api("state"); });
        auto outcome = std::make_shared<QString>(QStringLiteral("pending"));
        [](Session *session, std::shared_ptr<QString> out) -> QCoro::Task<> {
            try {
                co_await session->api("state");
                *out = QString();
            } catch (...) {
                *out = errorName(std::current_exception());
            }
        }(s.get(), outcome);
        QTRY_COMPARE(server->count("state"), 3);
        s.reset();
        QCOMPARE(*outcome, QStringLiteral("cancelled"));
    }
};

QTEST_MAIN(TestClient)
#include "tst_client.moc"
