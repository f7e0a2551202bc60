// Two accounts drive the team forms end to end against the fake relay: the owner creates a
// team and invites, the member joins, asks for access and is approved, the owner replaces
// the member's access; each sees the result in their next state documents.
#include "itemids.h"
#include "devrelayprocess.h"
#include "sessiontesting.h"
#include "sheets/sheetform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTest>

namespace {

const QString kPassword = QStringLiteral("correct horse battery");

QString idByTitle(const Items &items, const QString &title)
{
    for (const Item &i : items)
        if (i.title() == title)
            return i.id();
    return {};
}

} // namespace

class TestTeamFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;

    std::unique_ptr<Session> signedIn(const QString &email, const QString &password)
    {
        auto s = sessionAt(relay->origin());
        const auto login = waitTask(s->api("login", {{"email", email}, {"password", password}}));
        if (!login.done || login.error)
            qWarning() << "login" << errorName(login.error);
        const auto first = waitDone(s->refresh());
        if (!first.done || first.error)
            qWarning() << "refresh" << errorName(first.error);
        return s;
    }

    // Opens `key` as the session's sheet, fills the form and submits it; returns the form
    // once its request sequence has ended.
    std::unique_ptr<SheetForm> submit(Session &s, const QString &key, const QString &value,
                                      const QString &scope = QStringLiteral("*"))
    {
        s.setNotice(QString()); // a notice left from before would hide a failure
        s.setSheet(key);
        auto form = std::make_unique<SheetForm>(&s, nullptr);
        form->setKey(key);
        form->setValue(value);
        form->setScope(scope);
        form->submit();
        if (!form->working())
            qWarning() << "form did not start" << key;
        if (!QTest::qWaitFor([&] { return !form->working(); }, 10000))
            qWarning() << "form did not end" << key;
        return form;
    }

    static void switchTo(Session &s, const QString &space)
    {
        const auto out = waitDone(s.switchSpace(space));
        QVERIFY(out.done && !out.error);
    }

private slots:
    void initTestCase()
    {
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
    }

    void ownerAndMember()
    {
        const QString memberEmail = QStringLiteral("mira@teams.test");
        QVERIFY(!relay->post("register", {{"email", memberEmail}, {"password", kPassword}}).cookie().isEmpty());
        auto owner = signedIn(relay->demoEmail(), relay->demoPassword());
        auto member = signedIn(memberEmail, kPassword);
        QVERIFY(owner->signedIn() && member->signedIn());
        const QString memberId = member->user().id();

        // The owner creates a team: the app moves into it and the sheet closes.
        auto create = submit(*owner, "create", "  Night shift \n");
        QCOMPARE(owner->sheet(), QString());
        QCOMPARE(owner->spaceName(), QStringLiteral("Night shift"));
        QVERIFY(owner->owner());
        QVERIFY(!owner->personal());
        const QString nightShift = owner->space();

        // Invites the member to it; the code stays shown and copies.
        auto invite = submit(*owner, "invite", memberEmail);
        QVERIFY(!invite->code().isEmpty());
        QCOMPARE(owner->sheet(), QStringLiteral("invite"));
        QCOMPARE(owner->state().list("invites").size(), 1);
        invite->returnKey();
        QCOMPARE(QGuiApplication::clipboard()->text(), invite->code());
        QCOMPARE(owner->notice(), QStringLiteral("Copied"));

        // The member joins with it and lands in the team, not its owner.
        auto join = submit(*member, "join", " " + invite->code() + " ");
        QCOMPARE(member->notice(), QString());
        QCOMPARE(member->space(), nightShift);
        QCOMPARE(member->sheet(), QString());
        QVERIFY(!member->owner());
        QCOMPARE(member->spaceName(), QStringLiteral("Night shift"));

        // In the demo team, with Macs and projects, the owner invites with one project.
        QString studio;
        for (const Item &space : owner->state().list("spaces"))
            if (space.title() == QLatin1String("Studio"))
                studio = space.id();
        QVERIFY(!studio.isEmpty());
        switchTo(*owner, studio);
        const QString mini = idByTitle(owner->devices(), "Build Mac mini");
        const QString mobile = idByTitle(owner->projects(), "mobile-app");
        const QString design = idByTitle(owner->projects(), "design-system");
        QVERIFY(!mini.isEmpty() && !mobile.isEmpty() && !design.isEmpty());
        auto scoped = submit(*owner, "invite", memberEmail, mobile);
        QVERIFY(!scoped->code().isEmpty());
        submit(*member, "join", scoped->code());
        QCOMPARE(member->space(), studio);
        QVERIFY(!member->owner());
        QCOMPARE(ids(member->projects()), QStringList{mobile});
        QCOMPARE(ids(member->devices()), QStringList{mini});
        QVERIFY(member->creatableDevices().isEmpty()); // a project's Mac, not the Mac itself

        // The member asks for more; the owner sees the request and approves one project.
        submit(*member, "request", "design-system, for the token review\n");
        QCOMPARE(member->sheet(), QString());
        QCOMPARE(member->notice(), QString());
        QVERIFY(waitDone(owner->refresh()).done);
        const Items requests = owner->state().list("requests");
        Item asked;
        for (const Item &r : requests)
            if (r["u"] == memberId)
                asked = r;
        QCOMPARE(asked["email"], memberEmail);
        QCOMPARE(asked["note"], QStringLiteral("design-system, for the token review"));
        auto approve = submit(*owner, "decide:" + memberId, QString(), design);
        QCOMPARE(owner->notice(), QString());
        QCOMPARE(owner->state().list("requests").size(), requests.size() - 1);
        for (const Item &r : owner->state().list("requests"))
            QVERIFY(r["u"] != memberId);
        QVERIFY(waitDone(member->refresh()).done);
        QCOMPARE(ids(member->projects()), (QStringList{mobile, design}));
        QVERIFY(member->creatableDevices().isEmpty());

        // The owner replaces all of it with the Mac itself.
        submit(*owner, "grant:" + memberId, QString(), mini);
        QCOMPARE(owner->notice(), QString());
        QStringList scopes;
        for (const Item &row : owner->state().list("members"))
            if (row["u"] == memberId)
                scopes << row["scope"];
        QCOMPARE(scopes, QStringList{mini});
        QVERIFY(waitDone(member->refresh()).done);
        QCOMPARE(ids(member->creatableDevices()), QStringList{mini});
        QCOMPARE(ids(member->projects()), (QStringList{mobile, design}));
    }

    // A wrong code keeps the form for another try, with the relay's reason as the notice.
    void joinWithWrongCode()
    {
        const QString email = QStringLiteral("noor@teams.test");
        QVERIFY(!relay->post("register", {{"email", email}, {"password", kPassword}}).cookie().isEmpty());
        auto s = signedIn(email, kPassword);
        const QString personal = s->space();
        auto form = submit(*s, "join", "WRONG-CODE-1");
        QCOMPARE(s->notice(), QStringLiteral("Check the invite and email"));
        QCOMPARE(s->sheet(), QStringLiteral("join"));
        QCOMPARE(s->space(), personal);
        QVERIFY(form->valid());
    }
};

QTEST_MAIN(TestTeamFlow)
#include "tst_teamflow.moc"
