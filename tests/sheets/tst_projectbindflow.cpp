// The binding and new-project forms end to end against the fake relay and the stand-in host:
// bind this machine and see it online with its agent, connect a folder through it, create a
// project and a temporary chat, and promote a temporary chat with its conversation; a
// failed configure takes back the device it bound.
#include "devrelayprocess.h"
#include "sessiontesting.h"
#include "sheets/bindmacform.h"
#include "sheets/newprojectform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

Item byTitle(const Items &items, const QString &title)
{
    for (const Item &i : items)
        if (i.title() == title)
            return i;
    return Item();
}

} // namespace

class TestProjectBindFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    std::unique_ptr<Session> s;
    QTemporaryDir dir;

    // Opens `key`, waits for the scan's form and connects with what `fill` set.
    template<typename Fill>
    bool bindThrough(const QString &key, bool findLocal, Fill fill)
    {
        s->setNotice(QString());
        s->setSheet(key);
        BindMacForm form(s.get(), nullptr);
        form.setTarget(key.section(QLatin1Char(':'), 1, 1));
        form.setFindLocal(findLocal);
        form.applyDefaults();
        // The form shows at the first line, while agents are still being checked; a user
        // ticks once they are resolved.
        const auto resolved = [&] {
            const Items agents = s->scan().list("agents");
            return !agents.isEmpty() && std::none_of(agents.begin(), agents.end(), [](const Item &a) {
                return a["status"] == QLatin1String("checking");
            });
        };
        if (!QTest::qWaitFor([&] { return (form.phase() == QLatin1String("form") && resolved())
                                       || form.phase() == QLatin1String("failure"); }, 15000)
            || form.phase() != QLatin1String("form"))
            return false;
        fill(form);
        form.connect();
        return form.working() && QTest::qWaitFor([&] { return !form.working(); }, 15000);
    }

    bool create(const QString &key, const QString &name = {})
    {
        s->setNotice(QString());
        s->setSheet(key);
        NewProjectForm form(s.get(), nullptr);
        form.setAction(key.section(':', 0, 0));
        form.setTarget(key.section(':', 1, 1));
        form.setPollInterval(20);
        form.showDefaults();
        if (!name.isEmpty())
            form.setName(name);
        form.create();
        return form.working() && QTest::qWaitFor([&] { return !form.working(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        // The host runs with this process's environment: the relay, its own settings, and
        // one agent ("codex") installed.
        qputenv("LUMVARK_ORIGIN", relay->origin().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("SHELL", "");
        QVERIFY(QDir().mkpath(dir.filePath("bin")));
        QFile codex(dir.filePath("bin/codex"));
        QVERIFY(codex.open(QIODevice::WriteOnly));
        codex.write("#!/bin/sh\n");
        codex.close();
        codex.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (dir.filePath("bin") + ":/usr/bin:/bin").toUtf8());

        s = sessionAt(relay->origin());
        const auto login = waitTask(s->api("login", {{"email", relay->demoEmail()}, {"password", relay->demoPassword()}}));
        QVERIFY(login.done && !login.error);
        const auto first = waitDone(s->refresh());
        QVERIFY(first.done && !first.error);
        // The demo's replies finish while this runs; their "Reply ready" would hide a failure.
        s->pref("alerts", false);
    }

    void cleanupTestCase()
    {
        s.reset();
        qunsetenv("LUMVARK_ORIGIN");
    }

    // "bind": a new device named by the user, with the agent ticked; the devices page shows.
    void bindThisMachine()
    {
        QVERIFY(bindThrough("bind", false, [](BindMacForm &form) {
            QVERIFY(!form.name().isEmpty()); // the host's default name
            form.setName(QStringLiteral("  Flow Mac 流程  "));
            form.toggleAgent("codex", true);
            form.toggleAgent("opencode", true); // not installed: refused
            QCOMPARE(form.chosen(), QStringList{"codex"});
        }));
        QCOMPARE(s->sheet(), QString());
        QCOMPARE(s->screen(), QStringLiteral("devices"));
        QCOMPARE(s->notice(), QStringLiteral("Connected • Syncing"));
        const Item device = byTitle(s->devices(), QStringLiteral("Flow Mac 流程"));
        QVERIFY(!device.isEmpty());
        QVERIFY(device.yes("online"));
        const Item codex = at(device.list("agents"), "codex");
        QVERIFY(codex.yes("enabled"));
        QVERIFY(codex.enabled()); // ready, with models: usable in the composer
        QVERIFY(!at(device.list("agents"), "opencode").yes("enabled"));
    }

    // "folder": this machine is that device now; the folder becomes its project.
    void connectAFolder()
    {
        const Item device = byTitle(s->devices(), QStringLiteral("Flow Mac 流程"));
        QVERIFY(!device.isEmpty());
        const QString folder = dir.filePath("work/Orbit");
        QVERIFY(QDir().mkpath(folder));
        const int devices = int(s->devices().size());
        QVERIFY(bindThrough("folder", true, [&](BindMacForm &form) {
            QCOMPARE(form.id(), device.id()); // no second device
            QCOMPARE(form.chosen(), QStringList{"codex"});
            form.chooseFolder(folder);
            form.setEdit(true);
        }));
        QCOMPARE(s->devices().size(), devices);
        const Item project = byTitle(s->projects(), QStringLiteral("Orbit"));
        QCOMPARE(project["d"], device.id());
        QVERIFY(project.obj("meta").yes("edit"));
    }

    // "bind:<device>": the agents change on the same device.
    void changeTheAgents()
    {
        const Item device = byTitle(s->devices(), QStringLiteral("Flow Mac 流程"));
        QVERIFY(bindThrough("bind:" + device.id(), false, [](BindMacForm &form) {
            QCOMPARE(form.chosen(), QStringList{"codex"});
            form.toggleAgent("codex", false);
        }));
        const Item now = byTitle(s->devices(), QStringLiteral("Flow Mac 流程"));
        QVERIFY(!at(now.list("agents"), "codex").yes("enabled"));
    }

    // The host refuses (the folder went away before Allow): the device bound for it is
    // unbound again in the same space, and the form stays open.
    void failedConfigureUnbinds()
    {
        const QString folder = dir.filePath("work/Gone");
        QVERIFY(QDir().mkpath(folder));
        const int devices = int(s->devices().size());
        QVERIFY(bindThrough("bind", false, [&](BindMacForm &form) {
            form.setName(QStringLiteral("Short-lived Mac"));
            form.toggleAgent("codex", true);
            form.chooseFolder(folder);
            QVERIFY(QDir(folder).removeRecursively());
        }));
        QCOMPARE(s->sheet(), QStringLiteral("bind"));
        QCOMPARE(s->notice(), QStringLiteral("Manage this on the connected Mac"));
        QVERIFY(waitDone(s->refresh()).done);
        QCOMPARE(s->devices().size(), devices);
        QVERIFY(byTitle(s->devices(), QStringLiteral("Short-lived Mac")).isEmpty());
        s->setSheet(QString());
    }

    void createAProject()
    {
        QVERIFY(create("project", QStringLiteral("  Flow notes  ")));
        QCOMPARE(s->notice(), QString());
        QCOMPARE(s->sheet(), QString());
        QCOMPARE(s->screen(), QStringLiteral("chat"));
        const Item made = at(s->projects(), s->project());
        QCOMPARE(made.title(), QStringLiteral("Flow notes"));
        QVERIFY(!made.yes("temporary"));
        // The same name again, in another case, is refused before anything is posted.
        s->setSheet("project");
        NewProjectForm again(s.get(), nullptr);
        again.setAction("project");
        again.showDefaults();
        again.setDevice(made["d"]);
        again.setName("FLOW NOTES");
        QCOMPARE(again.issue(), QStringLiteral("Project name already in use on this Mac"));
        s->setSheet(QString());
    }

    void startATemporaryChat()
    {
        const QString before = s->project();
        QVERIFY(create("temporary"));
        QCOMPARE(s->notice(), QString());
        QCOMPARE(s->sheet(), QString());
        QVERIFY(s->project() != before);
        QVERIFY(at(s->projects(), s->project()).yes("temporary"));
    }

    // The demo's temporary chat becomes a project, and its conversation opens in it.
    void promoteATemporaryChat()
    {
        QString temp, chat, title;
        for (const Item &p : s->projects())
            for (const Item &c : s->chats())
                if (p.yes("temporary") && c["p"] == p.id() && temp.isEmpty()) {
                    temp = p.id();
                    chat = c.id();
                    title = c["title"];
                }
        QVERIFY(!chat.isEmpty());
        QVERIFY(create("promote:" + temp));
        QCOMPARE(s->notice(), QString());
        QCOMPARE(s->thread(), chat);
        const Item made = at(s->projects(), s->project());
        QVERIFY(!made.isEmpty());
        QVERIFY(!made.yes("temporary"));
        QCOMPARE(made.title(), NewProjectForm::firstCharacters(title, 80).trimmed());
        QVERIFY(at(s->projects(), temp).isEmpty());
        QCOMPARE(at(s->chats(), chat)["p"], made.id());
        QTRY_VERIFY(!s->messages().isEmpty());
    }
};

QTEST_MAIN(TestProjectBindFlow)
#include "tst_projectbindflow.moc"
