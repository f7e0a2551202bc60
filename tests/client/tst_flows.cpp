// Whole flows of Session against the fake relay over real HTTP: sign in, the first refresh,
// polling until the replies finish and the answers turn "unchanged", a space switch, a
// preference round trip and signing out.
#include "devrelayprocess.h"
#include "sessiontesting.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// Runs each scenario as its own slot, with init() starting a new relay and cleanup() dropping it.
// A slot takes a Session from session(), which needs the running relay, and usually passes it
// through signIn() before testing anything else. Sessions are locals of the slot, so they are gone
// before cleanup() resets the relay. Work that ends by itself is awaited with waitDone() or
// waitTask(), while effects of calls that return at once are watched with the QTRY macros, which
// keep the event loop running.
class TestFlows : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;

    // Valid only between init() and cleanup(), since it dereferences relay. Each call returns a
    // separate client, so one test can hold two against the same relay.
    std::unique_ptr<Session> session() { return sessionAt(relay->origin()); }

    // The handshake, a password sign-in and the first document.
    void signIn(Session &s)
    {
        QVERIFY(waitDone(s.begin()).done);
        QVERIFY(s.ready());
        // Reaching the relay without a token counts as ready and online, just not signed in. This
        // keeps a missing account apart from a missing connection.
        QVERIFY(!s.offline());
        QVERIFY(!s.signedIn());
        const QJsonObject body{{"email", relay->demoEmail()}, {"password", relay->demoPassword()}};
        const auto login = waitTask(s.api("login", body));
        QVERIFY2(login.done && !login.error, qPrintable(errorName(login.error)));
        // The login answer brings only the token here; signedIn() is checked after refresh() has
        // fetched the first document.
        QVERIFY(s.hasToken());
        const auto first = waitDone(s.refresh());
        QVERIFY2(first.done && !first.error, qPrintable(errorName(first.error)));
        QVERIFY(s.signedIn());
    }

    // Returns the id of the first space whose "personal" is not set, or an empty string if there
    // is none, so callers check for empty before switching.
    static QString teamSpace(const Session &s)
    {
        for (const Item &space : s.state().list("spaces"))
            if (!space.yes("personal"))
                return space.id();
        return {};
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_flows");
        // Must follow the two names above: a default QSettings picks its store by them, so
        // clearing earlier would address a different store.
        QSettings().clear();
    }

    void init()
    {
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
    }

    void cleanup() { relay.reset(); }

    void signInAndFirstDocument()
    {
        auto s = session();
        signIn(*s);
        QVERIFY(!s->space().isEmpty());
        QVERIFY(s->personal());
        QCOMPARE(s->user()["email"], relay->demoEmail());
        QVERIFY(!s->projects().isEmpty());
        QVERIFY(!s->chats().isEmpty());
        QVERIFY(!s->state()["revision"].isEmpty());
        QCOMPARE(s->screen(), QStringLiteral("library"));
        QVERIFY(!s->project().isEmpty()); // the home project
        QVERIFY(s->prefs().yes("alerts"));
    }

    void wrongPasswordKeepsTheSessionSignedOut()
    {
        auto s = session();
        QVERIFY(waitDone(s->begin()).done);
        const auto out = waitTask(s->api("login", {{"email", relay->demoEmail()}, {"password", "not-the-password"}}));
        QCOMPARE(errorName(out.error), QStringLiteral("fault:credentials"));
        QVERIFY(!s->hasToken());
        // api() only hands the error back to its caller; the notice checked next comes from
        // passing that error to problem() by hand.
        s->problem(out.error);
        QCOMPARE(s->notice(), QStringLiteral("Check your credentials or sign in instead"));
    }

    // The demo's running and queued replies finish after sign-in: polling shows the notice,
    // then every answer is "unchanged". The one run of polling at the app's own pauses, in
    // real time: every other polling test shortens them.
    void pollingUntilUnchanged()
    {
        auto s = session();
        signIn(*s);
        QStringList noticesSeen;
        // Connected before poll() starts, so the first notice cannot be missed. Empty values are
        // skipped because the signal also fires when a notice is cleared.
        connect(s.get(), &Session::noticeChanged, this, [&] {
            if (!s->notice().isEmpty())
                noticesSeen.append(s->notice());
        });
        const auto replying = [&s] {
            for (const Item &chat : s->chats())
                if (chat["status"] == "running" || chat["status"] == "queued")
                    return true;
            return false;
        };
        // Without an unfinished chat at this point, the wait below would pass at once and prove
        // nothing about polling.
        QVERIFY(replying());
        std::stop_source stop;
        // The task is kept in a variable so that its end can be awaited after the stop request.
        QCoro::Task<> loop = s->poll(stop.get_token());
        QTRY_VERIFY_WITH_TIMEOUT(!replying(), 30000);
        QVERIFY(!noticesSeen.isEmpty());
        QVERIFY2(noticesSeen.first().startsWith(QStringLiteral("Reply ready · ")), qPrintable(noticesSeen.first()));
        // The loop has to be finished before the spies are set up; otherwise its own refreshes
        // could mix with the three made by hand below.
        stop.request_stop();
        QVERIFY(waitDone(std::move(loop), 3000).done);

        const QString revision = s->state()["revision"];
        QSignalSpy stateSpy(s.get(), &Session::stateChanged);
        QSignalSpy offlineSpy(s.get(), &Session::offlineChanged);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!waitDone(s->refresh()).error);
        // Three refreshes succeeded without one stateChanged, so an answer that brings nothing new
        // does not disturb listeners.
        QCOMPARE(stateSpy.size(), 0);
        QCOMPARE(offlineSpy.size(), 0);
        QCOMPARE(s->state()["revision"], revision);
    }

    void spaceSwitch()
    {
        auto s = session();
        signIn(*s);
        const QString personal = s->space();
        const QString team = teamSpace(*s);
        QVERIFY(!team.isEmpty());
        // Leaves the library screen first; otherwise the later check for "library" would pass even
        // if switchSpace() never touched the screen.
        s->show("devices");
        const auto out = waitDone(s->switchSpace(team));
        QVERIFY2(out.done && !out.error, qPrintable(errorName(out.error)));
        QCOMPARE(s->space(), team);
        QVERIFY(!s->personal());
        QCOMPARE(s->screen(), QStringLiteral("library"));
        QCOMPARE(s->spaceName(), QStringLiteral("Studio"));
        // Later refreshes stay in the team space and carry it as "s".
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->space(), team);
        QVERIFY(s->space() != personal);
    }

    void preferenceRoundTrip()
    {
        auto s = session();
        signIn(*s);
        const QString chat = s->chats().first().id();
        // pin() toggles, so the expected value is the opposite of this one: a chat that was not
        // pinned must be in "pins" afterwards, and a pinned one must be gone.
        const bool wasPinned = s->prefs().labels("pins").contains(chat);
        s->pref("color", 4);
        s->pin(chat);
        // Checked before the event loop runs again, so the change has to show locally without
        // waiting for the relay.
        QCOMPARE(s->prefs().labels("pins").contains(chat), !wasPinned);
        // The refresh below comes only after editing() has turned false, so it tests the values
        // once the edits have settled.
        QTRY_VERIFY(!s->editing());
        QCOMPARE(s->notice(), QString());
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->prefs().num("color"), 4);

        // Another sign-in of the same user gets the saved object.
        auto other = session();
        signIn(*other);
        QCOMPARE(other->prefs().num("color"), 4);
        QCOMPARE(other->prefs().labels("pins"), s->prefs().labels("pins"));
        QCOMPARE(other->prefs().labels("pins").contains(chat), !wasPinned);
    }

    void signOut()
    {
        auto s = session();
        signIn(*s);
        s->composer();
        s->logout();
        // logout() is not awaited, so the token's disappearance marks the point from which the
        // remaining checks can run without waiting.
        QTRY_VERIFY(!s->hasToken());
        QVERIFY(!s->signedIn());
        QVERIFY(s->drafts().isEmpty());
        QCOMPARE(s->notice(), QString()); // the service accepted the sign-out
        QCOMPARE(s->screen(), QStringLiteral("library"));
        QVERIFY(s->space().isEmpty());
    }
};

QTEST_MAIN(TestFlows)
#include "tst_flows.moc"
