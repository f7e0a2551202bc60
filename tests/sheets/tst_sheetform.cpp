// The sheet's key grammar, routing and titles, and the small forms: limits, the bodies they
// post, how they handle answers and failures, against a scripted relay on loopback.
#include "sheets/scopechoices.h"
#include "sheets/sheetform.h"
#include "sheets/sheetkey.h"
#include "sheets/sheetrouter.h"
#include "sessiontesting.h"
#include "sheetfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// Compact output has no indentation or line breaks, so an empty object becomes exactly `{}`.
QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Wraps a body as a 200 answer. Called with no argument it sends `{}`, the plain success with
// neither "s" nor "code", after which a form refreshes and closes its sheet.
ScriptedServer::Response ok(const QJsonObject &o = {})
{
    return ScriptedServer::json(200, compact(o));
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so each row has its own relay, session
// and request counts. A test queues answers on the server, opens a form through open(), submits
// it, then compares what the relay received with what the form, the session's sheet and its notice
// show. Request counts for "state" include the refresh made by signing in.
class TestSheetForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;
    // Declared after the server, so that it is destroyed before it if the members are ever torn
    // down together, the same order cleanup() uses.
    std::unique_ptr<Session> s;

    // A form for `key` on the signed-in session, opened as the session's sheet.
    std::unique_ptr<SheetForm> open(const QString &key)
    {
        // The session's sheet and the form's key are set separately. The form takes its action and
        // target from its own key, while closing shows only in s->sheet(), so both must name the
        // same sheet for those checks to mean anything.
        s->setSheet(key);
        // The form gets a bare pointer to the session. Each test holds the form in a local
        // variable, so it is gone before cleanup() destroys the session.
        auto form = std::make_unique<SheetForm>(s.get(), nullptr);
        form->setKey(key);
        return form;
    }

private slots:
    void init()
    {
        // The relay has to be listening before the session is made, because the session is built
        // on its origin.
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
        s = sessionAt(server->origin());
        // An empty string means the sign-in worked; otherwise it holds the reason, which QVERIFY2
        // prints.
        const QString failed = scriptedSignIn(*s, *server, "tok", sheetDocument());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Later refreshes get the same document.
        server->fallback(QStringLiteral("state"), [](const ScriptedServer::Request &) { return ok(sheetDocument()); });
    }

    void cleanup()
    {
        // The session goes first, so it never outlives the relay it talks to.
        s.reset();
        server.reset();
    }

    // The first piece is the action, the second the target, and anything after a second colon is
    // dropped: `grant:u9:extra` gives `grant` and `u9`. Missing pieces are empty strings, so
    // `create` and `create:` would both lack a target, and `:u9` has a target but no action.
    void keyGrammar_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("target");
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("no colon") << "create" << "create" << "";
        QTest::newRow("two pieces") << "decide:u7" << "decide" << "u7";
        QTest::newRow("empty target") << "bind:" << "bind" << "";
        QTest::newRow("three pieces") << "grant:u9:extra" << "grant" << "u9";
        QTest::newRow("leading colon") << ":u9" << "" << "u9";
    }

    // The router is held to the same rows as the static parser, so the two cannot drift apart in
    // how they split a key.
    void keyGrammar()
    {
        QFETCH(QString, key);
        QFETCH(QString, action);
        QFETCH(QString, target);
        const SheetKey parsed = SheetKey::parse(key);
        QCOMPARE(parsed.action, action);
        QCOMPARE(parsed.target, target);
        SheetRouter router(s.get(), nullptr);
        router.setKey(key);
        QCOMPARE(router.action(), action);
        QCOMPARE(router.target(), target);
    }

    // The action picks the route, but a target can change the title: `bind:d1` manages a device
    // while `bind` and `bind:` connect a new one. An unknown action falls through to the "form"
    // route with an empty title in both languages.
    void routing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("zh");
        QTest::newRow("project") << "project" << "project" << "New project" << "新建项目";
        QTest::newRow("temporary") << "temporary" << "project" << "Temporary chat" << "临时会话";
        QTest::newRow("promote") << "promote:p1" << "project" << "Create project from chat" << "从会话创建项目";
        QTest::newRow("bind") << "bind" << "bind" << "Connect Mac" << "连接设备";
        QTest::newRow("bind device") << "bind:d1" << "bind" << "Agents & folders" << "管理 Agent 与目录";
        QTest::newRow("bind empty target") << "bind:" << "bind" << "Connect Mac" << "连接设备";
        QTest::newRow("folder") << "folder" << "bind" << "Connect a local folder" << "接入本地目录";
        QTest::newRow("create") << "create" << "form" << "Create team" << "创建团队";
        QTest::newRow("join") << "join" << "form" << "Join team" << "加入团队";
        QTest::newRow("invite") << "invite" << "form" << "Invite" << "邀请成员";
        QTest::newRow("request") << "request" << "form" << "Request access" << "申请权限";
        QTest::newRow("decide") << "decide:u7" << "form" << "Approve" << "批准申请";
        QTest::newRow("grant") << "grant:u7" << "form" << "Replace all access" << "替换全部权限";
        QTest::newRow("unknown") << "other" << "form" << "" << "";
    }

    // The spy is attached before the key is set, so the key's own change is counted. The unknown
    // row must signal too, although its title is empty before and after the language switch.
    void routing()
    {
        QFETCH(QString, key);
        QFETCH(QString, route);
        QFETCH(QString, en);
        QFETCH(QString, zh);
        SheetRouter router(s.get(), nullptr);
        QSignalSpy titles(&router, &SheetRouter::textsChanged);
        router.setKey(key);
        QCOMPARE(router.route(), route);
        QCOMPARE(router.title(), en);
        s->setLang("zh");
        QCOMPARE(router.title(), zh);
        QVERIFY(titles.count() >= 2); // the key, then the language
    }

    // An empty input label marks a form without a text field, and formTexts() derives the expected
    // validity from it. The decide and grant rows still have a hint although they show no field.
    void formTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("scope");
        QTest::addColumn<QString>("button");
        QTest::newRow("create") << "create" << "person.2" << "Team name" << "Enter a team name" << false << "Create team";
        QTest::newRow("join") << "join" << "person.badge.plus" << "Invite code" << "Paste the invite code" << false << "Join team";
        QTest::newRow("invite") << "invite" << "person.badge.plus" << "Email address" << "Enter an email address" << true << "Create code";
        QTest::newRow("request") << "request" << "lock" << "Project or device" << "Describe the access you need" << false << "Request access";
        QTest::newRow("decide") << "decide:u7" << "lock" << "" << "Describe the access you need" << true << "Approve";
        QTest::newRow("grant") << "grant:u7" << "lock" << "" << "Describe the access you need" << true << "Replace all access";
    }

    // Reads a form just as it opens, before any value or scope is set.
    void formTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, symbol);
        QFETCH(QString, input);
        QFETCH(QString, hint);
        QFETCH(bool, scope);
        QFETCH(QString, button);
        auto form = open(key);
        QCOMPARE(form->symbol(), symbol);
        QCOMPARE(form->input(), input);
        QCOMPARE(form->hint(), hint);
        QCOMPARE(form->hasScope(), scope);
        QCOMPARE(form->buttonLabel(), button);
        // Of these forms only invite treats its field as a mail address.
        QCOMPARE(form->mail(), key == QLatin1String("invite"));
        // The default scope is the whole space, even in forms that offer no scope menu.
        QCOMPARE(form->scope(), QStringLiteral("*"));
        // Forms without a field may be sent at once.
        QCOMPARE(form->valid(), input.isEmpty());
    }

    // The form is opened with Chinese already set, then the language goes back to English while it
    // is alive. The second limitText() check fails if the form keeps the text from when it was
    // opened.
    void chineseTexts()
    {
        s->setLang("zh");
        auto form = open("invite");
        QCOMPARE(form->title(), QStringLiteral("邀请成员"));
        QCOMPARE(form->input(), QStringLiteral("成员邮箱"));
        QCOMPARE(form->hint(), QStringLiteral("输入成员邮箱"));
        QCOMPARE(form->buttonLabel(), QStringLiteral("生成邀请码"));
        QCOMPARE(form->limitText(), QStringLiteral("最多 200 个字符"));
        s->setLang("en");
        QCOMPARE(form->limitText(), QStringLiteral("Use up to 200 characters"));
    }

    // Each action has its own limit: 48 for create, 120 for join, 200 for invite and 300 for
    // request, each tested at the limit and one past it. Length is taken after trimming. A blank
    // value is invalid without being too long, so the two flags must be checked apart.
    void limits_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("tooLong");
        const QString emoji = QStringLiteral("😀"); // one scalar, two UTF-16 units
        QTest::newRow("team 48") << "create" << QString(48, 'a') << true << false;
        QTest::newRow("team 49") << "create" << QString(49, 'a') << false << true;
        // Two characters of padding on each side make 52 in all, yet the trimmed 48 pass.
        QTest::newRow("team 48 padded") << "create" << " \t" + QString(48, 'a') + "\n " << true << false;
        // 48 emoji fill 96 UTF-16 units, so counting QString::size() would wrongly refuse this
        // row; the limit counts scalars.
        QTest::newRow("team 48 astral") << "create" << emoji.repeated(48) << true << false;
        QTest::newRow("team 49 astral") << "create" << emoji.repeated(49) << false << true;
        QTest::newRow("team 48 han") << "create" << QStringLiteral("团").repeated(48) << true << false;
        QTest::newRow("team spaces only") << "create" << " \n\t \r\n" << false << false;
        QTest::newRow("team empty") << "create" << "" << false << false;
        QTest::newRow("join 120") << "join" << QString(120, 'x') << true << false;
        QTest::newRow("join 121") << "join" << QString(121, 'x') << false << true;
        QTest::newRow("join spaces only") << "join" << "   " << false << false;
        QTest::newRow("invite 200") << "invite" << QString(200, 'e') << true << false;
        QTest::newRow("invite 201") << "invite" << QString(201, 'e') << false << true;
        QTest::newRow("request 300") << "request" << QString(300, 'n') << true << false;
        QTest::newRow("request 301") << "request" << QString(301, 'n') << false << true;
        QTest::newRow("request newlines only") << "request" << "\n\n" << false << false;
        // With no field there is nothing to check, so an empty value is valid here.
        QTest::newRow("decide without input") << "decide:u7" << "" << true << false;
    }

    void limits()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QFETCH(bool, tooLong);
        auto form = open(key);
        form->setValue(value);
        QCOMPARE(form->valid(), valid);
        QCOMPARE(form->tooLong(), tooLong);
        // The field keeps what was typed; only what is checked and sent is trimmed.
        QCOMPARE(form->value(), value);
        // An invalid form posts nothing, by button or by Return.
        form->submit();
        // In valid rows this arrives while the request from submit() is still running; in invalid
        // rows it is a second way in that must be refused as well.
        form->returnKey();
        // A valid submit sets working at once, before the event loop runs, so this needs no
        // waiting. In an invalid row it must still be false after both calls.
        QCOMPARE(form->working(), valid);
        // Valid rows only wait for the request to end; its outcome is left to the other tests.
        if (valid)
            QTRY_VERIFY(!form->working());
        else
            QCOMPARE(server->count(form->path()), 0);
    }

    // `text` is the value after trimming and `u` the key's target. An empty scope column leaves
    // the form's default alone, which is then expected in the body as `*`. The path equals the
    // action, so `decide:u7:x` posts to `decide` with `u7`.
    void bodies_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("u");
        QTest::newRow("create") << "create" << "  Night shift \n" << "" << "team" << "Night shift" << "";
        QTest::newRow("join") << "join" << "\tABC-123 " << "" << "join" << "ABC-123" << "";
        QTest::newRow("invite") << "invite" << " bo@example.com" << "d1" << "invite" << "bo@example.com" << "";
        QTest::newRow("invite whole space") << "invite" << "bo@example.com" << "" << "invite" << "bo@example.com" << "";
        QTest::newRow("request") << "request" << "Web 项目\n" << "" << "request" << "Web 项目" << "";
        QTest::newRow("decide") << "decide:u7" << "" << "" << "decide" << "" << "u7";
        QTest::newRow("decide three pieces") << "decide:u7:x" << "" << "p2" << "decide" << "" << "u7";
        QTest::newRow("grant") << "grant:u9" << "" << "p4" << "grant" << "" << "u9";
    }

    void bodies()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, scope);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, u);
        // Queued before the form is submitted, so the request finds its answer waiting.
        server->answer(path, ok());
        auto form = open(key);
        form->setValue(value);
        if (!scope.isEmpty())
            form->setScope(scope);
        form->submit();
        QVERIFY(form->working());
        QVERIFY(!form->valid()); // no second submit while it runs
        QTRY_COMPARE(server->count(path), 1);
        const QJsonObject sent = server->requests(path).first().json();
        // Every action posts the same eight fields, with the one text repeated as name, note,
        // email and code. For `create` that means "Night shift" four times and an empty `u`; for
        // `decide:u7` four empty strings and `u7`.
        const QJsonObject expected{
            {"s", "sp1"},
            {"name", text},
            {"note", text},
            {"email", text},
            {"code", text},
            {"scope", scope.isEmpty() ? QStringLiteral("*") : scope},
            {"u", u},
            {"allow", true},
        };
        // Whole objects are compared, so an added or missing field fails as surely as a wrong
        // value, while the order of fields does not matter.
        QCOMPARE(sent, expected);
        // An answer without "s" or "code" refreshes and closes the sheet.
        QTRY_VERIFY(!form->working());
        // An empty sheet key is the closed state.
        QCOMPARE(s->sheet(), QString());
        // Counted again once the form is idle, to show that finishing did not send the request a
        // second time.
        QCOMPARE(server->count(path), 1);
        QVERIFY(server->count("state") >= 2); // the sign-in refresh, then the form's
        // Success closes the sheet silently; a notice here would mean the refresh had failed.
        QCOMPARE(s->notice(), QString());
    }

    // An answer with a non-empty "s" moves the session to that space and closes the form. The code
    // sent along must not be kept, or the form would turn into its code view.
    void answerSwitchesSpace()
    {
        // "s" wins over any "code".
        server->answer("team", ok({{"s", "sp9"}, {"code", "IGNORED"}}));
        // The switch asks for "state" again, so the document queued for it has to name the new
        // space. This queued answer is served ahead of the fallback set in init().
        QJsonObject team = sheetDocument();
        team.insert("s", "sp9");
        server->answer("state", ok(team));
        auto form = open("create");
        form->setValue("Night shift");
        form->submit();
        QTRY_COMPARE(s->space(), QStringLiteral("sp9"));
        QTRY_VERIFY(!form->working());
        const QJsonObject switched = server->requests("state").last().json();
        QCOMPARE(switched, (QJsonObject{{"s", "sp9"}})); // a space switch: only "s"
        QCOMPARE(s->sheet(), QString());
        QCOMPARE(form->code(), QString());
        // Switching spaces also lands the user on the library screen.
        QCOMPARE(s->screen(), QStringLiteral("library"));
    }

    // Once a code has arrived the form is in a different state: the sheet stays open, Return
    // copies, and submitting does nothing. This keeps one form from making two invites.
    void inviteCodeShownAndCopied()
    {
        server->answer("invite", ok({{"code", "K7Q-22F-9ZD"}}));
        auto form = open("invite");
        form->setValue("bo@example.com");
        form->submit();
        QTRY_COMPARE(form->code(), QStringLiteral("K7Q-22F-9ZD"));
        // The code can appear while the form is still working, because the refresh follows the
        // invite's answer.
        QTRY_VERIFY(!form->working());
        QCOMPARE(s->sheet(), QStringLiteral("invite")); // stays open until closed
        QCOMPARE(server->count("invite"), 1);
        // Return now copies instead of inviting again.
        QGuiApplication::clipboard()->clear();
        // The clipboard was emptied just before, so the text found next can only come from this
        // call.
        form->returnKey();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7Q-22F-9ZD"));
        QCOMPARE(s->notice(), QStringLiteral("Copied"));
        // Calling submit() directly must be refused as well, not just Return. The short wait gives
        // a stray request time to reach the relay before it is counted.
        form->submit();
        QTest::qWait(50);
        QCOMPARE(server->count("invite"), 1);
        // The notice's wording is chosen at the moment of copying, so a language switch applies to
        // the next copy.
        s->setLang("zh");
        form->copyCode();
        QCOMPARE(s->notice(), QStringLiteral("已复制"));
    }

    // Any path's answer with a code shows it; "s" empty or absent does not switch.
    void codeShownWhateverTheAction()
    {
        // An empty "s" counts as absent. Were it taken as a space, the session would leave `sp1`
        // for a space without a name.
        server->answer("request", ok({{"s", ""}, {"code", "R1"}}));
        auto form = open("request");
        form->setValue("Web");
        form->submit();
        QTRY_COMPARE(form->code(), QStringLiteral("R1"));
        QCOMPARE(s->space(), QStringLiteral("sp1"));
        QCOMPARE(server->count("state"), 2); // sign-in, then a refresh, no switch
    }

    // The invite succeeds and only the refresh after it fails. The invite already exists on the
    // relay, so the code has to survive the failure and the form must not become ready to send
    // again.
    void followUpFailureKeepsCode()
    {
        server->answer("invite", ok({{"code", "K7Q"}}));
        server->answer("state", ScriptedServer::json(500, R"({"error":"busy"})"));
        auto form = open("invite");
        form->setValue("bo@example.com");
        form->submit();
        QTRY_VERIFY(!form->working());
        QCOMPARE(form->code(), QStringLiteral("K7Q"));
        // The text comes from the answer's error key, here `busy`, and not from the status 500.
        QCOMPARE(s->notice(), QStringLiteral("Wait for the last reply")); // the refresh's failure
        QCOMPARE(s->sheet(), QStringLiteral("invite"));
        form->returnKey(); // copies; never a second invite
        form->submit();
        QTest::qWait(50);
        QCOMPARE(server->count("invite"), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7Q"));
    }

    // The team exists once "team" answered: a failed switch to it closes the form rather
    // than leave it ready to create a second team.
    void followUpFailureAfterSwitchAnswer()
    {
        // The team is made and names `sp9`, but the document for it never arrives.
        server->answer("team", ok({{"s", "sp9"}}));
        server->answer("state", ScriptedServer::json(503, R"({"error":"offline"})"));
        auto form = open("create");
        form->setValue("Night shift");
        form->submit();
        QTRY_VERIFY(!form->working());
        QCOMPARE(s->notice(), QStringLiteral("Mac offline"));
        QCOMPARE(s->sheet(), QString());
        // The session changes space only when the new document arrives, so after the failed switch
        // it is still in the old one.
        QCOMPARE(s->space(), QStringLiteral("sp1"));
        QCOMPARE(server->count("team"), 1);
    }

    // All rows answer with status 400, so only the body decides the notice. A known error key has
    // its own text, an unknown one gets the general text, and a body that is not JSON is reported
    // as a connection problem.
    void failureKeepsForm_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("denied") << QByteArray(R"({"error":"denied"})") << "Access denied";
        QTest::newRow("invite") << QByteArray(R"({"error":"invite"})") << "Check the invite and email";
        QTest::newRow("unknown key") << QByteArray(R"({"error":"whatever"})") << "Please try again";
        QTest::newRow("not json") << QByteArray("oops") << "Connection unavailable";
    }

    void failureKeepsForm()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, notice);
        server->answer("join", ScriptedServer::json(400, answer));
        auto form = open("join");
        form->setValue(" CODE ");
        form->submit();
        QTRY_VERIFY(!form->working());
        QCOMPARE(s->notice(), notice);
        QCOMPARE(s->sheet(), QStringLiteral("join"));
        // The padding is still there: trimming applies to what is sent, and a failure does not
        // rewrite the field.
        QCOMPARE(form->value(), QStringLiteral(" CODE "));
        QCOMPARE(form->code(), QString());
        QVERIFY(form->valid()); // ready for a retry
    }

    // In the second row the newer sheet has the very key the form was opened with. Comparing keys
    // is therefore not enough to tell whether the form's own sheet is still open; the form must
    // notice that it was replaced.
    void lateCompletionLeavesNewerSheetOpen_data()
    {
        QTest::addColumn<QString>("newer");
        QTest::newRow("another sheet") << "create";
        QTest::newRow("same key again") << "request";
    }

    void lateCompletionLeavesNewerSheetOpen()
    {
        QFETCH(QString, newer);
        ScriptedServer::Response slow = ok();
        // The delay leaves room to change sheets after the relay has the request and before its
        // answer is sent.
        slow.delayMs = 300;
        server->answer("request", slow);
        auto form = open("request");
        form->setValue("Web");
        form->submit();
        // Waiting for the request to arrive makes sure the sheet changes during the request and
        // not before it.
        QTRY_COMPARE(server->count("request"), 1);
        // A navigation reset, then the user opens another sheet while the request runs.
        s->setSheet(QString());
        s->setSheet(newer);
        QTRY_VERIFY(!form->working());
        QCOMPARE(s->sheet(), newer);
    }

    // The form's view goes away mid-request: nothing is written to it, nothing is shown.
    void formGoneMidRequest()
    {
        ScriptedServer::Response slow = ok({{"code", "LATE"}});
        slow.delayMs = 200;
        server->answer("invite", slow);
        auto form = open("invite");
        form->setValue("bo@example.com");
        form->submit();
        QTRY_COMPARE(server->count("invite"), 1);
        // Destroys the form while its answer is pending, so the completion has to cope with a form
        // that no longer exists.
        form.reset();
        s->setSheet("create");
        // Twice the answer's delay of 200 ms, so the late answer has come in before the session is
        // checked.
        QTest::qWait(400);
        QCOMPARE(s->sheet(), QStringLiteral("create"));
        QCOMPARE(s->notice(), QString());
    }

    // A device is labelled by its name, or by its id when it has none. A project puts its Mac's
    // label before its own name; if that Mac is not in the document the part before the dot stays
    // empty, as in ` · Orphan`. An id found nowhere gives an empty label.
    void scopeLabels_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("label");
        QTest::newRow("space") << "*" << "Entire space";
        QTest::newRow("device") << "d1" << "Studio Mac";
        QTest::newRow("unnamed device") << "d2" << "d2";
        QTest::newRow("project") << "p1" << "Studio Mac · Web";
        QTest::newRow("project of unnamed device") << "p2" << "d2 · Docs 文档 📚";
        QTest::newRow("project without its Mac") << "p3" << " · Orphan";
        QTest::newRow("temporary project") << "p4" << "Studio Mac · Scratch";
        QTest::newRow("removed") << "d404" << "";
    }

    void scopeLabels()
    {
        QFETCH(QString, scope);
        QFETCH(QString, label);
        ScopeChoices choices(s.get(), nullptr);
        QSignalSpy changed(&choices, &ScopeChoices::labelChanged);
        choices.setScope(scope);
        QCOMPARE(choices.label(), label);
        // The scope starts as `*`, so setting it again changes nothing and emits nothing. Each
        // other row changes the label exactly once, including `d404`, which goes from "Entire
        // space" to an empty string.
        QCOMPARE(changed.count(), label == "Entire space" ? 0 : 1);
    }

    // The rows run from the whole space through the devices to the projects, 1 + 2 + 4 = 7, and
    // each label follows the same rules as a chosen scope's.
    void scopeRows()
    {
        ScopeChoices choices(s.get(), nullptr);
        QStringList values, labels;
        for (const Item &row : choices.model()->items()) {
            values << row["value"];
            labels << row["label"];
        }
        QCOMPARE(values, (QStringList{"*", "d1", "d2", "p1", "p2", "p3", "p4"}));
        QCOMPARE(labels, (QStringList{"Entire space", "Studio Mac", "d2", "Studio Mac · Web",
                                      "d2 · Docs 文档 📚", " · Orphan", "Studio Mac · Scratch"}));
        // The language and the document change the rows in place.
        s->setLang("zh");
        // Read from the same ScopeChoices object, so the model has to follow the session's
        // language without being built anew.
        QCOMPARE(choices.model()->items().first()["label"], QStringLiteral("整个空间"));
        // Chosen before the devices are removed, so that the label has something to lose.
        choices.setScope("d1");
        QJsonObject doc = sheetDocument();
        doc.insert("devices", QJsonArray{});
        // Puts the document into the session directly, with no request to the relay.
        s->setState(Item(doc));
        // Losing both devices leaves the whole space and four projects, 7 - 2 = 5. Projects stay
        // listed without their Mac.
        QCOMPARE(choices.model()->count(), 5);
        QCOMPARE(choices.label(), QString()); // its Mac is gone
    }
};

// QTEST_MAIN creates the application object that the clipboard and event loop need. The generated
// moc file must be included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSheetForm)
#include "tst_sheetform.moc"
