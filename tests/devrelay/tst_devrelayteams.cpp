// The fake relay's team paths over real HTTP: creating a team, inviting, joining, asking for
// access, deciding and granting, with their input limits, rights and error keys, and what
// the state documents show afterwards.
#include "devrelayprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

using Reply = DevRelayProcess::Reply;

// Shared by all accounts that newAccount() registers; the demo account signs in with the relay's
// own demo credentials instead.
const QString kPassword = QStringLiteral("correct horse battery");

// The seven keys every form posts, with `text` in all four text keys.
QJsonObject formBody(const QString &s, const QString &text, const QString &scope = QStringLiteral("*"),
                     const QString &u = {})
{
    // One text serves several forms: inviting takes it as the address, joining as the code, asking
    // for access as the note and creating a team as the name. Keys that a path has no use for are
    // sent along too, so these tests also show that extra keys do no harm. `allow` is true here,
    // which is why the refusal in requestDecideGrant() builds its body by hand.
    return {{"s", s}, {"name", text}, {"note", text}, {"email", text}, {"code", text},
            {"scope", scope}, {"u", u}, {"allow", true}};
}

// Returns the first match in list order, or an empty object when there is none, so callers test
// for absence with isEmpty(). A missing or non-string field reads as "", which means that
// searching for "" would also match records lacking the key.
QJsonObject byField(const QJsonArray &list, const QString &key, const QString &value)
{
    for (const QJsonValue &v : list)
        if (v.toObject().value(key).toString() == value)
            return v.toObject();
    return {};
}

// Keeps the list's order and its duplicates, one entry per record, with "" where the field is
// missing. The tests rely on both: they compare whole lists for order and use count() to prove
// that a user has a single row.
QStringList valuesOf(const QJsonArray &list, const QString &key)
{
    QStringList values;
    for (const QJsonValue &v : list)
        values.append(v.toObject().value(key).toString());
    return values;
}

} // namespace

// The slots share one relay process and the accounts made in initTestCase(), and Qt Test runs them
// in declaration order, so whatever one slot posts is still there for the next. The accepted rows
// of inputChecks(), for example, leave an invite and a request in `team`. Slots that compare exact
// members, invites or requests therefore register fresh accounts and look records up by their
// address or `u` instead of by position or total.
class TestDevRelayTeams : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    int accounts = 0;

    // Owner of a fresh team with its own member; the demo team for scopes on real devices.
    QString owner, team, member, memberEmail;
    // `demo` is a session cookie; the other four are ids that initTestCase() looks up in the demo
    // account's documents.
    QString demo, studio, mini, mobile, design;

    // Registers a new account and returns its session cookie, which is what the tests hand to
    // post() to act as that user. `email` receives the address when a test has to invite the
    // account or find its row later.
    QString newAccount(QString *email = nullptr)
    {
        const QString address = QStringLiteral("user%1@teams.test").arg(++accounts);
        if (email)
            *email = address;
        return relay->post("register", {{"email", address}, {"password", kPassword}}).cookie();
    }

    // Fetches the state anew on every call, as seen by the holder of `cookie`. The same space
    // gives its owner and a member different documents, so the cookie matters as much as `s`.
    QJsonObject document(const QString &cookie, const QString &s)
    {
        return relay->post("state", {{"s", s}}, cookie).json;
    }

    // Invites `email` to `s` as its owner and joins with `joiner`; the joined space or "".
    QString inviteAndJoin(const QString &ownerCookie, const QString &s, const QString &email,
                          const QString &joiner, const QString &scope)
    {
        const Reply invited = relay->post("invite", formBody(s, email, scope), ownerCookie);
        const QString code = invited.json.value("code").toString();
        // A failed invite ends here with "", which cannot equal a real space id, so the caller's
        // comparison fails instead of going on to join with an empty code.
        if (invited.status != 200 || code.isEmpty())
            return {};
        // `s` stays empty because the code alone leads to the space; the reply names the space
        // joined.
        return relay->post("join", formBody("", code), joiner).json.value("s").toString();
    }

private slots:
    void initTestCase()
    {
        // Time moves only when a test says so (an invite's day passes at once).
        relay = std::make_unique<DevRelayProcess>(QStringList{"--test-clock"});
        // A failed check in initTestCase() makes Qt Test skip the remaining slots, so they don't
        // each fail for want of a relay.
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        owner = newAccount();
        QVERIFY(!owner.isEmpty());
        const Reply created = relay->post("team", formBody("", "Night shift"), owner);
        QCOMPARE(created.status, 200);
        team = created.json.value("s").toString();
        QVERIFY(!team.isEmpty());
        member = newAccount(&memberEmail);
        // Joining with scope "*" gives `member` the whole team. The rights rows that deny this
        // account therefore show that full access is still not ownership.
        QCOMPARE(inviteAndJoin(owner, team, memberEmail, member, "*"), team);

        demo = relay->login(relay->demoEmail(), relay->demoPassword());
        QVERIFY(!demo.isEmpty());
        // With an empty `s` no space is asked for by id; this reply serves just to read the list
        // of spaces.
        const QJsonObject first = relay->post("state", {{"s", ""}}, demo).json;
        // There is no break, so with several shared spaces the last one listed would become
        // `studio`.
        for (const QJsonValue &v : first.value("spaces").toArray())
            if (!v.toObject().value("personal").toBool())
                studio = v.toObject().value("id").toString();
        const QJsonObject doc = document(demo, studio);
        // Ids are found through the demo data's display names, so renaming one of these records
        // leaves its id empty and trips the check below.
        mini = byField(doc.value("devices").toArray(), "name", "Build Mac mini").value("id").toString();
        mobile = byField(doc.value("projects").toArray(), "name", "mobile-app").value("id").toString();
        design = byField(doc.value("projects").toArray(), "name", "design-system").value("id").toString();
        QVERIFY(!mini.isEmpty() && !mobile.isEmpty() && !design.isEmpty());
    }

    void teamCreatesOwnedSpace()
    {
        const QString cookie = newAccount();
        // The blanks in front, the newline at the end and the characters outside Latin-1 are all
        // deliberate: the name has to come back trimmed at both ends and otherwise unchanged.
        const Reply reply = relay->post("team", formBody("", "  Ünïcode 团队 🚀\n"), cookie);
        QCOMPARE(reply.status, 200);
        // Comparing the complete key list also fails if the reply starts to carry anything besides
        // the new space's id.
        QCOMPARE(reply.json.keys(), QStringList{"s"});
        const QString s = reply.json.value("s").toString();
        const QJsonObject doc = document(cookie, s);
        QCOMPARE(doc.value("s").toString(), s);
        QCOMPARE(doc.value("owner").toBool(), true);
        const QJsonObject space = byField(doc.value("spaces").toArray(), "id", s);
        QCOMPARE(space.value("name").toString(), QStringLiteral("Ünïcode 团队 🚀"));
        QCOMPARE(space.value("personal").toBool(), false);
        // The personal space is still listed first.
        QCOMPARE(doc.value("spaces").toArray().first().toObject().value("personal").toBool(), true);
    }

    // Each row changes one key of an otherwise usable body and gives the expected error key.
    // Limits are tested in pairs, the longest accepted value and one character more.
    void inputChecks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error"); // "" for success
        const QString emoji = QStringLiteral("🚀");
        QTest::newRow("team 48") << "team" << "name" << QJsonValue(QString(48, 'n')) << "";
        // The rocket lies outside the Basic Multilingual Plane and takes two UTF-16 units, so this
        // name has a QString size of 96 and must still pass. A limit that compared size() with 48
        // would wrongly refuse it.
        QTest::newRow("team 48 astral") << "team" << "name" << QJsonValue(emoji.repeated(48)) << "";
        QTest::newRow("team 49") << "team" << "name" << QJsonValue(QString(49, 'n')) << "invalid";
        QTest::newRow("team blank") << "team" << "name" << QJsonValue(" \n ") << "invalid";
        QTest::newRow("team number") << "team" << "name" << QJsonValue(7) << "invalid";
        QTest::newRow("join empty") << "join" << "code" << QJsonValue("") << "invalid";
        QTest::newRow("join 121") << "join" << "code" << QJsonValue(QString(121, 'C')) << "invalid";
        // A code of acceptable length that matches no invite answers "invite", whereas an empty or
        // overlong one answers "invalid".
        QTest::newRow("join unknown") << "join" << "code" << QJsonValue("NOPE-NOPE-NOPE") << "invite";
        // "@example.com" has 12 characters, so 188 letters make an address of exactly 200 and the
        // next row's 189 make 201.
        QTest::newRow("invite 200") << "invite" << "email" << QJsonValue(QString(188, 'a') + "@example.com") << "";
        QTest::newRow("invite 201") << "invite" << "email" << QJsonValue(QString(189, 'a') + "@example.com") << "invalid";
        // An address of acceptable length but wrong form has its own key, "email", apart from the
        // "invalid" given for length.
        QTest::newRow("invite malformed") << "invite" << "email" << QJsonValue("not an address") << "email";
        QTest::newRow("invite foreign scope") << "invite" << "scope" << QJsonValue("dv-elsewhere") << "invalid";
        QTest::newRow("invite empty scope") << "invite" << "scope" << QJsonValue("") << "invalid";
        QTest::newRow("request 300") << "request" << "note" << QJsonValue(QString(300, 'r')) << "";
        QTest::newRow("request 301") << "request" << "note" << QJsonValue(QString(301, 'r')) << "invalid";
        QTest::newRow("request blank") << "request" << "note" << QJsonValue("\t") << "invalid";
        QTest::newRow("decide nobody") << "decide" << "u" << QJsonValue("") << "invalid";
        QTest::newRow("decide no request") << "decide" << "u" << QJsonValue("u-unknown") << "invalid";
        QTest::newRow("grant not a member") << "grant" << "u" << QJsonValue("u-unknown") << "invalid";
        QTest::newRow("grant foreign scope") << "grant" << "scope" << QJsonValue("pj-elsewhere") << "invalid";
    }

    void inputChecks()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        // A valid body for the path, then one key changed.
        QJsonObject body = formBody(team, "x@example.com");
        // The owner may invite, decide and grant; a request is sent as the member instead, since
        // rights() expects an owner's request to be denied.
        QString cookie = owner;
        if (path == "request") {
            cookie = member;
        } else if (path == "grant") {
            const QJsonObject doc = document(owner, team);
            // A grant needs the `u` of an existing member. Without it, "grant foreign scope" could
            // fail because of the user and would prove nothing about the scope.
            body.insert("u", doc.value("members").toArray().first().toObject().value("u"));
        }
        // Has to come after the member's `u` is filled in, because "grant not a member" overwrites
        // that same key.
        body.insert(key, value);
        const Reply reply = relay->post(path, body, cookie);
        if (error.isEmpty()) {
            QCOMPARE(reply.status, 200);
        } else {
            // Any status from 400 up will do; the error key is what tells one check from another.
            QVERIFY(reply.status >= 400);
            QCOMPARE(reply.error(), error);
        }
    }

    // Covers the wrong person in a team and the right person in the wrong kind of space: even an
    // owner can't invite, request or grant in the personal one.
    void rights_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("where");
        QTest::newRow("member invites") << "member" << "invite" << "team";
        QTest::newRow("member decides") << "member" << "decide" << "team";
        QTest::newRow("member grants") << "member" << "grant" << "team";
        QTest::newRow("outsider invites") << "outsider" << "invite" << "team";
        QTest::newRow("outsider requests") << "outsider" << "request" << "team";
        QTest::newRow("owner requests") << "owner" << "request" << "team";
        QTest::newRow("invite in personal") << "owner" << "invite" << "personal";
        QTest::newRow("request in personal") << "owner" << "request" << "personal";
        QTest::newRow("grant in personal") << "owner" << "grant" << "personal";
    }

    void rights()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QString, where);
        // An outsider is registered anew for each row, so it cannot have gained access to the team
        // in an earlier one.
        const QString cookie = who == "member" ? member : who == "owner" ? owner : newAccount();
        const QString s = where == "team" ? team : relay->post("state", {{"s", ""}}, cookie).json.value("s").toString();
        // The address is well formed and the scope is "*", so the refusal is about who asks and
        // where. It must read "denied" with 403, distinct from the "invalid" that inputChecks()
        // expects for bad values.
        const Reply reply = relay->post(path, formBody(s, "x@example.com", "*", "u1"), cookie);
        QCOMPARE(reply.status, 403);
        QCOMPARE(reply.error(), QStringLiteral("denied"));
    }

    void inviteThenJoin()
    {
        QString email;
        const QString joiner = newAccount(&email);
        const QString stranger = newAccount();
        // The address is sent in capitals with blanks around it, yet the lookup below finds it
        // under its plain lower-case form, so the relay has to normalise it before storing it.
        const Reply invited = relay->post("invite", formBody(studio, " " + email.toUpper() + " ", mini), demo);
        QCOMPARE(invited.status, 200);
        QCOMPARE(invited.json.keys(), QStringList{"code"});
        const QString code = invited.json.value("code").toString();
        QVERIFY(code.size() >= 8);
        const QJsonObject listed = byField(document(demo, studio).value("invites").toArray(), "email", email);
        QCOMPARE(listed.value("scope").toString(), mini);
        QVERIFY(!listed.value("id").toString().isEmpty());
        QVERIFY(!listed.contains("code")); // the code is shown once, to the one who made it

        // Someone else with the code is refused.
        QCOMPARE(relay->post("join", formBody("", code), stranger).error(), QStringLiteral("invite"));
        // The lower-case code must work as well. That this join succeeds also shows that the
        // stranger's refused attempt did not use up the invite.
        const Reply joined = relay->post("join", formBody("", code.toLower()), joiner);
        QCOMPARE(joined.status, 200);
        QCOMPARE(joined.json.value("s").toString(), studio);
        // Used up.
        QCOMPARE(relay->post("join", formBody("", code), joiner).error(), QStringLiteral("invite"));
        const QJsonObject owners = document(demo, studio);
        QVERIFY(byField(owners.value("invites").toArray(), "email", email).isEmpty());
        const QJsonObject row = byField(owners.value("members").toArray(), "email", email);
        QCOMPARE(row.value("scope").toString(), mini);
        QVERIFY(!row.value("u").toString().isEmpty());

        // The member sees the Mac of the scope and its projects, may create there, and
        // none of the team lists.
        const QJsonObject mine = document(joiner, studio);
        QCOMPARE(mine.value("s").toString(), studio);
        QCOMPARE(mine.value("owner").toBool(), false);
        const QJsonArray devices = mine.value("devices").toArray();
        // The invite's scope was the id of one Mac, so exactly that device may appear, not the
        // other devices of the space.
        QCOMPARE(valuesOf(devices, "id"), QStringList{mini});
        QCOMPARE(devices.first().toObject().value("canCreate").toBool(), true);
        QCOMPARE(valuesOf(mine.value("projects").toArray(), "id"), (QStringList{mobile, design}));
        for (const char *list : {"alerts", "requests", "invites", "members"})
            QVERIFY2(mine.value(QLatin1String(list)).toArray().isEmpty(), list);
    }

    // An invite lasts a day: the owner's list drops it and its code stops working.
    void inviteExpires()
    {
        // The clock moves for the whole process and is not set back, so slots after this one run a
        // day later.
        QString email;
        const QString late = newAccount(&email);
        const QString code = relay->post("invite", formBody(team, email), owner).json.value("code").toString();
        QVERIFY(!code.isEmpty());
        QVERIFY(!byField(document(owner, team).value("invites").toArray(), "email", email).isEmpty());
        // The advance is in milliseconds: 86,400,000 less 60,000 gives 86,340,000, one minute
        // short of a day, and the invite must still be listed. The further 60,000 below reach
        // exactly 24 hours, at which point it must be gone, so the limit itself already counts as
        // expired. This precision depends on time standing still between the posts.
        QCOMPARE(relay->post("_test/clock", {{"advance", 24 * 3600 * 1000 - 60 * 1000}}).status, 200);
        QVERIFY(!byField(document(owner, team).value("invites").toArray(), "email", email).isEmpty());
        QCOMPARE(relay->post("_test/clock", {{"advance", 60 * 1000}}).status, 200);
        QVERIFY(byField(document(owner, team).value("invites").toArray(), "email", email).isEmpty());
        QCOMPARE(relay->post("join", formBody("", code), late).error(), QStringLiteral("invite"));
    }

    void clockHookNeedsItsFlag()
    {
        // Needs a process of its own, because the shared relay was started with --test-clock.
        // Without that flag the path must answer 404, as if it did not exist.
        DevRelayProcess plain({}, false);
        QVERIFY2(plain.start(), qPrintable(plain.errorString()));
        QCOMPARE(plain.post("_test/clock", {{"advance", 1000}}).status, 404);
    }

    void requestDecideGrant()
    {
        QString email;
        const QString asker = newAccount(&email);
        QCOMPARE(inviteAndJoin(demo, studio, email, asker, mobile), studio);
        // Read from the asker's own document, as the owner's decide and grant calls address the
        // user by this id.
        const QString u = document(asker, studio).value("user").toObject().value("id").toString();

        // The e-mail comes from the account; the body's "email" is only the note again.
        QCOMPARE(relay->post("request", formBody(studio, "  first note "), asker).status, 200);
        // The second request comes while the first is still open. It must succeed with an empty
        // object and take the place of the earlier note.
        QCOMPARE(relay->post("request", formBody(studio, "design-system, please\n"), asker).json, QJsonObject());
        QJsonArray requests = document(demo, studio).value("requests").toArray();
        const QJsonObject request = byField(requests, "u", u);
        QCOMPARE(request.value("email").toString(), email);
        QCOMPARE(request.value("note").toString(), QStringLiteral("design-system, please"));
        QCOMPARE(valuesOf(requests, "u").count(u), 1); // asking again replaced the note

        // Approval carries its own scope, so the owner decides what is granted; the asker's note
        // is free text.
        const Reply approved = relay->post("decide", formBody(studio, "", design, u), demo);
        QCOMPARE(approved.status, 200);
        QCOMPARE(approved.json, QJsonObject());
        QJsonObject owners = document(demo, studio);
        QVERIFY(byField(owners.value("requests").toArray(), "u", u).isEmpty());
        QStringList scopes;
        for (const QJsonValue &v : owners.value("members").toArray())
            if (v.toObject().value("u").toString() == u)
                scopes << v.toObject().value("scope").toString();
        // Approving adds to the access already held: one member row per scope, with the earlier
        // mobile-app row first and design-system after it.
        QCOMPARE(scopes, (QStringList{mobile, design}));
        QCOMPARE(valuesOf(document(asker, studio).value("projects").toArray(), "id"), (QStringList{mobile, design}));

        // Replacing all access leaves one row.
        const Reply granted = relay->post("grant", formBody(studio, "", mini, u), demo);
        QCOMPARE(granted.status, 200);
        QCOMPARE(granted.json, QJsonObject());
        scopes.clear();
        for (const QJsonValue &v : document(demo, studio).value("members").toArray())
            if (v.toObject().value("u").toString() == u)
                scopes << v.toObject().value("scope").toString();
        // The grant removed both project rows and left the one for the whole Mac, where approval
        // had added a row.
        QCOMPARE(scopes, QStringList{mini});
        QCOMPARE(document(asker, studio).value("devices").toArray().first().toObject().value("canCreate").toBool(), true);

        // A refusal drops the request and grants nothing.
        QCOMPARE(relay->post("request", formBody(studio, "more"), asker).status, 200);
        // Written out because formBody() sends `allow` as true. It has no scope, so a refusal must
        // be accepted without one.
        const Reply refused = relay->post("decide", {{"s", studio}, {"u", u}, {"allow", false}}, demo);
        QCOMPARE(refused.status, 200);
        owners = document(demo, studio);
        QVERIFY(byField(owners.value("requests").toArray(), "u", u).isEmpty());
        // The single row left is the Mac scope granted above, untouched by the refusal.
        QCOMPARE(valuesOf(owners.value("members").toArray(), "u").count(u), 1);
    }
};

// The guiless main sets up a QCoreApplication, so the test runs without a display. The moc include
// below is needed because a Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDevRelayTeams)
#include "tst_devrelayteams.moc"
