// The inspector pages against devrelay over real HTTP: each action goes through the
// session, and the next state document shows its effect.
#include "devrelayprocess.h"
#include "pages/inspector.h"
#include "sessiontesting.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Returns the id of the first match, or an empty string when there is none, so callers check the
// result before using it.
QString idWhere(const Items &items, const QString &key, const QString &value)
{
    for (const Item &i : items)
        if (i[key] == value)
            return i.id();
    return {};
}

// Keeps the order of the list, so comparing the result checks the order of the rows as well as
// their content.
QStringList values(const Items &items, const QString &key)
{
    QStringList out;
    for (const Item &i : items)
        out.append(i[key]);
    return out;
}

} // namespace

// The tests share one relay and one session and run in the order they are declared. Each works on
// what the ones before it left: the switch to the team in refreshDevice() holds until
// unbindDevice() goes to the personal space, and removed entries stay removed. Moving a test can
// break others.
class TestPagesRelay : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    // Declared after the relay, so it is also destroyed before it.
    std::unique_ptr<Session> s;
    QString personal, team;
    QString ownerCookie, requesterCookie;

    // Looks among the members first and then among the requests, since the same person can be in
    // both. Empty means neither list has the address.
    QString teamMember(const QString &email)
    {
        for (const Item &m : s->state().list("members"))
            if (m["email"] == email)
                return m["u"];
        for (const Item &r : s->state().list("requests"))
            if (r["email"] == email)
                return r["u"];
        return {};
    }

private slots:
    // The order is fixed: begin, login, then a refresh that brings the list of spaces read below.
    // If a check fails here, QtTest skips the test functions, so they can rely on both space ids
    // and both cookies being set.
    void initTestCase()
    {
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        s = sessionAt(relay->origin());
        QVERIFY(waitDone(s->begin()).done);
        const auto login = waitTask(s->api("login", {{"email", relay->demoEmail()}, {"password", relay->demoPassword()}}));
        QVERIFY2(login.done && !login.error, qPrintable(errorName(login.error)));
        QVERIFY(!waitDone(s->refresh()).error);
        // The conditional picks which of the two strings to assign to. With several team spaces,
        // the last one would be kept.
        for (const Item &space : s->state().list("spaces"))
            (space.yes("personal") ? personal : team) = space.id();
        QVERIFY(!personal.isEmpty() && !team.isEmpty());
        // These logins are separate from the session's own and serve the raw posts, which go to
        // the relay without passing through the Session.
        ownerCookie = relay->login(relay->demoEmail(), relay->demoPassword());
        requesterCookie = relay->login("kai@lumvark.dev", relay->demoPassword());
        QVERIFY(!ownerCookie.isEmpty() && !requesterCookie.isEmpty());
    }

    void cleanupTestCase()
    {
        s.reset();
        relay.reset();
    }

    // The device starts with "refreshed" at 0. The page only posts the request, so the new value
    // has to come back in a later state document, and the changed revision shows that it is a
    // different one.
    void refreshDevice()
    {
        QVERIFY(!waitDone(s->switchSpace(team)).error);
        Inspector page(s.get(), nullptr);
        const Item mini = s->devices().value(0);
        QVERIFY(mini.yes("online"));
        QCOMPARE(mini.num("refreshed"), 0);
        const QString before = s->state()["revision"];
        page.refreshDevice(mini.id());
        QCOMPARE(s->notice(), QStringLiteral("Refresh requested"));
        QTRY_VERIFY(at(s->devices(), mini.id()).num("refreshed") > 0);
        QVERIFY(s->state()["revision"] != before);
    }

    void ownerRefusesOneRequestAndApprovesAnother()
    {
        Inspector page(s.get(), nullptr);
        QCOMPARE(values(page.requests()->items(), "email"), (QStringList{"kai@lumvark.dev", "sam@lumvark.dev"}));
        // Both values are read before the refusal, because the rows move once the first request
        // has gone.
        const QString kai = page.requests()->items()[0]["u"];
        const QString sam = page.requests()->items()[1]["u"];
        page.deny(kai);
        QTRY_COMPARE(values(s->state().list("requests"), "email"), QStringList{"sam@lumvark.dev"});
        QCOMPARE(page.requests()->keys().size(), 1);
        // Approving opens the form that chooses the scope; nothing is posted yet.
        page.approve(sam);
        QCOMPARE(s->sheet(), QStringLiteral("decide:") + sam);
        // Fetching the state again asks the relay itself, so the request still being there is not
        // just an old copy in the session.
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(values(s->state().list("requests"), "email"), QStringList{"sam@lumvark.dev"});
        // Closes the form so that the next tests start without a sheet.
        s->setSheet({});
    }

    // The page is never told to reload: each entry leaves its lists when the refresh after the
    // post brings the new state. The ids are taken from the page's own rows, as a click on them
    // would.
    void withdrawInviteAndDismissAlert()
    {
        Inspector page(s.get(), nullptr);
        QCOMPARE(page.invites()->count(), 1);
        QCOMPARE(page.alerts()->count(), 1);
        page.withdraw(page.invites()->items()[0].id());
        QTRY_COMPARE(page.invites()->count(), 0);
        page.dismiss(page.alerts()->items()[0].id());
        QTRY_COMPARE(page.alerts()->count(), 0);
        QVERIFY(s->state().list("invites").isEmpty());
        QVERIFY(s->state().list("alerts").isEmpty());
    }

    void revokeMember()
    {
        Inspector page(s.get(), nullptr);
        const QString sam = teamMember("sam@lumvark.dev");
        QVERIFY(!sam.isEmpty());
        const QString samCookie = relay->login("sam@lumvark.dev", relay->demoPassword());
        // Asks the relay with the member's own cookie, so the checks show what that person can
        // still reach and not only what the owner's list says.
        auto spacesOfSam = [&] {
            QStringList ids;
            for (const QJsonValue &v : relay->post("state", {}, samCookie).json.value("spaces").toArray())
                ids.append(v["id"].toString());
            return ids;
        };
        QVERIFY(spacesOfSam().contains(team));

        // Cancel posts nothing.
        page.ask("revoke", sam);
        page.cancel();
        // Leaves time for a wrong post to take effect before the refresh; otherwise the member
        // could still be listed just because the request was on its way.
        QTest::qWait(100);
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(values(s->state().list("members"), "email"), QStringList{"sam@lumvark.dev"});

        page.ask("revoke", sam);
        page.confirm();
        QTRY_VERIFY(s->state().list("members").isEmpty());
        QVERIFY(!spacesOfSam().contains(team));
    }

    void unbindDevice()
    {
        QVERIFY(!waitDone(s->switchSpace(personal)).error);
        Inspector page(s.get(), nullptr);
        const QString travel = idWhere(s->devices(), "name", "Travel MacBook");
        QVERIFY(!travel.isEmpty());
        // The projects of this Mac and the chats in them are collected before the unbind, since
        // afterwards nothing in the state links them to it.
        QStringList projects, chats;
        for (const Item &p : s->projects())
            if (p["d"] == travel)
                projects.append(p.id());
        for (const Item &c : s->chats())
            if (projects.contains(c["p"]))
                chats.append(c.id());
        // Without this check the loops at the end would pass on empty lists and prove nothing.
        QVERIFY(!projects.isEmpty() && !chats.isEmpty());

        page.ask("unbind", travel);
        page.cancel();
        QTest::qWait(100);
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(!at(s->devices(), travel).isEmpty());

        page.ask("unbind", travel);
        page.confirm();
        // Only the device is waited for. Its projects and chats must be gone by the same moment,
        // as the session must not show them without their Mac.
        QTRY_VERIFY(at(s->devices(), travel).isEmpty());
        for (const QString &p : projects)
            QVERIFY(at(s->projects(), p).isEmpty());
        for (const QString &c : chats)
            QVERIFY(at(s->chats(), c).isEmpty());
        QCOMPARE(page.devices()->count(), s->devices().size());
        // The chat's messages went too: asking for it gets no chat.
        const auto doc = relay->post("state", {{"s", personal}, {"t", chats.first()}}, ownerCookie).json;
        QCOMPARE(doc.value("t").toString(), QString());
        QVERIFY(doc.value("messages").toArray().isEmpty());
    }

    // Three kinds of answer: an id that no longer exists gives 200 and an empty object, so
    // repeating an action does no harm; a missing or wrongly typed field gives 400; and an account
    // that isn't the owner gets 403 even for an unknown id, where the owner gets 200.
    void answersAndRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("refresh, unknown device") << "refresh" << QJsonObject{{"d", "dv-gone"}} << true << 200 << QByteArray("{}");
        QTest::newRow("withdraw, gone already") << "withdraw" << QJsonObject{{"id", "iv-gone"}} << true << 200 << QByteArray("{}");
        QTest::newRow("dismiss, gone already") << "dismiss" << QJsonObject{{"id", "al-gone"}} << true << 200 << QByteArray("{}");
        QTest::newRow("revoke, nobody") << "revoke" << QJsonObject{{"u", "u-gone"}} << true << 200 << QByteArray("{}");
        QTest::newRow("unbind, gone already") << "unbind" << QJsonObject{{"d", "dv-gone"}} << true << 200 << QByteArray("{}");
        QTest::newRow("dismiss without id") << "dismiss" << QJsonObject{} << true << 400 << QByteArray(R"({"error":"invalid"})");
        QTest::newRow("revoke with a number") << "revoke" << QJsonObject{{"u", 3}} << true << 400 << QByteArray(R"({"error":"invalid"})");
        QTest::newRow("decide without allow") << "decide" << QJsonObject{{"u", "x"}} << true << 400 << QByteArray(R"({"error":"invalid"})");
        QTest::newRow("a member dismisses") << "dismiss" << QJsonObject{{"id", "al-gone"}} << false << 403 << QByteArray(R"({"error":"denied"})");
        QTest::newRow("a member unbinds") << "unbind" << QJsonObject{{"d", "dv-gone"}} << false << 403 << QByteArray(R"({"error":"denied"})");
    }

    void answersAndRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(bool, owner);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        const QString cookie = owner ? ownerCookie : requesterCookie;
        // Each body gets the team's id here, so a refusal comes from the row's own fields or the
        // role and not from a missing space.
        body.insert("s", team);
        const auto reply = relay->post(path, body, cookie);
        QCOMPARE(reply.status, status);
        // Compares the raw bytes, so the answer must match in spacing too.
        QCOMPARE(reply.body, answer);
    }
};

QTEST_MAIN(TestPagesRelay)
#include "tst_pagesrelay.moc"
