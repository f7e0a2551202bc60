// The inspector pages' rules: the title row per screen, role and space; the device cards;
// the team header and lists; scope labels; the avatar initial; and the requests the
// buttons post (over real HTTP to a scripted relay).
#include "fixture.h"
#include "pages/inspector.h"
#include "scriptedserver.h"
#include "sessiontesting.h"

#include <QSignalSpy>
#include <QTest>

using pagesfixture::json;
using pagesfixture::load;

namespace {

// A team space "s1" (or personal) with Macs "desk" (online; codex ready with two models,
// opencode enabled without models, codebuddy off) and "lab" (offline, no name); projects
// p1 and t1 on desk, p2 on lab.
QJsonObject document(bool owner = true, bool personal = false)
{
    // Gaps in this data are deliberate: "codebuddy" has no enabled key, "mini" has neither name
    // nor modalities, "lab" has no name or agents, and "t1" has no meta. The two members share one
    // email and one u and differ only in scope. The tests below count on these gaps, so filling
    // one in changes the expected summaries, labels and keys.
    QJsonObject doc = json(R"({"s":"s1","t":"","user":{"id":"u1","email":"builder@example.com"},
        "spaces":[{"id":"s1","name":"Studio"}],
        "devices":[{"id":"desk","name":"Desk","online":true,"agents":[
                      {"id":"codex","enabled":true,"status":"ready","models":[
                         {"id":"gpt-5","name":"GPT-5","modalities":["text","image"]},{"id":"mini"}]},
                      {"id":"opencode","enabled":true,"status":"ready","models":[]},
                      {"id":"codebuddy","status":"ready","models":[{"id":"m"}]}]},
                   {"id":"lab","online":false}],
        "projects":[{"id":"p1","name":"Blog","d":"desk","meta":{"files":["a","b","c"]}},
                    {"id":"p2","name":"Shop","d":"lab","meta":{"missing":true}},
                    {"id":"t1","name":"Scratch","d":"desk","temporary":true}],
        "threads":[],
        "alerts":[{"id":"al1","email":"sam@example.com","created":0}],
        "requests":[{"id":"rq1","email":"kai@example.com","note":"please","u":"u3"}],
        "invites":[{"id":"iv1","email":"lee@example.com","scope":"desk"}],
        "members":[{"email":"sam@example.com","scope":"p2","u":"u2"},{"email":"sam@example.com","scope":"*","u":"u2"}]})");
    // The role is added after parsing, so one literal serves both roles. The alerts, requests,
    // invites and members stay in the document for a non-owner too, which is why the zero in
    // team() can't come from empty input.
    doc.insert("owner", owner);
    // The space keeps the id "s1" but loses its name, so a personal space has to get its title
    // from somewhere other than the name.
    if (personal)
        doc.insert("spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}});
    return doc;
}

// Flattens the action maps into strings that QCOMPARE can check in one go, order included. A
// primary action gets a star: join followed by a primary invite becomes "join", "invite*".
QStringList keysOf(const QVariantList &actions)
{
    QStringList out;
    for (const QVariant &a : actions)
        out.append(a.toMap().value("key").toString() + (a.toMap().value("primary").toBool() ? "*" : ""));
    return out;
}

} // namespace

// Each test builds its own Session and Inspector, so the tests share no state and can run alone or
// in any order. A slot with a matching _data slot runs once per row of that table.
class TestInspector : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one combination of screen, role, space and language, with the whole title row it
    // must give. An empty action list is a real expectation: a member sees the devices screen
    // without the bind button.
    void title_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("width");
        QTest::newRow("devices, owner") << "devices" << true << false << "en" << "Devices" << "2 devices · 1 online" << QStringList{"bind*"} << 990;
        QTest::newRow("devices, member") << "devices" << false << false << "en" << "Devices" << "2 devices · 1 online" << QStringList{} << 990;
        QTest::newRow("devices, zh") << "devices" << true << false << "zh" << "设备" << "2 台设备 · 1 台在线" << QStringList{"bind*"} << 990;
        QTest::newRow("team, owner of a team") << "team" << true << false << "en" << "Team access" << "Studio" << QStringList{"join", "invite*"} << 990;
        // The primary button depends on role and space together. Only the owner of a team gets
        // invite; a member, or anyone in a personal space, gets create in its place, while join
        // stays first in each case.
        QTest::newRow("team, member of a team") << "team" << false << false << "en" << "Team access" << "Studio" << QStringList{"join", "create*"} << 990;
        QTest::newRow("team, personal") << "team" << true << true << "en" << "Team access" << "Personal" << QStringList{"join", "create*"} << 990;
        QTest::newRow("team, personal, zh") << "team" << true << true << "zh" << "成员与权限" << "个人空间" << QStringList{"join", "create*"} << 990;
        // The middle part of the detail follows the role: the owner sees the usage of the space, a
        // member only their own. The Chinese member text also drops the second dot, so the parts
        // can't be joined with one fixed separator.
        QTest::newRow("usage, owner") << "usage" << true << false << "en" << "Usage" << "Studio · Space · 30 days" << QStringList{"devices"} << 990;
        QTest::newRow("usage, member") << "usage" << false << false << "en" << "Usage" << "Studio · Personal · 30 days" << QStringList{"devices"} << 990;
        QTest::newRow("usage, member, zh") << "usage" << false << false << "zh" << "算力用量" << "Studio · 个人近 30 天" << QStringList{"devices"} << 990;
        QTest::newRow("account") << "account" << true << false << "en" << "Settings" << "builder@example.com" << QStringList{} << 770;
    }

    // Language, document and screen are all in place before the page is built, so this checks what
    // a new page shows. Changes under a live page are covered by titleButtons() and noDevices().
    void title()
    {
        QFETCH(QString, screen);
        QFETCH(bool, owner);
        QFETCH(bool, personal);
        QFETCH(QString, lang);
        QFETCH(QString, label);
        QFETCH(QString, detail);
        QFETCH(QStringList, actions);
        QFETCH(int, width);
        Session s;
        s.setLang(lang);
        load(s, document(owner, personal));
        s.setScreen(screen);
        Inspector page(&s, nullptr);
        QCOMPARE(page.label(), label);
        QCOMPARE(page.detail(), detail);
        QCOMPARE(keysOf(page.actions()), actions);
        QCOMPARE(page.width(), width);
    }

    // A title button reaches trigger() as its key alone. One key switches the screen and another
    // opens a sheet, and the page reads its actions anew after the switch.
    void titleButtons()
    {
        Session s;
        load(s, document());
        s.setScreen("usage");
        Inspector page(&s, nullptr);
        page.trigger("devices");
        QCOMPARE(s.screen(), QStringLiteral("devices"));
        QCOMPARE(keysOf(page.actions()), QStringList{"bind*"}); // follows the screen
        page.trigger("bind");
        QCOMPARE(s.sheet(), QStringLiteral("bind"));
        // A key that matches no button must leave things as they are; the sheet opened just before
        // is what shows that it did.
        page.trigger("nonsense");
        QCOMPARE(s.sheet(), QStringLiteral("bind"));
    }

    // With no devices the detail still gives both zeros rather than an empty text. The language
    // changes while the page is alive, so the text has to be worked out again and not kept from
    // construction.
    void noDevices()
    {
        Session s;
        s.setLang("zh");
        QJsonObject doc = document();
        doc.insert("devices", QJsonArray());
        load(s, doc);
        s.setScreen("devices");
        Inspector page(&s, nullptr);
        QCOMPARE(page.detail(), QStringLiteral("0 台设备 · 0 台在线"));
        s.setLang("en");
        QCOMPARE(page.detail(), QStringLiteral("0 devices · 0 online"));
        QCOMPARE(page.devices()->count(), 0);
    }

    // The card for "desk" has three agents in the document but counts one: "codebuddy" is not
    // enabled and "opencode" has no models, which leaves "codex". Its two projects are "p1" and
    // the temporary "t1". "lab" has one project, which also checks the singular form.
    void deviceCards()
    {
        Session s;
        s.setLang("en");
        load(s, document());
        s.setScreen("devices");
        Inspector page(&s, nullptr);
        const Items cards = page.devices()->items();
        QCOMPARE(page.devices()->keys(), (QStringList{"desk", "lab"}));
        QCOMPARE(cards[0]["summary"], QStringLiteral("1 agent · 2 projects")); // temporary counts
        QCOMPARE(cards[0].list("agents").size(), 1);
        // A device without a name is shown by its id.
        QCOMPARE(cards[1]["title"], QStringLiteral("lab"));
        QCOMPARE(cards[1]["summary"], QStringLiteral("0 agents · 1 project"));
        QVERIFY(cards[0].yes("online"));
        QVERIFY(!cards[1].yes("online"));

        // Unlike the card's summary, this list keeps all three agents. The count is text because
        // it also carries the off state: "codebuddy" has one model, yet shows "Off" and not "1".
        const Items agents = page.agentsOf("desk")->items();
        QCOMPARE(agents.size(), 3);
        QCOMPARE(agents[0]["count"], QStringLiteral("2"));
        QCOMPARE(agents[1]["count"], QStringLiteral("0"));
        QCOMPARE(agents[2]["count"], QStringLiteral("Off"));
        // The photo flag comes from "image" among the modalities, so a model that lists no
        // modalities doesn't get it. The same model has no name either and falls back to its id.
        QVERIFY(agents[0].list("models")[0].yes("photo"));
        QVERIFY(!agents[0].list("models")[1].yes("photo"));
        QCOMPARE(agents[0].list("models")[1]["title"], QStringLiteral("mini"));

        // Three cases for the files text: "p1" lists three files, "t1" has no meta at all and
        // counts as zero, and "p2" is marked missing, which replaces the count with "Unavailable".
        QCOMPARE(page.projectsOf("desk")->keys(), (QStringList{"p1", "t1"}));
        QCOMPARE(page.projectsOf("desk")->items()[0]["files"], QStringLiteral("3 files"));
        QCOMPARE(page.projectsOf("desk")->items()[1]["files"], QStringLiteral("0 files"));
        QCOMPARE(page.projectsOf("lab")->items()[0]["files"], QStringLiteral("Unavailable"));
        // The lists must follow a language change as well, without a new document being loaded.
        s.setLang("zh");
        QCOMPARE(page.projectsOf("desk")->items()[1]["files"], QStringLiteral("0 个文件"));
        QCOMPARE(page.devices()->items()[0]["summary"], QStringLiteral("1 Agent · 2 个项目"));
    }

    // Which cards are open is kept by device id in the page, apart from the rows, so a device that
    // drops out of one document and returns in the next is still open.
    void expandedCardsSurviveDocuments()
    {
        Session s;
        load(s, document());
        Inspector page(&s, nullptr);
        // The spy starts before any change, so the count of one at the end covers both loads:
        // "desk" leaving is the only removal. Refilling the list by removing and adding rows would
        // raise it.
        QSignalSpy rows(page.devices(), &QAbstractItemModel::rowsRemoved);
        page.toggle("desk");
        QVERIFY(page.reveals("desk"));
        QVERIFY(page.devices()->items()[0].yes("open"));
        // The device goes and comes back: still open; the row was never rebuilt otherwise.
        QJsonObject without = document();
        // Keeps the second device only, so "desk" disappears while "lab" stays.
        without.insert("devices", QJsonArray{document().value("devices").toArray()[1]});
        load(s, without);
        load(s, document());
        QVERIFY(page.devices()->items()[0].yes("open"));
        QCOMPARE(rows.count(), 1);
        page.toggle("desk");
        QVERIFY(!page.devices()->items()[0].yes("open"));
        // A new page (a new screen) starts collapsed.
        page.toggle("desk");
        // The first page is still alive here with "desk" open, so a closed card in the second
        // shows that the open state belongs to each Inspector and not to the Session they share.
        Inspector fresh(&s, nullptr);
        QVERIFY(!fresh.reveals("desk"));
    }

    // The five rows of the owner are one alert, one request, one invite and two member entries.
    // Adding an entry to any of these lists in document() changes this number.
    void team_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("lists");
        QTest::newRow("owner of a team") << true << false << "owner" << "Owner" << 5;
        QTest::newRow("member of a team") << false << false << "request" << "Member" << 0;
        // In a personal space the role is still "Owner", but the mode is "none" and the lists stay
        // empty although the document fills them. Being owner is therefore not enough to show
        // them.
        QTest::newRow("personal") << true << true << "none" << "Owner" << 0;
    }

    void team()
    {
        QFETCH(bool, owner);
        QFETCH(bool, personal);
        QFETCH(QString, mode);
        QFETCH(QString, role);
        QFETCH(int, lists);
        Session s;
        s.setLang("en");
        load(s, document(owner, personal));
        s.setScreen("team");
        Inspector page(&s, nullptr);
        QCOMPARE(page.teamMode(), mode);
        QCOMPARE(page.role(), role);
        QCOMPARE(page.initial(), QStringLiteral("B"));
        QCOMPARE(page.alerts()->count() + page.requests()->count() + page.invites()->count() + page.members()->count(), lists);
        if (owner && !personal) {
            // Email and u are the same in both entries, so neither could tell the rows apart; the
            // keys are positions instead. The two scopes below show that both entries kept their
            // own data: "p2" becomes "Shop" and "*" becomes "Entire space".
            QCOMPARE(page.members()->keys(), (QStringList{"0", "1"})); // same address, two cards
            QCOMPARE(page.members()->items()[0]["scope"], QStringLiteral("Shop"));
            QCOMPARE(page.members()->items()[1]["scope"], QStringLiteral("Entire space"));
            QCOMPARE(page.invites()->items()[0]["scope"], QStringLiteral("Desk"));
            // The alert was created at 0, which must still give a text and not count as absent.
            // The wording is left open.
            QVERIFY(!page.alerts()->items()[0]["when"].isEmpty());
        }
    }

    // Only "*" has a translated label. Names come from the document and read the same in both
    // languages, and an id that matches neither a device nor a project gives an empty label, as an
    // empty scope does.
    void scopes_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("zh");
        QTest::newRow("everything") << "*" << "Entire space" << "整个空间";
        QTest::newRow("device") << "desk" << "Desk" << "Desk";
        QTest::newRow("device without a name") << "lab" << "lab" << "lab";
        QTest::newRow("project") << "p1" << "Blog" << "Blog";
        QTest::newRow("unknown") << "gone" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("device wins over a project") << "same" << "Mac named same" << "Mac named same";
    }

    void scopes()
    {
        QFETCH(QString, scope);
        QFETCH(QString, en);
        QFETCH(QString, zh);
        Session s;
        QJsonObject doc = document();
        // Reading an array out of a QJsonObject gives a copy, so the longer arrays have to be
        // inserted again. The id "same" then exists as a device and as a project, which forces a
        // choice between them.
        QJsonArray devices = doc.value("devices").toArray();
        devices.append(QJsonObject{{"id", "same"}, {"name", "Mac named same"}});
        doc.insert("devices", devices);
        QJsonArray projects = doc.value("projects").toArray();
        projects.append(QJsonObject{{"id", "same"}, {"name", "Project named same"}, {"d", "desk"}});
        doc.insert("projects", projects);
        load(s, doc);
        s.setLang("en");
        // The label is a static function of session and scope, so no page is built. Calling it
        // again after setLang() shows that it reads the language on each call.
        QCOMPARE(Inspector::scopeLabel(s, scope), en);
        s.setLang("zh");
        QCOMPARE(Inspector::scopeLabel(s, scope), zh);
    }

    // The initial is the first character as a reader sees it, not the first QChar. The thumb with
    // a skin tone takes four UTF-16 units and the family eight, joiners included, so cutting after
    // one unit would leave half a surrogate pair.
    void initials_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initial");
        QTest::newRow("letter") << "sam@example.com" << "S";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("emoji with a skin tone") << QString::fromUtf8("👍🏽x@example.com") << QString::fromUtf8("👍🏽");
        QTest::newRow("family emoji") << QString::fromUtf8("👨‍👩‍👧@x") << QString::fromUtf8("👨‍👩‍👧");
        // Upper-casing must keep the accent with its letter: "e" plus U+0301 becomes "E" plus
        // U+0301, still two code points and not the single composed letter.
        QTest::newRow("combining accent") << QString::fromUtf8("e\u0301mile@x") << QString::fromUtf8("E\u0301");
        QTest::newRow("chinese") << QString::fromUtf8("中文@x") << QString::fromUtf8("中");
        // The character comes back as it is, with no escaping to an entity.
        QTest::newRow("markup") << "<b>@x" << "<";
    }

    void initials()
    {
        QFETCH(QString, email);
        QFETCH(QString, initial);
        QCOMPARE(Inspector::avatarInitial(email), initial);
    }

    // An empty path means that the action must post nothing, and the sheet column then tells what
    // it opens, if anything. Bodies are written with sorted keys because QJsonObject keeps its
    // keys in that order.
    void posts_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("refresh") << "refresh" << "refresh" << QByteArray(R"({"d":"desk","s":"s1"})") << "";
        QTest::newRow("dismiss") << "dismiss" << "dismiss" << QByteArray(R"({"id":"al1","s":"s1"})") << "";
        // Refusing has no path of its own: it posts to "decide" with allow set to false, and names
        // the requester by u rather than by the request's id.
        QTest::newRow("deny") << "deny" << "decide" << QByteArray(R"({"allow":false,"s":"s1","u":"u3"})") << "";
        QTest::newRow("withdraw") << "withdraw" << "withdraw" << QByteArray(R"({"id":"iv1","s":"s1"})") << "";
        QTest::newRow("unbind, confirmed") << "unbind" << "unbind" << QByteArray(R"({"d":"desk","s":"s1"})") << "";
        QTest::newRow("revoke, confirmed") << "revoke" << "revoke" << QByteArray(R"({"s":"s1","u":"u2"})") << "";
        QTest::newRow("unbind, cancelled") << "unbind-cancel" << "" << QByteArray() << "";
        QTest::newRow("revoke, cancelled") << "revoke-cancel" << "" << QByteArray() << "";
        QTest::newRow("approve opens the form") << "approve" << "" << QByteArray() << "decide:u3";
        QTest::newRow("grant opens the form") << "grant" << "" << QByteArray() << "grant:u2";
        QTest::newRow("agents and folders") << "manage" << "" << QByteArray() << "bind:desk";
        QTest::newRow("request access") << "request" << "" << QByteArray() << "request";
    }

    void posts()
    {
        QFETCH(QString, act);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, sheet);
        // The order of the locals matters: server, then session, then page. They are destroyed in
        // reverse, so the page goes before the session it points to, and the session before the
        // server it talks to.
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = sessionAt(server.origin());
        // The sign-in returns an error text, so an empty string means success. It also makes the
        // first "state" request, which the counts further down include.
        QCOMPARE(scriptedSignIn(*s, server, "tok", document()), QString());
        for (const char *p : {"refresh", "dismiss", "decide", "withdraw", "unbind", "revoke"})
            server.fallback(p, [](const ScriptedServer::Request &) { return ScriptedServer::json(200, "{}"); });
        // State requests after the sign-in are told that nothing changed, as this test only counts
        // them.
        server.fallback("state", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, R"({"unchanged":true})");
        });
        Inspector page(s.get(), nullptr);
        QSignalSpy confirmation(&page, &Inspector::dangerousChanged);

        if (act == "refresh") page.refreshDevice("desk");
        else if (act == "dismiss") page.dismiss("al1");
        else if (act == "deny") page.deny("u3");
        else if (act == "withdraw") page.withdraw("iv1");
        else if (act == "approve") page.approve("u3");
        else if (act == "grant") page.grant("u2");
        else if (act == "manage") page.manage("desk");
        else if (act == "request") page.requestAccess();
        else {
            // The remaining four rows go through the confirmation step, and the row's name is
            // taken apart to drive it: "unbind-cancel" starts with "unbind" and ends with
            // "cancel", so it asks for the Mac and then backs out.
            const bool unbind = act.startsWith("unbind");
            page.ask(unbind ? "unbind" : "revoke", unbind ? "desk" : "u2");
            QCOMPARE(page.dangerous(), unbind ? QStringLiteral("unbind") : QStringLiteral("revoke"));
            QCOMPARE(page.confirmTitle(), unbind
                ? QStringLiteral("Unbind and delete chats and attachments from the relay? Local files stay on Mac")
                : QStringLiteral("Revoke access"));
            if (act.endsWith("cancel"))
                page.cancel();
            else
                page.confirm();
            // Confirming and cancelling both end the question by clearing the action, but the
            // target outlives it, so target() alone doesn't tell whether a question is open.
            QCOMPARE(page.dangerous(), QString());
            QCOMPARE(page.target(), unbind ? QStringLiteral("desk") : QStringLiteral("u2")); // kept
        }

        // Checked for the posting rows as well: those must not open a sheet.
        QCOMPARE(s->sheet(), sheet);
        // Nothing signals that a request was not sent, so the test gives a wrong one 100 ms to
        // arrive and then expects a zero count on each path the buttons could use.
        if (path.isEmpty()) {
            QTest::qWait(100);
            for (const char *p : {"refresh", "dismiss", "decide", "withdraw", "unbind", "revoke", "grant"})
                QCOMPARE(server.count(p), 0);
            return;
        }
        QTRY_COMPARE(server.count(path), 1);
        // Parsing the body and writing it out compactly makes the comparison independent of the
        // whitespace sent.
        QCOMPARE(QJsonDocument(server.requests(path)[0].json()).toJson(QJsonDocument::Compact), body);
        // The first of the two is from the sign-in.
        QTRY_COMPARE(server.count("state"), 2); // the refresh after a success
        if (act == "refresh")
            QCOMPARE(s->notice(), QStringLiteral("Refresh requested"));
    }

    // Opening a project moves to the chat screen with that project chosen and no thread, so the
    // next message would start a new chat instead of continuing one.
    void projectRowOpensNewChat()
    {
        Session s;
        load(s, document());
        s.setScreen("devices");
        Inspector page(&s, nullptr);
        page.openProject("p1");
        QCOMPARE(s.screen(), QStringLiteral("chat"));
        QCOMPARE(s.project(), QStringLiteral("p1"));
        QCOMPARE(s.thread(), QString());
        page.openProject("gone"); // not among the space's projects: nothing happens
        QCOMPARE(s.project(), QStringLiteral("p1"));
    }

    // The notice is compared right after the call, before the event loop has run, so it confirms
    // the click and not the relay's answer. The refusal that follows must not replace it.
    void refreshSaysSoWhateverTheAnswer()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = sessionAt(server.origin());
        QCOMPARE(scriptedSignIn(*s, server, "tok", document()), QString());
        server.fallback("refresh", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(403, R"({"error":"denied"})");
        });
        Inspector page(s.get(), nullptr);
        page.refreshDevice("desk");
        QCOMPARE(s->notice(), QStringLiteral("Refresh requested"));
        QTRY_COMPARE(server.count("refresh"), 1);
        // The count above only shows that the request arrived; this pause leaves time for the
        // refusal to travel back and for a wrong follow-up to show.
        QTest::qWait(50);
        QCOMPARE(server.count("state"), 1); // a failure refreshes nothing and says nothing else
        QCOMPARE(s->notice(), QStringLiteral("Refresh requested"));
    }

    void pullRefreshesAndIgnoresFailure()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = sessionAt(server.origin());
        QCOMPARE(scriptedSignIn(*s, server, "tok", document()), QString());
        // Set after the sign-in, which needs a good document, so that the failure meets the
        // request made by pull().
        server.answer("state", ScriptedServer::json(500, R"({"error":"invalid"})"));
        {
            Inspector page(s.get(), nullptr);
            page.pull();
            // The sign-in made the first request and pull() the second. After the pause the notice
            // must still be empty, so a failed pull stays silent.
            QTRY_COMPARE(server.count("state"), 2);
            QTest::qWait(50);
            QCOMPARE(s->notice(), QString());
        }
    }
};

QTEST_MAIN(TestInspector)
#include "tst_inspector.moc"
