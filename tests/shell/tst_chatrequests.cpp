// The chat row's two requests over real HTTP: the exact bodies against a scripted server,
// and the whole round trip (request, refresh, new record) against the fake relay.
#include "devrelayprocess.h"
#include "fixture.h"
#include "sessiontesting.h"
#include "shell/chatactions.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

class TestChatRequests : public QObject
{
    Q_OBJECT

    // A session signed in to the team fixture through the scripted server.
    std::unique_ptr<Session> signedIn(ScriptedServer &server)
    {
        auto s = sessionAt(server.origin());
        const QString failed = scriptedSignIn(*s, server, "tok", teamDocument());
        if (!failed.isEmpty())
            qWarning() << failed;
        // Later refreshes find nothing new.
        server.fallback("state", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, R"({"unchanged":true})");
        });
        return s;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_chatrequests");
        QSettings().clear();
    }

    void renameBody_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a title") << "Fix the login loop";
        QTest::newRow("untrimmed") << "  spaced out  ";
        QTest::newRow("empty") << "";
        QTest::newRow("chinese") << "修复登录循环";
    }

    void renameBody()
    {
        QFETCH(QString, typed);
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = signedIn(server);
        QVERIFY(s->signedIn());
        server.answer("rename", ScriptedServer::json(200, "{}"));

        ChatActions row(s.get());
        row.setChat(at(s->chats(), "c1"));
        const int states = server.count("state");
        row.rename(typed);
        QTRY_COMPARE(server.count("rename"), 1);
        const QJsonObject body = server.requests("rename").first().json();
        // Exactly the space, the chat and the text as typed: nothing trimmed, nothing refused.
        QCOMPARE(body, (QJsonObject{{"s", "team1"}, {"t", "c1"}, {"title", typed}}));
        // A success refreshes the state; no sheet is involved.
        QTRY_COMPARE(server.count("state"), states + 1);
        QCOMPARE(s->notice(), QString());
    }

    void shareBody_data()
    {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("shared"); // the flag sent
        QTest::newRow("private chat is shared") << "c1" << true;
        QTest::newRow("shared chat made private") << "c2" << false;
    }

    void shareBody()
    {
        QFETCH(QString, chat);
        QFETCH(bool, shared);
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = signedIn(server);
        server.answer("share", ScriptedServer::json(200, "{}"));
        s->setSheet("project"); // act() with dismiss false leaves an open sheet alone

        ChatActions row(s.get());
        row.setChat(at(s->chats(), chat));
        row.share();
        QTRY_COMPARE(server.count("share"), 1);
        const QJsonObject body = server.requests("share").first().json();
        QCOMPARE(body, (QJsonObject{{"s", "team1"}, {"t", chat}, {"shared", shared}}));
        QVERIFY(body.value("shared").isBool());
        QTRY_VERIFY(server.count("state") >= 2);
        QCOMPARE(s->sheet(), QStringLiteral("project"));
    }

    void failureIsSilent()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = signedIn(server);
        server.answer("rename", ScriptedServer::json(500, R"({"error":"server"})"));
        const int states = server.count("state");
        ChatActions row(s.get());
        row.setChat(at(s->chats(), "c1"));
        row.rename("Anything");
        QTRY_COMPARE(server.count("rename"), 1);
        QTest::qWait(100);
        // No notice, no refresh, the record as it was.
        QCOMPARE(s->notice(), QString());
        QCOMPARE(server.count("state"), states);
        QCOMPARE(at(s->chats(), "c1")["title"], QStringLiteral("Fix the login redirect loop"));
    }

    void roundTripWithTheRelay()
    {
        DevRelayProcess relay;
        QVERIFY2(relay.start(), qPrintable(relay.errorString()));
        auto s = sessionAt(relay.origin());
        QVERIFY(waitDone(s->begin()).done);
        const auto login = waitTask(s->api("login", {{"email", relay.demoEmail()}, {"password", relay.demoPassword()}}));
        QVERIFY2(login.done && !login.error, qPrintable(errorName(login.error)));
        QVERIFY(waitDone(s->refresh()).done);
        QVERIFY(s->signedIn());

        // Sharing needs a team space.
        QString team;
        for (const Item &space : s->state().list("spaces"))
            if (!space.yes("personal"))
                team = space.id();
        QVERIFY(!team.isEmpty());
        QVERIFY(!waitDone(s->switchSpace(team)).error);

        Item mine;
        for (const Item &chat : s->chats())
            if (chat["u"] == s->user().id() && mine.isEmpty())
                mine = chat;
        QVERIFY(!mine.isEmpty());
        ChatActions row(s.get());
        row.setChat(mine);
        QVERIFY(row.shareable());

        row.rename("Renamed through the row");
        QTRY_COMPARE(at(s->chats(), mine.id())["title"], QStringLiteral("Renamed through the row"));

        const bool before = mine.yes("shared");
        row.share();
        QTRY_COMPARE(at(s->chats(), mine.id()).yes("shared"), !before);
        // The row sends the negation of what it shows now: a second share flips it back.
        row.setChat(at(s->chats(), mine.id()));
        row.share();
        QTRY_COMPARE(at(s->chats(), mine.id()).yes("shared"), before);
    }
};

QTEST_GUILESS_MAIN(TestChatRequests)
#include "tst_chatrequests.moc"
