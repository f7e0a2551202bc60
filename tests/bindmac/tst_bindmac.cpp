#include "core/hostrunner.h"
#include "sessiontesting.h"
#include "sheets/bindmacform.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject document()
{
    const QJsonArray agents{QJsonObject{{"id", "codex"}, {"enabled", true}}, QJsonObject{{"id", "opencode"}, {"enabled", true}}};
    return {{"s", "s1"},
            {"t", ""},
            {"owner", true},
            {"user", QJsonObject{{"id", "u1"}, {"email", "me@example.com"}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}, QJsonObject{{"id", "s2"}, {"name", "Team"}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Studio"}, {"agents", agents}}}},
            {"projects", QJsonArray{}},
            {"threads", QJsonArray{}}};
}

QJsonObject scan(const QJsonArray &ids, const QString &opencodeStatus = "ready")
{
    return {{"name", "Ada's Mac"},
            {"ids", ids},
            {"agents", QJsonArray{QJsonObject{{"id", "codex"}, {"status", "ready"}, {"count", 3}},
                                  QJsonObject{{"id", "opencode"}, {"status", opencodeStatus}, {"count", 1}},
                                  QJsonObject{{"id", "codebuddy"}, {"status", "needs_login"}, {"count", 0}}}}};
}

} // namespace

class TestBindMac : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A stand-in host that keeps its request and its arguments and answers `reply`.
    void host(const QByteArray &reply, int delayMs = 0)
    {
        const QString path = dir.filePath("host.sh");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only a configure request is kept: opening a binding sheet also starts a scan.
        file.write("#!/bin/sh\nrequest=$(cat)\ncase \"$request\" in *configure*) ;; *) exit 1;; esac\n");
        file.write("echo \"$@\" > '" + dir.filePath("args").toUtf8() + "'\n");
        file.write("printf '%s' \"$request\" > '" + dir.filePath("request").toUtf8() + "'\n");
        if (delayMs)
            file.write("sleep " + QByteArray::number(delayMs / 1000.0) + "\n");
        file.write("echo '" + reply + "'\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        setHostExecutable(path);
    }
    QJsonObject hostRequest() const
    {
        QFile file(dir.filePath("request"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(m_loopback.listen());
        qputenv("LUMVARK_ORIGIN", m_loopback.origin().toUtf8());
    }
    void cleanupTestCase() { setHostExecutable(QString()); }

    void defaults_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("findLocal");
        QTest::addColumn<QJsonArray>("ids");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("new machine") << "" << false << QJsonArray{} << "form" << "" << QStringList{};
        QTest::newRow("a bound device") << "d1" << false << QJsonArray{"d1"} << "form" << "d1" << QStringList{"codex", "opencode"};
        QTest::newRow("a device this Mac is not") << "d1" << false << QJsonArray{"d9"} << "failure" << "" << QStringList{};
        QTest::newRow("folder through the bound device") << "" << true << QJsonArray{"d1"} << "form" << "d1"
                                                         << QStringList{"codex", "opencode"};
        QTest::newRow("folder on an unbound Mac") << "" << true << QJsonArray{} << "form" << "" << QStringList{};
    }

    void defaults()
    {
        QFETCH(QString, target);
        QFETCH(bool, findLocal);
        QFETCH(QJsonArray, ids);
        QFETCH(QString, phase);
        QFETCH(QString, id);
        QFETCH(QStringList, chosen);
        Session s;
        s.setLang("en");
        s.setState(Item(document()));
        BindMacForm f(&s, nullptr);
        f.setTarget(target);
        f.setFindLocal(findLocal);
        QCOMPARE(f.phase(), QStringLiteral("waiting"));
        s.setScan(Item(scan(ids)));
        QCOMPARE(f.phase(), phase);
        QCOMPARE(f.id(), id);
        QCOMPARE(f.chosen(), chosen);
        if (phase == QLatin1String("failure"))
            QCOMPARE(f.failure(), QStringLiteral("Manage this on the connected Mac"));
        else if (id.isEmpty())
            QCOMPARE(f.name(), QStringLiteral("Ada's Mac"));
        // The defaults are taken once: a later line changes only the rows.
        s.setScan(Item(scan(QJsonArray{"d1"}, "needs_model")));
        QCOMPARE(f.id(), id);
    }

    void validity()
    {
        Session s;
        s.setLang("en");
        s.setState(Item(document()));
        BindMacForm f(&s, nullptr);
        s.setScan(Item(scan({})));
        QVERIFY(!f.valid()); // no agent ticked
        f.toggleAgent("codex", true);
        f.toggleAgent("codebuddy", true); // not selectable: refused
        QCOMPARE(f.chosen(), QStringList{"codex"});
        f.setName(QString(80, QChar(0x4E2D)));
        QVERIFY(f.valid());
        f.setName(QString(79, 'a') + QString::fromUtf8("😀😀"));
        QVERIFY(f.invalidName());
        QVERIFY(!f.valid());
        f.setName("   ");
        QVERIFY(!f.valid());
        QCOMPARE(f.agents().at(2).toMap().value("detail").toString(), QStringLiteral("Sign in first"));
        QCOMPARE(f.agents().at(0).toMap().value("detail").toString(), QStringLiteral("3 models"));
        QCOMPARE(f.agents().at(1).toMap().value("detail").toString(), QStringLiteral("1 model"));

        // A ticked agent that became unusable can be unticked and not ticked again.
        BindMacForm existing(&s, nullptr);
        existing.setTarget("d1");
        s.setScan(Item(scan(QJsonArray{"d1"}, "needs_login")));
        existing.applyDefaults();
        QVERIFY(existing.chosen().contains("opencode"));
        existing.toggleAgent("opencode", false);
        existing.toggleAgent("opencode", true);
        QVERIFY(!existing.chosen().contains("opencode"));
        QVERIFY(existing.valid()); // an existing device with fewer agents is still valid

        existing.chooseFolder("/work/a");
        existing.setHistory(true);
        existing.chooseFolder("/work/a");
        QVERIFY(existing.history()); // the same folder keeps its options
        existing.chooseFolder("/work/b");
        QVERIFY(!existing.history());
        QCOMPARE(existing.reviewMessage(), QStringLiteral("Studio\nCodex\n/work/b"));
    }

    void connection_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("a new machine") << "new";
        QTest::newRow("configure fails: unbind in the space of Allow") << "rollback";
        QTest::newRow("bind answer without an id") << "noid";
        QTest::newRow("an existing device is never unbound") << "existing-fails";
        QTest::newRow("change a device's agents") << "change";
        QTest::newRow("a folder through the bound device") << "folder";
    }

    void connection()
    {
        QFETCH(QString, script);
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = sessionAt(server.origin());
        QCOMPARE(scriptedSignIn(*s, server, "tok", document()), QString());
        server.fallback("state", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, QJsonDocument(document()).toJson(QJsonDocument::Compact));
        });
        const bool folder = script == QLatin1String("folder");
        const bool existing = script == QLatin1String("existing-fails") || script == QLatin1String("change") || folder;
        s->setSheet(folder ? "folder" : existing ? "bind:d1" : "bind");
        s->stopScan(); // the scan is set by hand below
        server.answer("bind", ScriptedServer::json(200, script == QLatin1String("noid") ? R"({"token":"secret"})"
                                                                                        : R"({"id":"dNew","token":"secret"})"));
        server.fallback("unbind", [](const ScriptedServer::Request &) { return ScriptedServer::json(200, "{}"); });
        const bool fails = script == QLatin1String("rollback") || existing;
        host(fails ? R"({"ok":false})" : R"({"ok":true})", script == QLatin1String("rollback") ? 300 : 0);
        QFile::remove(dir.filePath("request"));

        BindMacForm f(s.get(), nullptr);
        f.setTarget(existing && !folder ? "d1" : "");
        f.setFindLocal(folder);
        s->setScan(Item(scan(existing ? QJsonArray{"d1"} : QJsonArray{})));
        f.toggleAgent("codex", true);
        f.toggleAgent("opencode", false);
        f.setName("  Ada's Mac  ");
        if (folder) {
            QVERIFY(!f.valid()); // a folder is needed
            f.chooseFolder(dir.path());
            f.setEdit(true);
        }
        QVERIFY(f.valid());
        f.connect();
        QVERIFY(f.working());
        if (script == QLatin1String("rollback")) {
            QTRY_VERIFY(QFile::exists(dir.filePath("request")));
            s->setSpace("s2"); // moved on while the host runs
        }
        QTRY_VERIFY(!f.working());

        if (script == QLatin1String("noid")) {
            QVERIFY(!QFile::exists(dir.filePath("request"))); // never configured
            QCOMPARE(server.count("unbind"), 0);
            QCOMPARE(s->sheet(), QStringLiteral("bind"));
            return;
        }
        const QJsonObject request = hostRequest();
        QCOMPARE(request.value("cmd").toString(), QStringLiteral("configure"));
        QCOMPARE(request.value("enabled").toArray(), QJsonArray{"codex"});
        QCOMPARE(request.contains("path"), folder);
        if (folder) {
            QCOMPARE(request.value("path").toString(), dir.path());
            QCOMPARE(request.value("history").toBool(true), false);
            QCOMPARE(request.value("edit").toBool(), true);
        }
        QFile args(dir.filePath("args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QVERIFY(!args.readAll().contains("secret")); // the token goes by standard input only
        if (existing) {
            QCOMPARE(request.value("id").toString(), QStringLiteral("d1"));
            QVERIFY(!request.contains("token"));
            QCOMPARE(server.count("bind"), 0);
            QCOMPARE(server.count("unbind"), 0);
            if (fails) {
                QCOMPARE(s->notice(), QStringLiteral("Manage this on the connected Mac"));
                return;
            }
        } else {
            QCOMPARE(request.value("id").toString(), QStringLiteral("dNew"));
            QCOMPARE(request.value("token").toString(), QStringLiteral("secret"));
            const QJsonObject bind = server.requests("bind").first().json();
            QCOMPARE(bind.value("name").toString(), QStringLiteral("Ada's Mac"));
            QCOMPARE(bind.value("s").toString(), QStringLiteral("s1"));
        }
        if (script == QLatin1String("rollback")) {
            QTRY_COMPARE(server.count("unbind"), 1);
            const QJsonObject unbind = server.requests("unbind").first().json();
            QCOMPARE(unbind.value("s").toString(), QStringLiteral("s1"));
            QCOMPARE(unbind.value("d").toString(), QStringLiteral("dNew"));
            QCOMPARE(s->sheet(), QStringLiteral("bind"));
            return;
        }
        QCOMPARE(s->sheet(), QString());
        QCOMPARE(s->screen(), QStringLiteral("devices"));
        QCOMPARE(s->notice(), QStringLiteral("Connected • Syncing"));
    }

    void lateCompletionKeepsANewerSheet()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = sessionAt(server.origin());
        QCOMPARE(scriptedSignIn(*s, server, "tok", document()), QString());
        server.fallback("state", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, QJsonDocument(document()).toJson(QJsonDocument::Compact));
        });
        s->setSheet("bind:d1");
        s->stopScan();
        host(R"({"ok":true})", 300);
        QFile::remove(dir.filePath("request"));
        auto f = std::make_unique<BindMacForm>(s.get(), nullptr);
        f->setTarget("d1");
        s->setScan(Item(scan(QJsonArray{"d1"})));
        f->connect();
        QTRY_VERIFY(QFile::exists(dir.filePath("request")));
        f.reset(); // the sheet went
        s->setSheet("join");
        QTRY_COMPARE(s->notice(), QStringLiteral("Connected • Syncing"));
        QCOMPARE(s->sheet(), QStringLiteral("join")); // the newer sheet stays open
    }

private:
    ScriptedServer m_loopback;
};

QTEST_GUILESS_MAIN(TestBindMac)
#include "tst_bindmac.moc"
