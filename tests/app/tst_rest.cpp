#include "app/lumvark.h"
#include "core/modules.h"
#include "core/session.h"
#include "scriptedserver.h"
#include "sessiontesting.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QTest>

namespace {

// A signed-in space with a few projects and chats, none of them replying.
QJsonObject document()
{
    QJsonArray projects, threads;
    for (int p = 0; p < 4; ++p)
        projects.append(QJsonObject{{"id", QStringLiteral("p%1").arg(p)}, {"name", QStringLiteral("项目 %1").arg(p)}, {"d", "d1"}});
    for (int c = 0; c < 30; ++c)
        threads.append(QJsonObject{{"id", QStringLiteral("c%1").arg(c)}, {"title", QStringLiteral("Chat %1 🚀").arg(c)},
                                   {"status", "done"}, {"p", QStringLiteral("p%1").arg(c % 4)}, {"agent", "codex"},
                                   {"updated", 1767190000 - c}});
    return {{"s", "s1"},
            {"t", ""},
            {"revision", "r1"},
            {"owner", true},
            {"user", QJsonObject{{"id", "u1"}, {"email", "ann@example.com"}, {"prefs", QJsonObject{{"lang", "en"}}}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Desk"}, {"online", true}}}},
            {"projects", projects},
            {"threads", threads}};
}

QQuickWindow *appWindow()
{
    return qobject_cast<QQuickWindow *>(QGuiApplication::topLevelWindows().value(0));
}

} // namespace

// The window at rest renders nothing: no frame while nothing changes, once sign-in and the
// views' own transitions have settled. Only the sign-in screen's band moves, in steps.
class TestRest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lumvark::importModules(); }

    void framesWhileNothingChanges_data()
    {
        QTest::addColumn<QString>("screen"); // "gate" = signed out
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<int>("maxFrames"); // over two seconds
        QTest::newRow("workspace home") << "library" << false << 0;
        QTest::newRow("projects") << "projects" << false << 0;
        QTest::newRow("chat screen") << "chat" << false << 0;
        QTest::newRow("devices") << "devices" << false << 0;
        QTest::newRow("team") << "team" << false << 0;
        QTest::newRow("usage") << "usage" << false << 0;
        QTest::newRow("prefs quiet") << "library" << true << 0;
        // The band moves eight steps a second: a few frames more for the clock's slack.
        QTest::newRow("sign-in screen") << "gate" << false << 20;
        QTest::newRow("sign-in screen, quiet") << "gate" << true << 0;
    }
    void framesWhileNothingChanges()
    {
        QFETCH(QString, screen);
        QFETCH(bool, quiet);
        QFETCH(int, maxFrames);

        ScriptedServer relay;
        QVERIFY(relay.listen());
        relay.fallback("info", [](const ScriptedServer::Request &) { return ScriptedServer::json(200, "{}"); });
        relay.fallback("state", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, R"({"unchanged":true})");
        });
        Lumvark app(testOptions(relay.origin()));
        QVERIFY(app.show());
        QQuickWindow *window = appWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Session *s = app.session();
        QTRY_VERIFY_WITH_TIMEOUT(s->ready(), 6000);

        int frames = 0;
        connect(window, &QQuickWindow::frameSwapped, this, [&] { ++frames; });
        if (screen == QLatin1String("gate")) {
            if (quiet)
                s->setPrefs(Item(QJsonObject{{"quiet", true}}));
        } else {
            QJsonObject first = document();
            if (quiet) {
                QJsonObject user = first["user"].toObject();
                QJsonObject prefs = user["prefs"].toObject();
                prefs.insert("quiet", true);
                user.insert("prefs", prefs);
                first.insert("user", user);
            }
            const QString failed = scriptedSignIn(*s, relay, "tok", first);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            if (screen == QLatin1String("chat"))
                s->open("p1", "c1");
            else
                s->show(screen);
        }
        // Settle: the splash's fade, images that load late, the new screen's transitions.
        // Settled means half a second without a frame (the band never settles).
        QElapsedTimer settling;
        settling.start();
        for (int seen = -1; seen != frames && settling.elapsed() < 6000;) {
            seen = frames;
            QTest::qWait(500);
        }

        frames = 0;
        QTest::qWait(2000);
        QVERIFY2(frames <= maxFrames, qPrintable(QStringLiteral("%1 frames in 2 s").arg(frames)));
        if (screen != QLatin1String("gate"))
            QVERIFY(s->signedIn()); // still signed in: the count covered the workspace
    }
};

QTEST_MAIN(TestRest)
#include "tst_rest.moc"
