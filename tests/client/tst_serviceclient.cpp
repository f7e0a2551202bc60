/*
 * Runs the HTTP client without a session: most tests script a local server, post a request and
 * compare the body that arrived and the way the call ended. The server is declared before the
 * token and the client, so it outlives both. Failures are told apart by errorName, with "fault:"
 * for a failed request and "cancelled" for one ended by close(). The program can also be its own
 * child: with LV_REACH_OUT set, main() only makes a client for that origin instead of running the
 * tests.
 */
#include "core/neterror.h"
#include "core/serviceclient.h"
#include "core/signintoken.h"
#include "scriptedserver.h"
#include "taskwait.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using Response = ScriptedServer::Response;

// The service client alone, over real HTTP on 127.0.0.1.
class TestServiceClient : public QObject
{
    Q_OBJECT

private slots:
    void envelopeCarriesTheSpace()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        SignInToken token{QUrl(server.origin())};
        ServiceClient client(QUrl(server.origin()), Timings(), token);
        server.answer("share", ScriptedServer::json(200, R"({"ok":true})"));
        // The space becomes the key "s" beside the given fields: "t" with "c1" and the space "sp1"
        // go out as one flat object.
        const auto out = waitTask(client.post("share", {{"t", "c1"}}, "sp1"));
        QVERIFY(out.done && !out.error);
        QVERIFY(out.value->yes("ok"));
        QCOMPARE(server.requests("share").first().json(), QJsonObject({{"s", "sp1"}, {"t", "c1"}}));
    }

    void authIsSignalled_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rejections");
        QTest::newRow("auth") << QByteArray(R"({"error":"auth"})") << 1;
        QTest::newRow("other error") << QByteArray(R"({"error":"denied"})") << 0;
    }
    void authIsSignalled()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rejections);
        ScriptedServer server;
        QVERIFY(server.listen());
        SignInToken token{QUrl(server.origin())};
        ServiceClient client(QUrl(server.origin()), Timings(), token);
        QSignalSpy rejected(&client, &ServiceClient::authRejected);
        // Both rows answer with status 401, so it is the error name and not the status that raises
        // the signal.
        server.answer("state", ScriptedServer::json(401, body));
        const auto out = waitTask(client.post("state", {}, {}));
        QVERIFY(out.done);
        QVERIFY(errorName(out.error).startsWith("fault:"));
        QCOMPARE(rejected.count(), rejections);
    }

    void noOriginSendsNothing()
    {
        SignInToken token{QUrl()};
        ServiceClient client(QUrl(), Timings(), token);
        const auto out = waitTask(client.post("info", {}, {}));
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("fault:network"));
    }

    void closeEndsRequestsInFlight()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Response hang;
        hang.hang = true;
        server.answer("state", hang);
        SignInToken token{QUrl(server.origin())};
        ServiceClient client(QUrl(server.origin()), Timings(), token);
        QCoro::Task<Item> pending = client.post("state", {}, {});
        // The request must have arrived before close(), or there would be nothing in flight to
        // end.
        QTRY_COMPARE(server.count("state"), 1);
        client.close();
        const auto out = waitTask(std::move(pending), 2000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("cancelled"));
        // A closed client stays closed: a later post ends as cancelled and the count shows that it
        // was not sent.
        QCOMPARE(errorName(waitTask(client.post("state", {}, {})).error), QStringLiteral("cancelled"));
        QCOMPARE(server.count("state"), 1);
    }

    // Every test process refuses any origin but 127.0.0.1, loudly: this test runs itself
    // again to try it.
    void nonLoopbackOriginAbortsATest()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LV_REACH_OUT", "https://relay.lumvark.app");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(10000));
        // An abort is reported as a crash, while a refusal by exit code would count as a normal
        // exit.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(child.readAll().contains("only 127.0.0.1 is allowed"), "no reason given");
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The child of nonLoopbackOriginAbortsATest: making the client must abort.
    if (const QByteArray origin = qgetenv("LV_REACH_OUT"); !origin.isEmpty()) {
        SignInToken token{QUrl()};
        ServiceClient client(QUrl(QString::fromUtf8(origin)), Timings(), token);
        return 0;
    }
    TestServiceClient test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_serviceclient.moc"
