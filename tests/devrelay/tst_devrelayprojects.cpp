// The fake relay's projects and device binding over real HTTP on 127.0.0.1, with the stand-in
// host telling it of a configured device: new folders, temporary chats, promotion, the
// service's own name rules, bind, and what a configure shows in the next state.
#include "devrelayprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Reply = DevRelayProcess::Reply;

// Returns the first object whose key holds that string, or an empty object, so isEmpty() on the
// result means "not listed". The tests use it both to find an entry and to prove that one is
// absent.
QJsonObject findBy(const QJsonArray &list, const QString &key, const QString &value)
{
    for (const QJsonValue &v : list)
        if (v.toObject().value(key).toString() == value)
            return v.toObject();
    return {};
}

// Leaves out the space "s", which the caller must insert, since some tests post to the personal
// space and one to the team's. The defaults describe a plain new folder; p and t are filled only
// to promote a temporary project and its chat.
QJsonObject projectBody(const QString &name, const QString &d, bool temporary = false, const QString &p = {},
                        const QString &t = {}, bool edit = false)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("d"), d},     {QStringLiteral("edit"), edit},
            {QStringLiteral("temporary"), temporary}, {QStringLiteral("p"), p}, {QStringLiteral("t"), t}};
}

} // namespace

// The relay keeps its projects and devices between tests, and Qt Test runs the slots in the order
// they are declared. That order matters: the duplicate-name row below needs the "Atlas notes"
// project made by newFolderAppearsWhenReady().
class TestDevRelayProjects : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    QString cookie;
    QString personal;
    QString studio;   // the online, creatable Mac of the personal space
    // Holds the host's settings, its home and the fake agent. It lasts for the whole run, so what
    // one runHost() call stores is there for the next, and it is deleted with the test object.
    QTemporaryDir dir;

    // Without arguments the relay picks the space itself, which is how initTestCase learns the
    // personal space id. Naming a chat in t also brings its messages.
    QJsonObject state(const QString &s = {}, const QString &t = {})
    {
        QJsonObject body{{QStringLiteral("s"), s}, {QStringLiteral("t"), t}};
        return relay->post(QStringLiteral("state"), body, cookie).json;
    }

    // Polls "projectStatus" until ready; the number of polls it took, or -1.
    int pollUntilReady(const QString &p)
    {
        // Counting starts at 1 so that the result is the number of requests sent: ready on the
        // second request gives 2. There is no wait between polls, and ten without success give -1.
        // It asks in the personal space only, so the team test has its own loop.
        for (int i = 1; i <= 10; ++i) {
            const Reply r = relay->post(QStringLiteral("projectStatus"), {{QStringLiteral("s"), personal}, {QStringLiteral("p"), p}}, cookie);
            // A refused poll ends the loop at once instead of using up the remaining tries.
            if (r.status != 200)
                return -1;
            if (r.json.value(QLatin1String("ready")).toBool())
                return i;
        }
        return -1;
    }

    // Posts to the personal space and reduces any refusal to an empty string. Tests that compare
    // the error, or use another space, post "project" directly.
    QString makeProject(const QJsonObject &body)
    {
        QJsonObject withSpace = body;
        withSpace.insert(QStringLiteral("s"), personal);
        const Reply r = relay->post(QStringLiteral("project"), withSpace, cookie);
        return r.status == 200 ? r.json.value(QLatin1String("p")).toString() : QString();
    }

    // One run of the stand-in host with the relay's origin and this test's settings folder.
    QJsonObject runHost(const QJsonObject &request)
    {
        // Each call starts a new process, sends one request and reads one answer. An empty object
        // comes back if the host does not start or finish, so callers must not take a missing key
        // for an answer.
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMVARK_ORIGIN"), relay->origin());
        // Settings and home both point into the temporary folder, which keeps the run away from
        // the real user's files.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("SHELL"), QString());
        // A "codex" on the PATH: the host finds one agent installed.
        env.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        // The environment has to be set before start(), as a running process does not pick up
        // later changes.
        host.setProcessEnvironment(env);
        // LV_BIN_DIR must name the folder that holds the host program. If it is unset, the path
        // becomes "/LumvarkHost" and waitForStarted() fails.
        host.start(qEnvironmentVariable("LV_BIN_DIR") + QStringLiteral("/LumvarkHost"), {});
        if (!host.waitForStarted())
            return {};
        // Compact JSON contains no line breaks, so the added newline marks the end of the request.
        // Closing the write channel then tells the host that no more input follows.
        host.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        host.closeWriteChannel();
        // On a timeout the QProcess destructor kills the host when this function returns.
        if (!host.waitForFinished(15000))
            return {};
        // Only the last output line is parsed, so lines printed before the answer do no harm. With
        // no output, split() still yields one empty element, last() stays valid and the result is
        // an empty object.
        const QList<QByteArray> lines = host.readAllStandardOutput().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }

private slots:
    void initTestCase()
    {
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        cookie = relay->login(relay->demoEmail(), relay->demoPassword());
        QVERIFY(!cookie.isEmpty());
        const QJsonObject doc = state();
        personal = doc.value(QLatin1String("s")).toString();
        // The studio.isEmpty() condition keeps the first device that fits; without it a later one
        // would replace it.
        for (const QJsonValue &d : doc.value(QLatin1String("devices")).toArray())
            if (d[QLatin1String("online")].toBool() && d[QLatin1String("canCreate")].toBool() && studio.isEmpty())
                studio = d[QLatin1String("id")].toString();
        QVERIFY(!studio.isEmpty());
        // QFile does not create missing folders, so bin has to exist before the script in it is
        // opened.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
        QFile codex(dir.filePath(QStringLiteral("bin/codex")));
        QVERIFY(codex.open(QIODevice::WriteOnly));
        codex.write("#!/bin/sh\n");
        codex.close();
        // Without the execute permission the file would not count as a command in a search of the
        // PATH. The script does nothing; its presence is what matters.
        codex.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A new folder shows only once the Mac reports it ready, then with its settings.
    void newFolderAppearsWhenReady()
    {
        // Asks for edit = true, which is not the default, so that finding it in "meta" below shows
        // the setting was carried over.
        const QString p = makeProject(projectBody(QStringLiteral("Atlas notes"), studio, false, {}, {}, true));
        QVERIFY(!p.isEmpty());
        QVERIFY(findBy(state().value(QLatin1String("projects")).toArray(), QStringLiteral("id"), p).isEmpty());
        // Two polls means the first answered "not ready" and the second "ready". The check just
        // before must therefore come ahead of any polling.
        QCOMPARE(pollUntilReady(p), 2); // not ready at first
        const QJsonObject made = findBy(state().value(QLatin1String("projects")).toArray(), QStringLiteral("id"), p);
        QCOMPARE(made.value(QLatin1String("name")).toString(), QStringLiteral("Atlas notes"));
        QCOMPARE(made.value(QLatin1String("d")).toString(), studio);
        QCOMPARE(made.value(QLatin1String("temporary")).toBool(), false);
        QCOMPARE(made.value(QLatin1String("meta")).toObject().value(QLatin1String("edit")).toBool(), true);
        QCOMPARE(made.value(QLatin1String("meta")).toObject().value(QLatin1String("missing")).toBool(), false);
        QCOMPARE(pollUntilReady(p), 1); // stays ready
    }

    // The service refuses what the form refuses, whoever sends it.
    void namesCheckedByTheService_data()
    {
        // An empty "error" cell means that the name is accepted and the project is really created
        // in the shared relay.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("leading dot") << ".hidden" << "invalid";
        QTest::newRow("slash") << "a/b" << "invalid";
        QTest::newRow("backslash") << "a\\b" << "invalid";
        QTest::newRow("colon") << "a:b" << "invalid";
        QTest::newRow("tab") << "a\tb" << "invalid";
        QTest::newRow("empty") << "" << "invalid";
        // With the 80-emoji row below, this fixes the limit: 80 is accepted, 81 is not.
        QTest::newRow("81 scalars") << QString(81, QLatin1Char('x')) << "invalid";
        QTest::newRow("81 scalars of emoji") << QString::fromUcs4(std::u32string(81, U'😀').c_str()) << "invalid";
        // Matches "Atlas notes" from newFolderAppearsWhenReady() apart from case, so this row
        // fails if that test has not run first.
        QTest::newRow("same name in another case") << "ATLAS NOTES" << "duplicate";
        // Each of these emoji takes two UTF-16 units, so the QString has a size of 160 and must
        // still pass. A limit that counted QString::size() would refuse it.
        QTest::newRow("80 scalars of emoji") << QString::fromUcs4(std::u32string(80, U'😀').c_str()) << "";
        QTest::newRow("a dot inside") << "v1.2 release" << "";
    }
    void namesCheckedByTheService()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QJsonObject body = projectBody(name, studio);
        body.insert(QStringLiteral("s"), personal);
        const Reply r = relay->post(QStringLiteral("project"), body, cookie);
        QCOMPARE(r.error(), error);
        // Ties the two results together: status 200 exactly when no error is expected.
        QCOMPARE(r.status == 200, error.isEmpty());
    }

    // A temporary chat on an offline Mac, or on a Mac of nobody's space, is refused.
    void devicesThatCannotTakeAProject()
    {
        const QJsonObject doc = state();
        QString offline;
        for (const QJsonValue &d : doc.value(QLatin1String("devices")).toArray())
            if (!d[QLatin1String("online")].toBool())
                offline = d[QLatin1String("id")].toString();
        QVERIFY(!offline.isEmpty());
        // One body serves three requests, since insert() replaces a key that is already there. The
        // name starts empty, as a temporary chat has none.
        QJsonObject body = projectBody({}, offline, true);
        body.insert(QStringLiteral("s"), personal);
        QCOMPARE(relay->post(QStringLiteral("project"), body, cookie).error(), QStringLiteral("offline"));
        body.insert(QStringLiteral("d"), QStringLiteral("nowhere"));
        QCOMPARE(relay->post(QStringLiteral("project"), body, cookie).error(), QStringLiteral("denied"));
        // The device is put back to a usable one first, so that the name is the only thing left to
        // refuse: a temporary project must not carry one.
        body.insert(QStringLiteral("d"), studio);
        body.insert(QStringLiteral("name"), QStringLiteral("named"));
        QCOMPARE(relay->post(QStringLiteral("project"), body, cookie).error(), QStringLiteral("invalid"));
    }

    // A temporary chat's project, then promoted: the chat moves with its messages and the
    // temporary project goes.
    void promoteKeepsTheConversation()
    {
        QJsonObject doc = state();
        QString temp, chat;
        // Takes a temporary project that the relay already has at the start; if there are several,
        // the last one listed.
        for (const QJsonValue &p : doc.value(QLatin1String("projects")).toArray())
            if (p[QLatin1String("temporary")].toBool())
                temp = p[QLatin1String("id")].toString();
        QVERIFY(!temp.isEmpty());
        const QJsonObject tempProject = findBy(doc.value(QLatin1String("projects")).toArray(), QStringLiteral("id"), temp);
        // The chat is found through its "p", the id of the project it belongs to.
        chat = findBy(doc.value(QLatin1String("threads")).toArray(), QStringLiteral("p"), temp).value(QLatin1String("id")).toString();
        QVERIFY(!chat.isEmpty());
        // Counted before the promotion, and required to be above zero, so that the equal count at
        // the end proves something was kept.
        const int messages = state(personal, chat).value(QLatin1String("messages")).toArray().size();
        QVERIFY(messages > 0);

        // Someone else's project id or a chat of another project cannot be promoted.
        QCOMPARE(relay->post(QStringLiteral("project"),
                             [&] { QJsonObject b = projectBody(QStringLiteral("Kept"), tempProject.value(QLatin1String("d")).toString(), false, studio, chat); b.insert(QStringLiteral("s"), personal); return b; }(),
                             cookie).error(),
                 QStringLiteral("denied"));

        // Uses the temporary project's own device, its id and its chat. It also shows that the
        // refused attempt above left both in place.
        const QString p = makeProject(projectBody(QStringLiteral("Kept chat"), tempProject.value(QLatin1String("d")).toString(), false, temp, chat));
        QVERIFY(!p.isEmpty());
        // The number of polls does not matter here, only that the project became ready (not -1)
        // before the state is read again.
        QVERIFY(pollUntilReady(p) > 0);
        doc = state(personal, chat);
        const QJsonArray projects = doc.value(QLatin1String("projects")).toArray();
        QVERIFY(findBy(projects, QStringLiteral("id"), temp).isEmpty());
        QCOMPARE(findBy(projects, QStringLiteral("id"), p).value(QLatin1String("temporary")).toBool(), false);
        // The chat keeps its id and only its "p" changes to the new project, so a client that has
        // it open can go on using the same id.
        QCOMPARE(findBy(doc.value(QLatin1String("threads")).toArray(), QStringLiteral("id"), chat).value(QLatin1String("p")).toString(), p);
        QCOMPARE(doc.value(QLatin1String("t")).toString(), chat);
        QCOMPARE(doc.value(QLatin1String("messages")).toArray().size(), messages);
    }

    // A temporary chat is its creator's alone: a teammate's document never lists it.
    void temporaryOnlyForItsCreator()
    {
        // The team space, where sam is a member.
        const QJsonObject doc = state();
        QString team;
        for (const QJsonValue &s : doc.value(QLatin1String("spaces")).toArray())
            if (!s[QLatin1String("personal")].toBool())
                team = s[QLatin1String("id")].toString();
        QVERIFY(!team.isEmpty());
        const QJsonObject teamDoc = state(team);
        QString mac;
        for (const QJsonValue &d : teamDoc.value(QLatin1String("devices")).toArray())
            if (d[QLatin1String("online")].toBool())
                mac = d[QLatin1String("id")].toString();
        QVERIFY(!mac.isEmpty());
        // makeProject() cannot be used here because it overwrites "s" with the personal space.
        QJsonObject body = projectBody({}, mac, true);
        body.insert(QStringLiteral("s"), team);
        const Reply made = relay->post(QStringLiteral("project"), body, cookie);
        QCOMPARE(made.status, 200);
        const QString p = made.json.value(QLatin1String("p")).toString();
        const QString sam = relay->login(QStringLiteral("sam@lumvark.dev"), relay->demoPassword());
        QVERIFY(!sam.isEmpty());
        // Nobody else can even poll it.
        QCOMPARE(relay->post(QStringLiteral("projectStatus"), {{QStringLiteral("s"), team}, {QStringLiteral("p"), p}}, sam)
                     .json.value(QLatin1String("ready")).toBool(),
                 false);
        // The creator's own polls bring the project to ready, with at most five tries. It has to
        // be ready before the lists are compared, since a project that is not ready is listed for
        // nobody.
        bool ready = false;
        for (int i = 0; i < 5 && !ready; ++i)
            ready = relay->post(QStringLiteral("projectStatus"), {{QStringLiteral("s"), team}, {QStringLiteral("p"), p}}, cookie)
                        .json.value(QLatin1String("ready")).toBool();
        QVERIFY(ready);
        // Shows that the project is in the creator's list, so that its absence from sam's list
        // below means it is hidden from him.
        QVERIFY(!findBy(state(team).value(QLatin1String("projects")).toArray(), QStringLiteral("id"), p).isEmpty());
        const QJsonObject samDoc = relay->post(QStringLiteral("state"), {{QStringLiteral("s"), team}}, sam).json;
        // Needed because findBy() also returns an empty object for a document without "projects";
        // a refused request would otherwise pass the next check.
        QVERIFY(samDoc.contains(QLatin1String("projects")));
        QVERIFY(findBy(samDoc.value(QLatin1String("projects")).toArray(), QStringLiteral("id"), p).isEmpty());
        // Nor may a member bind a Mac to the owner's space.
        QCOMPARE(relay->post(QStringLiteral("bind"), {{QStringLiteral("s"), team}, {QStringLiteral("name"), QStringLiteral("Sam's Mac")}}, sam).error(),
                 QStringLiteral("denied"));
    }

    // Surrounding spaces are trimmed, as bindThenConfigure() shows with its padded name, so a name
    // of spaces alone leaves nothing. The longer row is one scalar over the 80 allowed for project
    // names.
    void bindChecksTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("spaces only") << "   " << "invalid";
        QTest::newRow("81 scalars") << QString(81, QLatin1Char('m')) << "invalid";
    }
    void bindChecksTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QCOMPARE(relay->post(QStringLiteral("bind"), {{QStringLiteral("s"), personal}, {QStringLiteral("name"), name}}, cookie).error(),
                 error);
    }

    // Bind, then the stand-in host configures the device with its token: the next state shows
    // it online with its agents, the ticked one enabled, and the folder as a project; the
    // host's next scan lists the device.
    void bindThenConfigure()
    {
        // The padding checks the trimming: the state must list the device as "Desk Mac".
        const Reply bound = relay->post(QStringLiteral("bind"), {{QStringLiteral("s"), personal}, {QStringLiteral("name"), QStringLiteral("  Desk Mac  ")}}, cookie);
        QCOMPARE(bound.status, 200);
        const QString id = bound.json.value(QLatin1String("id")).toString();
        const QString token = bound.json.value(QLatin1String("token")).toString();
        QVERIFY(!id.isEmpty());
        QVERIFY(token.size() >= 32);
        // The device is listed as soon as it is bound, but stays offline until a host has
        // configured it.
        QJsonObject device = findBy(state().value(QLatin1String("devices")).toArray(), QStringLiteral("id"), id);
        QCOMPARE(device.value(QLatin1String("name")).toString(), QStringLiteral("Desk Mac"));
        QCOMPARE(device.value(QLatin1String("online")).toBool(), false);

        // A wrong token changes nothing, here or in the host's settings.
        const QJsonObject refused = runHost({{QStringLiteral("cmd"), QStringLiteral("configure")}, {QStringLiteral("id"), id},
                                             {QStringLiteral("enabled"), QJsonArray{QStringLiteral("codex")}},
                                             {QStringLiteral("token"), QStringLiteral("not-the-token")}});
        // The default of true matters: if the host gave no answer, "ok" would be missing, and a
        // plain toBool() would read that as the expected refusal.
        QCOMPARE(refused.value(QLatin1String("ok")).toBool(true), false);
        QVERIFY(!runHost({{QStringLiteral("cmd"), QStringLiteral("scan")}}).value(QLatin1String("ids")).toArray().contains(id));

        const QString folder = dir.filePath(QStringLiteral("home/work/Orbit"));
        QVERIFY(QDir().mkpath(folder));
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        // That one name is what "meta" must list under "files" later.
        QFile(folder + QStringLiteral("/README.md")).open(QIODevice::WriteOnly);
        const QJsonObject ok = runHost({{QStringLiteral("cmd"), QStringLiteral("configure")}, {QStringLiteral("id"), id},
                                        {QStringLiteral("enabled"), QJsonArray{QStringLiteral("codex")}},
                                        {QStringLiteral("path"), folder}, {QStringLiteral("history"), false},
                                        {QStringLiteral("edit"), true}, {QStringLiteral("token"), token}});
        QCOMPARE(ok.value(QLatin1String("ok")).toBool(), true);

        // Read again after the configure, because the device object fetched earlier is a copy that
        // still says offline.
        const QJsonObject doc = state();
        device = findBy(doc.value(QLatin1String("devices")).toArray(), QStringLiteral("id"), id);
        QCOMPARE(device.value(QLatin1String("online")).toBool(), true);
        const QJsonArray agents = device.value(QLatin1String("agents")).toArray();
        // Agents that are not installed are listed too, with a status that says so: codex is ready
        // thanks to the script in bin, while opencode is "not_installed".
        QCOMPARE(agents.size(), 3);
        const QJsonObject codex = findBy(agents, QStringLiteral("id"), QStringLiteral("codex"));
        QCOMPARE(codex.value(QLatin1String("enabled")).toBool(), true);
        QCOMPARE(codex.value(QLatin1String("status")).toString(), QStringLiteral("ready"));
        QVERIFY(!codex.value(QLatin1String("models")).toArray().isEmpty());
        const QJsonObject opencode = findBy(agents, QStringLiteral("id"), QStringLiteral("opencode"));
        QCOMPARE(opencode.value(QLatin1String("enabled")).toBool(), false);
        QCOMPARE(opencode.value(QLatin1String("status")).toString(), QStringLiteral("not_installed"));
        // Looked up by device id, since the configure answer is not used for a project id. The
        // name "Orbit" is the last part of the folder's path.
        const QJsonObject project = findBy(doc.value(QLatin1String("projects")).toArray(), QStringLiteral("d"), id);
        QCOMPARE(project.value(QLatin1String("name")).toString(), QStringLiteral("Orbit"));
        QCOMPARE(project.value(QLatin1String("temporary")).toBool(), false);
        const QJsonObject meta = project.value(QLatin1String("meta")).toObject();
        QCOMPARE(meta.value(QLatin1String("edit")).toBool(), true);
        // Compares the whole array, so an extra file in the folder would fail the test.
        QCOMPARE(meta.value(QLatin1String("files")).toArray(), QJsonArray{QStringLiteral("README.md")});

        // A new host process answers this, so the id must come from the settings that the
        // successful configure wrote to the temporary folder.
        const QJsonObject scan = runHost({{QStringLiteral("cmd"), QStringLiteral("scan")}});
        QVERIFY(scan.value(QLatin1String("ids")).toArray().contains(id));
        QVERIFY(!scan.value(QLatin1String("name")).toString().isEmpty());

        // A later configure without the token uses the one the host kept: codex unticked.
        const QJsonObject again = runHost({{QStringLiteral("cmd"), QStringLiteral("configure")}, {QStringLiteral("id"), id},
                                           {QStringLiteral("enabled"), QJsonArray{}}});
        QCOMPARE(again.value(QLatin1String("ok")).toBool(), true);
        // Codex was enabled a moment ago, so false here shows that the empty "enabled" list
        // replaced the earlier choice instead of being added to it.
        device = findBy(state().value(QLatin1String("devices")).toArray(), QStringLiteral("id"), id);
        QCOMPARE(findBy(device.value(QLatin1String("agents")).toArray(), QStringLiteral("id"), QStringLiteral("codex"))
                     .value(QLatin1String("enabled")).toBool(),
                 false);
    }
};

// Needs only a QCoreApplication, which also serves the QProcess that runs the host. The generated
// .moc comes after the class, whose definition it requires.
QTEST_GUILESS_MAIN(TestDevRelayProjects)
#include "tst_devrelayprojects.moc"
