// State synchronisation against a scripted HTTP server: the handshake, the refresh guards,
// the order in which a document is applied, polling and signing out.
#include "app/polldriver.h"
#include "sessiontesting.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThreadPool>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using Response = ScriptedServer::Response;
// Lets a scripted answer be a column of a test table, as in the rows for a failed "info" and for
// signing out. The declaration has to stand outside the namespaces and before the first such
// column.
Q_DECLARE_METATYPE(ScriptedServer::Response)

namespace {

// The default project p1 is also among the default projects of doc(), so a chat made without one
// belongs to a project that exists.
QJsonObject chat(const QString &id, const QString &status, const QString &title = QString(), const QString &project = "p1")
{
    return {{"id", id}, {"status", status}, {"title", title}, {"p", project}};
}

// A state document of space `space` for user u1, with projects p1 and p2 on an online Mac.
QJsonObject doc(const QString &space, const QJsonArray &threads = {}, const QJsonObject &prefs = {},
                const QString &t = QString(), const QStringList &projects = {"p1", "p2"})
{
    QJsonArray projectList;
    for (const QString &p : projects)
        projectList.append(QJsonObject{{"id", p}, {"d", "d1"}});
    // The revision holds the space and the current time, so documents made at different moments
    // differ in it. Two made within the same millisecond do not, which is why tests that must
    // recognise one answer overwrite it with a word of their own.
    return {
        {"s", space},
        {"t", t},
        {"revision", QStringLiteral("r-%1-%2").arg(space).arg(QDateTime::currentMSecsSinceEpoch())},
        {"user", QJsonObject{{"id", "u1"}, {"email", "ann@example.com"}, {"prefs", prefs}}},
        {"spaces", QJsonArray{QJsonObject{{"id", "sp1"}, {"personal", true}}, QJsonObject{{"id", "sp2"}, {"name", "Team"}}}},
        {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"online", true}, {"canCreate", true}}}},
        {"projects", projectList},
        {"threads", threads},
        {"messages", QJsonArray{}},
    };
}

QByteArray bytes(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The delay lets a test choose the order in which answers arrive, apart from the order in which
// they were asked for.
Response answer(const QJsonObject &object, int delayMs = 0)
{
    Response r = ScriptedServer::json(200, bytes(object));
    r.delayMs = delayMs;
    return r;
}

// The poll's pauses driven by the test: each is over at the next turn of the event loop
// and logged with the interval the loop asked for, so the loop's rhythm is checked without
// the wall clock.
struct PauseLog
{
    QList<std::chrono::milliseconds> asked;

    QCoro::Task<> take(std::chrono::milliseconds interval, std::stop_token stop)
    {
        // Logged before the wait, so a pause that is cut short by a stop is in the list too.
        // Waiting for zero milliseconds still hands control back to the event loop; without that
        // the poll loop would run on and the network could not answer it.
        asked.append(interval);
        co_await sleepFor(std::chrono::milliseconds(0), std::move(stop));
    }

    Timings timings()
    {
        Timings t;
        // The function keeps a pointer to this log, so the log must outlive the session that uses
        // the timings. The tests therefore declare it before the session.
        t.pause = [this](std::chrono::milliseconds interval, std::stop_token stop) { return take(interval, std::move(stop)); };
        return t;
    }

    QList<int> milliseconds() const
    {
        QList<int> out;
        for (const auto interval : asked)
            out.append(int(interval.count()));
        return out;
    }
};

QString repeat(const QString &piece, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}


// The published fields that change, in the order in which they change.
struct ChangeLog
{
    // The connections hang on this object and end with it. A log made after its session is
    // destroyed first, and no signal can reach it afterwards.
    QObject context;
    QStringList fields;

    explicit ChangeLog(Session *s)
    {
        using Signal = void (Session::*)();
        // The signals take no arguments and so share one pointer type, which allows a plain table.
        // Only what is listed here shows up in a log: a signal left out would also be missing from
        // the order a test compares.
        const std::pair<Signal, const char *> watched[] = {
            {&Session::stateChanged, "state"},   {&Session::prefsChanged, "prefs"},
            {&Session::spaceChanged, "space"},   {&Session::threadChanged, "thread"},
            {&Session::projectChanged, "project"}, {&Session::screenChanged, "screen"},
            {&Session::sheetChanged, "sheet"},   {&Session::noticeChanged, "notice"},
            {&Session::offlineChanged, "offline"}, {&Session::langChanged, "lang"},
            {&Session::readyChanged, "ready"},
        };
        // The calls are direct, so a field is appended while its signal is being raised and the
        // list keeps the true order. A field that changes twice is listed twice.
        for (const auto &[signal, name] : watched)
            QObject::connect(s, signal, &context, [this, field = QString::fromLatin1(name)] { fields.append(field); });
    }
};

// Holds the only thread of a pool until released, so work handed to it waits.
struct HeldPool
{
    QThreadPool pool;
    QSemaphore gate;

    HeldPool()
    {
        // With a single thread, taken up by a task that waits at the gate, work started later has
        // to queue until release().
        pool.setMaxThreadCount(1);
        pool.start([this] { gate.acquire(); });
    }
    // The gate is destroyed before the pool, as members go in reverse order. The destructor
    // therefore opens it and waits for the thread to leave, or the task could still be using a
    // destroyed semaphore.
    ~HeldPool()
    {
        release();
        pool.waitForDone();
    }
    // Called by the test and again by the destructor; the flag makes the second call do nothing. A
    // test that ends early still gets its pool released that way.
    void release()
    {
        if (!released) {
            released = true;
            gate.release();
        }
    }
    bool released = false;
};

// Sees a network reply let go: the client has read the whole answer and handed it on.
struct ReplyRelease : QObject
{
    bool seen = false;
    // A filter on the application object sees the events of the objects in the main thread, so the
    // reply need not be known to the test. Qt removes the filter when this object goes.
    ReplyRelease() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is seen just before the reply is deleted. Returning false lets it pass on, so
        // the watching does not keep the reply alive.
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QNetworkReply *>(watched))
            seen = true;
        return false;
    }
};

} // namespace

// The tests follow one pattern: sign in, script the next answer, act, wait for the task and
// compare the session's fields. A server lives for one test, so its request counts start at zero.
// Since signing in is itself a request, and a first document another, many counts below are taken
// relative to an earlier one.
class TestSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;

    // Polls five times as often as the app's, so loops run in a fraction of a second.
    static Timings fast()
    {
        // The app polls every 350 ms while a reply runs and every 950 ms otherwise; a fifth of
        // that is 70 and 190 ms.
        Timings t;
        t.pollBusy = std::chrono::milliseconds(70);
        t.pollIdle = std::chrono::milliseconds(190);
        return t;
    }

    std::unique_ptr<Session> session(const Timings &timings = fast()) { return sessionAt(server->origin(), timings); }

    // A failing QCOMPARE returns from this helper only, not from the test that called it. The
    // failure is recorded, but the test runs on.
    void signIn(Session &s) { QCOMPARE(scriptedSignIn(s, *server), QString()); }

    // A session signed in as u1 that has applied `first`.
    std::unique_ptr<Session> signedIn(const QJsonObject &first, const Timings &timings = fast())
    {
        auto s = session(timings);
        // Applying the first document takes one "state" request, so a test that starts here finds
        // the count at 1 and its own first refresh makes it 2.
        if (const QString failed = scriptedSignIn(*s, *server, "tok", first); !failed.isEmpty())
            qWarning("sign-in failed: %s", qPrintable(failed));
        return s;
    }

private slots:
    void initTestCase()
    {
        // The application name differs from that of the preferences tests, so the two programs do
        // not share a settings store.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_sync");
        QSettings().clear();
    }

    void init()
    {
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
    }

    void cleanup() { server.reset(); }

    // Handshake -------------------------------------------------------------------------

    void beginWithoutCookie()
    {
        auto s = session();
        server->answer("info", ScriptedServer::json(200, R"({"otp":true,"codeLogin":true})"));
        QSignalSpy ready(s.get(), &Session::readyChanged);
        QVERIFY(waitDone(s->begin()).done);
        QVERIFY(s->ready());
        QVERIFY(s->otp());
        QVERIFY(s->codeLogin());
        QVERIFY(!s->offline());
        // Without a cookie the handshake stops after "info": there is nobody whose state could be
        // asked for. It is ready all the same, and says so once.
        QCOMPARE(server->count("state"), 0);
        QCOMPARE(ready.size(), 1);
    }

    void beginWithCookie()
    {
        auto s = session();
        signIn(*s);
        server->answer("info", ScriptedServer::json(200, R"({"otp":false,"codeLogin":true})"));
        server->answer("state", answer(doc("sp1")));
        bool signedInWhenReady = false;
        // Looks at the session from inside the signal, as a view would. Checked after begin() has
        // returned, a readiness announced too early would go unnoticed.
        connect(s.get(), &Session::readyChanged, this, [&] { signedInWhenReady = s->signedIn(); });
        QVERIFY(waitDone(s->begin()).done);
        QVERIFY(s->ready());
        QVERIFY(signedInWhenReady); // the splash goes only after the document is applied
        QCOMPARE(s->space(), QStringLiteral("sp1"));
        const auto requests = server->requests();
        // The first of the three is the login made by signIn(), which is why the handshake is
        // looked for at places 1 and 2.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1].path, QStringLiteral("info"));
        QCOMPARE(requests[2].path, QStringLiteral("state"));
        // No document has been applied yet, so space, chat and revision are sent empty.
        QCOMPARE(requests[2].json(), QJsonObject({{"s", ""}, {"t", ""}, {"conditional", true}, {"revision", ""}}));
    }

    void beginWithRejectedCookie()
    {
        auto s = session();
        signIn(*s);
        server->answer("info", ScriptedServer::json(200, "{}"));
        server->answer("state", ScriptedServer::json(401, R"({"error":"auth"})"));
        QVERIFY(waitDone(s->begin()).done);
        QVERIFY(s->ready());
        // An "auth" answer means the service was reached and does not accept the cookie. So the
        // cookie goes, but the session is not offline.
        QVERIFY(!s->hasToken());
        QVERIFY(!s->offline());
        QVERIFY(!s->signedIn());
        QCOMPARE(s->notice(), QString()); // no notice from the handshake
    }

    void beginUnreachable()
    {
        // The address is read while the server still exists. Once it is gone nothing listens on
        // the port, and the handshake fails to connect at all.
        const QString origin = server->origin();
        server.reset(); // nothing listens there now
        Session s(testOptions(origin));
        // Set to true beforehand, so that a kept value can be told from one reset to false.
        s.setOtp(true);
        QVERIFY(waitDone(s.begin()).done);
        QVERIFY(s.ready());
        QVERIFY(s.offline());
        QVERIFY(s.otp()); // kept when "info" failed
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
    }

    // A failed "info" marks the session offline, unless it was an "auth" answer that left no
    // cookie; "otp" and "codeLogin" keep their values.
    void beginInfoFails_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<bool>("offline");
        // The service did answer and no cookie is left, so nothing is wrong with the connection.
        // The other rows, even the two with status 200, count as a service that cannot be used.
        QTest::newRow("auth without a cookie") << ScriptedServer::json(401, R"({"error":"auth"})") << false;
        QTest::newRow("service key") << ScriptedServer::json(503, R"({"error":"slow"})") << true;
        QTest::newRow("not an object") << ScriptedServer::json(200, "[]") << true;
        QTest::newRow("not JSON") << ScriptedServer::json(200, "oops") << true;
    }
    void beginInfoFails()
    {
        QFETCH(Response, response);
        QFETCH(bool, offline);
        auto s = session();
        s->setCodeLogin(true);
        server->answer("info", response);
        QVERIFY(waitDone(s->begin()).done);
        QVERIFY(s->ready());
        QCOMPARE(s->offline(), offline);
        QVERIFY(s->codeLogin());
        QCOMPARE(server->count("state"), 0);
        QCOMPARE(s->notice(), QString());
    }

    void beginFailedRefreshMarksOffline()
    {
        auto s = session();
        signIn(*s);
        server->answer("info", ScriptedServer::json(200, "{}"));
        server->answer("state", ScriptedServer::json(500, "{}"));
        QVERIFY(waitDone(s->begin()).done);
        QVERIFY(s->ready());
        QVERIFY(s->offline());
        // Status 500 says nothing about the cookie, so it stays and a later refresh can use it.
        // Compare the rejected cookie above, where the same handshake ends without one.
        QVERIFY(s->hasToken());
    }

    // Refresh guards --------------------------------------------------------------------

    void refreshBody()
    {
        auto s = signedIn(doc("sp1", {chat("c1", "done")}));
        const QString revision = s->state()["revision"];
        s->setThread("c1");
        server->answer("state", answer(QJsonObject{{"unchanged", true}}));
        QVERIFY(!waitDone(s->refresh()).error);
        // The request names the open chat and the revision last applied. Knowing both, the service
        // can reply that nothing has changed instead of sending the document again.
        QCOMPARE(server->requests("state").last().json(),
                 QJsonObject({{"s", "sp1"}, {"t", "c1"}, {"conditional", true}, {"revision", revision}}));
    }

    void overlappingRefreshesDropTheStaleAnswer()
    {
        auto s = signedIn(doc("sp1"));
        QJsonObject older = doc("sp1");
        older["revision"] = "older";
        QJsonObject newer = doc("sp1");
        newer["revision"] = "newer";
        server->answer("state", answer(older, 400));
        server->answer("state", answer(newer, 0));
        QCoro::Task<> first = s->refresh();
        // Sign-in made the first request and this refresh the second. The test must wait for its
        // arrival: answers are given out in order, and if the second refresh came in first it
        // would receive the slow "older" one.
        QTRY_COMPARE(server->count("state"), 2); // the first request is on its way
        const auto second = waitDone(s->refresh());
        QVERIFY(second.done && !second.error);
        QCOMPARE(s->state()["revision"], QStringLiteral("newer"));
        QVERIFY(waitDone(std::move(first)).done);
        // The answer to the first refresh has come after 400 ms and found a newer refresh already
        // made, so it was dropped. Its task still ends, which keeps callers from waiting forever.
        QCOMPARE(s->state()["revision"], QStringLiteral("newer"));
    }

    void answerDroppedAfterNavigation_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("open chat changed") << 0;
        QTest::newRow("show") << 1;
        QTest::newRow("open") << 2;
        QTest::newRow("sign-out") << 3;
    }
    void answerDroppedAfterNavigation()
    {
        QFETCH(int, step);
        auto s = signedIn(doc("sp1", {chat("c1", "done"), chat("c2", "done")}));
        QJsonObject late = doc("sp1", {chat("c1", "done"), chat("c2", "done")});
        late["revision"] = "late";
        server->answer("state", answer(late, 300));
        // Some steps may ask for the state again. They receive "unchanged", so no document other
        // than "late" is in play, and the count can be 2 or more.
        server->fallback("state", [](const auto &) { return ScriptedServer::json(200, R"({"unchanged":true})"); });
        QCoro::Task<> refresh = s->refresh();
        QTRY_VERIFY(server->count("state") >= 2);
        // The refresh has reached the server and its answer is 300 ms away, so the step falls
        // between question and answer. Step 0 leaves the epoch out of it: the answer is dropped
        // because it was asked for c1 or no chat while c2 is now open.
        switch (step) {
        case 0: s->setThread("c2"); break; // the chat changed without a navigation step
        case 1: s->show("projects"); break;
        case 2: s->open("p1", "c2"); break;
        case 3: s->saveCookie(QString()); s->bumpEpoch(); break;
        }
        // The refresh ends although its answer is not used. The check below names only the
        // unwanted revision, since the steps differ in what else they leave behind.
        const auto out = waitDone(std::move(refresh));
        QVERIFY(out.done);
        QVERIFY(s->state()["revision"] != QStringLiteral("late"));
    }

    // A large answer is parsed off the GUI thread; what happened there meanwhile decides as
    // it would have for an answer parsed at once.
    void answerDroppedWhileParsing_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("applied");
        QTest::newRow("nothing changed") << 0 << true;
        QTest::newRow("open chat changed") << 1 << false;
        QTest::newRow("newer refresh or navigation") << 2 << false;
        QTest::newRow("sign-out") << 3 << false;
        QTest::newRow("stopped") << 4 << false;
    }
    void answerDroppedWhileParsing()
    {
        QFETCH(int, step);
        QFETCH(bool, applied);
        // Declared before the session, which is given a pointer to the pool, so the pool is still
        // there when the session is destroyed.
        HeldPool held;
        SessionOptions options = testOptions(server->origin(), fast());
        options.workers = &held.pool;
        auto s = std::make_unique<Session>(options);
        QCOMPARE(scriptedSignIn(*s, *server), QString());
        QJsonArray many;
        for (int i = 0; i < 3000; ++i)
            many.append(chat(QStringLiteral("c%1").arg(i), "done", repeat("一个很长的标题 long title ", 4)));
        // Opened before the refresh, so that the request and the document both name c1. In the
        // first row nothing then stands in the way of applying it.
        s->setThread("c1");
        QJsonObject large = doc("sp1", many, {}, "c1");
        large["revision"] = "large";
        // Guards the test itself: only a large answer goes to the pool. With fewer chats or
        // shorter titles it could be parsed at once, and the steps below would come too late.
        QVERIFY(bytes(large).size() > 512 * 1024);
        server->answer("state", answer(large));
        // Made after the sign-in, so that it watches for the reply to the refresh.
        ReplyRelease read;
        std::stop_source stop;
        QCoro::Task<> refresh = s->refresh(stop.get_token());
        QTRY_VERIFY(read.seen);
        QTest::qWait(0); // the released reply goes
        // The client has let go of the reply, but the only worker is blocked, so no document has
        // been applied and the revision is still empty. Each step below therefore happens between
        // reading the answer and using it.
        QCOMPARE(s->state()["revision"], QString()); // still parsing
        // Step 0 has no case: nothing happens during the parse, and it is the one row in which the
        // document is applied.
        switch (step) {
        case 1: s->setThread("c2"); break;
        case 2: s->bumpEpoch(); break;
        case 3: s->clear(); break;
        case 4: stop.request_stop(); break;
        }
        held.release();
        const auto out = waitDone(std::move(refresh));
        QVERIFY(out.done);
        // The error depends on the reason. A stop ends as cancelled and a sign-out as a network
        // fault, while a changed chat or a newer epoch drops the answer without an error.
        QCOMPARE(errorName(out.error), QString(step == 4 ? "cancelled" : step == 3 ? "fault:network" : ""));
        QCOMPARE(s->state()["revision"] == QStringLiteral("large"), applied);
        // Signing in applied no document here, so a dropped answer leaves no chats rather than the
        // previous ones.
        QCOMPARE(s->chats().size(), applied ? 3000 : 0);
    }

    // The session may go while its answer is parsed: the parse ends in Cancelled and touches
    // nothing of it, nor of the reply that went with it.
    void sessionGoneWhileParsing()
    {
        HeldPool held;
        SessionOptions options = testOptions(server->origin(), fast());
        options.workers = &held.pool;
        auto s = std::make_unique<Session>(options);
        QCOMPARE(scriptedSignIn(*s, *server), QString());
        QJsonArray many;
        for (int i = 0; i < 3000; ++i)
            many.append(chat(QStringLiteral("c%1").arg(i), "done", repeat("title ", 40)));
        server->answer("state", answer(doc("sp1", many)));
        ReplyRelease read;
        // Asks for the bare answer instead of a refresh, so the test holds the task itself and can
        // read its error after the session has gone.
        QCoro::Task<Item> request = s->api("state");
        QTRY_VERIFY(read.seen);
        // The order matters: the session is destroyed while the parse still waits, and only then
        // may the worker run. The parse thus finishes for a session that no longer exists.
        s.reset();
        held.release();
        const auto out = waitTask(std::move(request));
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("cancelled"));
    }

    // The derived values are announced once per document, when the new state and the new
    // preferences are both in place.
    void oneDerivedNotificationPerApply()
    {
        auto s = signedIn(doc("sp1", {chat("c1", "done")}, {{"lang", "en"}}));
        QStringList seen;
        QObject context;
        // Records the whole project list at each signal, so one comparison shows both how often it
        // was raised and what a view would have read.
        connect(s.get(), &Session::derivedChanged, &context, [&] {
            QStringList ids;
            for (const Item &p : s->projects())
                ids.append(p.id());
            seen.append(ids.join(' '));
        });
        const QJsonObject prefs{{"lang", "en"}, {"projectOrder", QJsonArray{"p3", "p1"}}};
        server->answer("state", answer(doc("sp1", {chat("c1", "done"), chat("c2", "done")}, prefs, "", {"p1", "p3"})));
        QVERIFY(!waitDone(s->refresh()).error);
        // The answer brings the projects p1, p3 and the order p3, p1. A signal raised between
        // state and preferences would have added an entry read with the old order, such as "p1
        // p3".
        QCOMPARE(seen, QStringList{"p3 p1"});
    }

    void unchangedOnlyClearsOffline()
    {
        auto s = signedIn(doc("sp1"));
        const QString revision = s->state()["revision"];
        s->setOffline(true);
        // The other space in the answer is bait: with "unchanged" set, the rest of the object must
        // not be read.
        server->answer("state", answer(QJsonObject{{"unchanged", true}, {"s", "other"}}));
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(!s->offline());
        QCOMPARE(s->state()["revision"], revision);
        QCOMPARE(s->space(), QStringLiteral("sp1"));

        // While online, an "unchanged" answer changes nothing at all.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        const QMetaObject *meta = s->metaObject();
        // Starts at the methods Session declares itself, leaving out those of its base classes,
        // and puts a spy on each signal. A signal added to Session later is covered without a
        // change here.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(s.get(), method));
        }
        // Without this check an empty list of spies would let the loop below pass while testing
        // nothing.
        QVERIFY(spies.size() > 15);
        server->answer("state", answer(QJsonObject{{"unchanged", true}}));
        QVERIFY(!waitDone(s->refresh()).error);
        for (const auto &spy : spies)
            QCOMPARE(spy->size(), 0);
    }

    void failedRefreshThrowsBeforeApplying()
    {
        auto s = signedIn(doc("sp1"));
        const QString revision = s->state()["revision"];
        // The answer is valid JSON with status 200, but an array. It must fail before a field is
        // touched, so the old revision is still there.
        server->answer("state", ScriptedServer::json(200, "[]"));
        QCOMPARE(errorName(waitDone(s->refresh()).error), QStringLiteral("fault:network"));
        QCOMPARE(s->state()["revision"], revision);
        QVERIFY(!s->offline()); // only the poll loop marks the session offline
    }

    // Applying a full answer ------------------------------------------------------------

    void navigationReset_data()
    {
        QTest::addColumn<QString>("answerSpace");
        QTest::addColumn<QString>("answerThread");
        QTest::addColumn<QStringList>("answerProjects");
        QTest::addColumn<bool>("reset");
        QTest::newRow("same space, chat and project") << "sp1" << "c1" << QStringList{"p1", "p2"} << false;
        // The reset needs only one of three reasons: another space, another chat than the open
        // one, or an open project missing from the answer. Each row below changes just one of
        // them.
        QTest::newRow("other space") << "sp2" << "c1" << QStringList{"p1", "p2"} << true;
        QTest::newRow("other chat") << "sp1" << "" << QStringList{"p1", "p2"} << true;
        QTest::newRow("project gone") << "sp1" << "c1" << QStringList{"p2"} << true;
    }
    void navigationReset()
    {
        QFETCH(QString, answerSpace);
        QFETCH(QString, answerThread);
        QFETCH(QStringList, answerProjects);
        QFETCH(bool, reset);
        auto s = signedIn(doc("sp1", {chat("c1", "done")}, {}, "", {"p1", "p2"}));
        // Queued before open(), which asks for the state by itself and would otherwise find no
        // answer.
        server->answer("state", answer(doc("sp1", {chat("c1", "done")}, {}, "c1")));
        s->open("p1", "c1");
        QTRY_COMPARE(server->count("state"), 2);
        // The request having arrived is not enough: its answer has to be applied first, or it
        // could be confused with the one the test sends next.
        QTRY_COMPARE(s->state()["t"], QStringLiteral("c1"));
        s->setSheet("rename");
        server->answer("state", answer(doc(answerSpace, {chat("c1", "done")}, {}, answerThread, answerProjects)));
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->space(), answerSpace);
        if (reset) {
            QCOMPARE(s->screen(), QStringLiteral("library"));
            QCOMPARE(s->thread(), QString());
            QCOMPARE(s->sheet(), QString());
            // Chat c1 belongs to p1, which is the first project in two of these rows. In "project
            // gone" only p2 is left, so the chat's project cannot be used and p2 is taken.
            QCOMPARE(s->project(), answerProjects.first()); // the home project
        } else {
            QCOMPARE(s->screen(), QStringLiteral("chat"));
            QCOMPARE(s->thread(), QStringLiteral("c1"));
            QCOMPARE(s->project(), QStringLiteral("p1"));
            QCOMPARE(s->sheet(), QStringLiteral("rename"));
        }
    }

    // Navigation reset, reply notice, drafts, space, prefs, state, home project, offline,
    // language: in this order.
    void fullAnswerAppliesInOrder_data()
    {
        QTest::addColumn<QString>("answerSpace");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("drafts");
        QTest::addColumn<QString>("notice");
        // The project is listed twice: the reset clears p2, and the home project p1 is chosen once
        // the new state is in place. The space is missing from the list because it stays sp1, and
        // an unchanged field raises no signal.
        QTest::newRow("same space")
            << "sp1" << QStringList{"sheet", "screen", "thread", "project", "notice", "prefs", "state", "project", "offline", "lang"}
            << QStringList{"t/c1"} << "Reply ready · Fix";
        // Another space brings three differences: the space itself changes, no reply is announced,
        // and no draft survives.
        QTest::newRow("other space")
            << "sp2" << QStringList{"sheet", "screen", "thread", "project", "space", "prefs", "state", "project", "offline", "lang"}
            << QStringList{} << "";
    }
    void fullAnswerAppliesInOrder()
    {
        QFETCH(QString, answerSpace);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, drafts);
        QFETCH(QString, notice);
        const QJsonObject before{{"alerts", true}, {"lang", "en"}};
        auto s = signedIn(doc("sp1", {chat("c1", "running", "Fix")}, before));
        s->setThread("c1");
        // composer() makes a draft for whatever is open: under t/ and the chat's id, or under p/
        // and the project's id when no chat is open. Chat and project are changed in between to
        // get one of each.
        s->composer(); // t/c1
        s->setThread(QString());
        s->setProject("p2");
        s->composer(); // p/p2
        s->setThread("c1");
        s->setScreen("chat");
        s->setSheet("rename");
        s->setOffline(true);
        QStringList draftsWhenPrefsChanged;
        QObject context;
        // The drafts are read when the preferences change, which lies after their clean-up and
        // before the new state. Reading them at the end would not show that the clean-up came
        // first.
        connect(s.get(), &Session::prefsChanged, &context, [&] { draftsWhenPrefsChanged = s->drafts().keys(); });
        // Created after the setup, so the log holds only what the answer changes.
        ChangeLog log(s.get());
        // The open project p2 is gone: the navigation resets.
        const QJsonObject after{{"alerts", true}, {"lang", "zh"}};
        // The chat goes from running to done, so a reply is announced, while the language goes
        // from English to Chinese. The expected notice is still English, which shows that it was
        // raised before the language changed.
        server->answer("state", answer(doc(answerSpace, {chat("c1", "done", "Fix")}, after, "c1", {"p1"})));
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(log.fields, changes);
        QCOMPARE(draftsWhenPrefsChanged, drafts);
        QCOMPARE(s->notice(), notice); // raised before the language changed
        QCOMPARE(s->lang(), QStringLiteral("zh"));
        QCOMPARE(s->project(), QStringLiteral("p1"));
    }

    void noResetWhenNobodyWasSignedIn()
    {
        auto s = session();
        signIn(*s);
        s->setSheet("join");
        s->setScreen("account");
        server->answer("state", answer(doc("sp2")));
        // The space goes from empty to sp2, which would reset the navigation of a signed-in user.
        // With no user before the answer, the screen and sheet in use during sign-in stay open.
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->sheet(), QStringLiteral("join"));
        QCOMPARE(s->screen(), QStringLiteral("account"));
        QCOMPARE(s->space(), QStringLiteral("sp2"));
    }

    void replyNotice_data()
    {
        QTest::addColumn<QJsonArray>("before");
        QTest::addColumn<QJsonArray>("after");
        QTest::addColumn<bool>("alerts");
        QTest::addColumn<QString>("answerSpace");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("notice");
        const QString longTitle = "The build fails on the second run of the linker";
        QTest::newRow("queued to done") << QJsonArray{chat("c1", "queued", "Fix the build")}
                                        << QJsonArray{chat("c1", "done", "Fix the build")} << true << "sp1" << "en"
                                        << "Reply ready · Fix the build";
        QTest::newRow("running to done, Chinese") << QJsonArray{chat("c1", "running", "修复构建")}
                                                  << QJsonArray{chat("c1", "done", "修复构建")} << true << "sp1" << "zh"
                                                  << "回复已完成 · 修复构建";
        // The title has 47 characters and is cut in the middle of a word: "The build fails on the
        // second ru".
        QTest::newRow("title cut to 32") << QJsonArray{chat("c1", "running", longTitle)}
                                         << QJsonArray{chat("c1", "done", longTitle)} << true << "sp1" << "en"
                                         << "Reply ready · " + longTitle.left(32);
        const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        // Each piece is one visible character made of several code units. The cut counts visible
        // characters, so 32 of the 40 pieces remain; counting units would keep far fewer and could
        // split one.
        QTest::newRow("32 emoji clusters") << QJsonArray{chat("c1", "running", repeat(family, 40))}
                                           << QJsonArray{chat("c1", "done", repeat(family, 40))} << true << "sp1" << "en"
                                           << "Reply ready · " + repeat(family, 32);
        const QString accented = QString::fromUtf8("e\xCC\x81");
        // Here a piece is a letter with a combining mark, two units long. Of 33 pieces 32 remain,
        // where a cut at 32 units would leave 16.
        QTest::newRow("32 combining clusters") << QJsonArray{chat("c1", "running", repeat(accented, 33))}
                                               << QJsonArray{chat("c1", "done", repeat(accented, 33))} << true << "sp1"
                                               << "en" << "Reply ready · " + repeat(accented, 32);
        QTest::newRow("empty title") << QJsonArray{chat("c1", "running", "")} << QJsonArray{chat("c1", "done", "")}
                                     << true << "sp1" << "en" << "Reply ready · ";
        // Both chats finish in the same answer, but only one is announced: c2, which comes first
        // in the answer although it was second before.
        QTest::newRow("first of the answer's order")
            << QJsonArray{chat("c1", "running", "one"), chat("c2", "queued", "two")}
            << QJsonArray{chat("c2", "done", "two"), chat("c1", "done", "one")} << true << "sp1" << "en"
            << "Reply ready · two";
        QTest::newRow("alerts off") << QJsonArray{chat("c1", "running", "x")} << QJsonArray{chat("c1", "done", "x")}
                                    << false << "sp1" << "en" << "";
        QTest::newRow("other space") << QJsonArray{chat("c1", "running", "x")} << QJsonArray{chat("c1", "done", "x")}
                                     << true << "sp2" << "en" << "";
        QTest::newRow("still running") << QJsonArray{chat("c1", "running", "x")}
                                       << QJsonArray{chat("c1", "running", "x")} << true << "sp1" << "en" << "";
        // Only a chat that was queued or running can have a reply become ready. One that had
        // failed is done without a notice, and likewise a running one that fails.
        QTest::newRow("idle to done") << QJsonArray{chat("c1", "failed", "x")} << QJsonArray{chat("c1", "done", "x")}
                                      << true << "sp1" << "en" << "";
        QTest::newRow("running to failed") << QJsonArray{chat("c1", "running", "x")}
                                           << QJsonArray{chat("c1", "failed", "x")} << true << "sp1" << "en" << "";
    }
    void replyNotice()
    {
        QFETCH(QJsonArray, before);
        QFETCH(QJsonArray, after);
        QFETCH(bool, alerts);
        QFETCH(QString, answerSpace);
        QFETCH(QString, lang);
        QFETCH(QString, notice);
        const QJsonObject prefs{{"alerts", alerts}, {"lang", lang}};
        auto s = signedIn(doc("sp1", before, prefs));
        // Both are conditions for the real check: the notice is worded in the session's language,
        // and the first document must not have raised one already.
        QCOMPARE(s->lang(), lang);
        QCOMPARE(s->notice(), QString());
        QSignalSpy spy(s.get(), &Session::noticeChanged);
        server->answer("state", answer(doc(answerSpace, after, prefs)));
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->notice(), notice);
        // At most one signal per answer, also in the row where two chats finish.
        QCOMPARE(spy.size(), notice.isEmpty() ? 0 : 1);
    }

    void noReplyNoticeOnTheFirstDocument()
    {
        auto s = session();
        signIn(*s);
        // The running chat is there, but no user, so the step to "done" alone must not raise a
        // notice. The answer's space is empty like the session's, which rules out a changed space
        // as the reason for the silence.
        s->setState(Item(QJsonObject{{"threads", QJsonArray{chat("c1", "running", "x")}}})); // no user
        server->answer("state", answer(doc("", {chat("c1", "done", "x")}, {{"alerts", true}})));
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->notice(), QString());
    }

    void drafts_data()
    {
        QTest::addColumn<QString>("answerSpace");
        QTest::addColumn<QStringList>("answerProjects");
        QTest::addColumn<QStringList>("kept");
        // Chat c9 is missing from the answer, so t/c9 goes in every row, and so does the draft
        // "p/", which belongs to no project. What remains depends on the space and the projects.
        QTest::newRow("all kept") << "sp1" << QStringList{"p1", "p2"} << QStringList{"p/p1", "p/p2", "t/c1"};
        QTest::newRow("project gone") << "sp1" << QStringList{"p1"} << QStringList{"p/p1", "t/c1"};
        QTest::newRow("other space") << "sp2" << QStringList{"p1", "p2"} << QStringList{};
    }
    void drafts()
    {
        QFETCH(QString, answerSpace);
        QFETCH(QStringList, answerProjects);
        QFETCH(QStringList, kept);
        auto s = signedIn(doc("sp1", {chat("c1", "done"), chat("c9", "done")}));
        // Drafts under p/p1, p/p2, t/c1, t/c9 and "p/" (nothing open).
        for (const char *p : {"p1", "p2"}) {
            s->setProject(p);
            s->composer();
        }
        s->setThread("c1");
        s->composer();
        s->setThread("c9");
        s->composer();
        s->setThread(QString());
        s->setProject(QString());
        s->composer();
        // Makes sure that five separate drafts exist; otherwise a draft missing later might just
        // not have been created.
        QCOMPARE(s->drafts().size(), 5);
        s->setScreen("account"); // keep the home project from being chosen
        server->answer("state", answer(doc(answerSpace, {chat("c1", "done")}, {}, "", answerProjects)));
        QVERIFY(!waitDone(s->refresh()).error);
        QStringList keys = s->drafts().keys();
        // The table lists the keys alphabetically, and the order in which the drafts are stored is
        // not part of the test.
        keys.sort();
        QCOMPARE(keys, kept);
    }

    void draftsDroppedWhenNobodyWasSignedIn()
    {
        auto s = session();
        signIn(*s);
        // With nobody signed in and nothing open the draft is made under "p/". It does not pass to
        // the user who signs in next.
        s->composer();
        QCOMPARE(s->drafts().size(), 1);
        server->answer("state", answer(doc("sp1")));
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(s->drafts().isEmpty());
    }

    void preferencesAndLanguageFromTheAnswer()
    {
        auto s = signedIn(doc("sp1", {}, {{"lang", "zh"}, {"color", 2}}));
        QCOMPARE(s->prefs().num("color"), 2);
        QCOMPARE(s->lang(), QStringLiteral("zh"));
        // The unknown language is ignored, but the preferences it came with are taken over, as the
        // new color shows.
        server->answer("state", answer(doc("sp1", {}, {{"lang", "fr"}, {"color", 3}})));
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->prefs().num("color"), 3);
        QCOMPARE(s->lang(), QStringLiteral("zh")); // only "zh" and "en" are adopted
        // Not from the user default: a state answer never writes it.
        QVERIFY(!QSettings().contains("language"));
        // An answer without a prefs object gives empty prefs.
        QJsonObject bare = doc("sp1");
        // The preferences are a string instead of an object. They count as empty and replace the
        // old ones; the color of the earlier document is not kept.
        bare["user"] = QJsonObject{{"id", "u1"}, {"prefs", "oops"}};
        server->answer("state", answer(bare));
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(s->prefs().isEmpty());
    }

    void localPreferencesStayWhileASaveIsPending()
    {
        auto s = signedIn(doc("sp1", {}, {{"theme", "dark"}}));
        Response slow = ScriptedServer::json(200, "{}");
        // Long enough for the refresh to come and go while the save is still open.
        slow.delayMs = 600;
        server->answer("prefs", slow);
        s->pref("theme", "light");
        QVERIFY(s->editing());
        QJsonObject newer = doc("sp1", {chat("c1", "done")}, {{"theme", "dark"}});
        server->answer("state", answer(newer));
        QVERIFY(!waitDone(s->refresh()).error);
        // While a save is open the local object is newer than the one in the document, so the
        // document's "dark" is passed over. The chats below show that the rest of it is applied.
        QCOMPARE(s->prefs()["theme"], QStringLiteral("light"));
        QCOMPARE(s->chats().size(), 1); // everything else is applied
        QTRY_VERIFY(!s->editing());
    }

    // A document of the wrong shape applies as empty values, never as a failure.
    void wronglyTypedDocument()
    {
        auto s = signedIn(doc("sp1", {chat("c1", "done")}));
        // The user is the one part with a usable id, so the session stays signed in while the
        // other fields fall back to empty text, empty lists and false.
        server->answer("state", ScriptedServer::json(200, R"({"s":5,"t":null,"revision":7,
            "user":{"id":"u1","prefs":[1,2]},"threads":"many","projects":[{"id":"p1"},3],
            "devices":{"id":"d1"},"messages":[{"state":"running"}],"owner":"yes"})"));
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(s->signedIn());
        QCOMPARE(s->space(), QString());
        QVERIFY(s->chats().isEmpty());
        QVERIFY(s->projects().isEmpty()); // one element that is not an object empties the list
        QVERIFY(s->devices().isEmpty());
        QVERIFY(s->prefs().isEmpty());
        QVERIFY(!s->owner());
        QCOMPARE(s->project(), QString());
        server->answer("state", answer(QJsonObject{{"unchanged", true}}));
        QVERIFY(!waitDone(s->refresh()).error);
        // The number 7 is not accepted as a revision, so the next request sends an empty one, as
        // if no document had been applied.
        QCOMPARE(server->requests("state").last().json()["revision"], QJsonValue(""));
    }

    // Switching spaces ------------------------------------------------------------------

    void switchSpace_data()
    {
        QTest::addColumn<bool>("answerHasSpace");
        QTest::addColumn<QString>("space");
        QTest::newRow("answer names the space") << true << "sp2";
        // The space is taken from the answer and not from the request: without "s" it becomes
        // empty, although sp2 was asked for.
        QTest::newRow("answer without s") << false << "";
    }
    void switchSpace()
    {
        QFETCH(bool, answerHasSpace);
        QFETCH(QString, space);
        auto s = signedIn(doc("sp1", {chat("c1", "done")}, {{"lang", "en"}, {"color", 2}}));
        s->setProject("p2");
        s->setThread("c1");
        s->setScreen("chat");
        s->composer();
        s->setSheet("rename");
        const qint64 epoch = s->epoch();

        // The whole answer is applied: its "unchanged" flag, its prefs and its language are not read.
        QJsonObject next = doc("sp2", {chat("c7", "done", "", "p9")}, {{"lang", "zh"}, {"color", 5}}, "", {"p8", "p9"});
        next["revision"] = "team";
        next["unchanged"] = true;
        if (!answerHasSpace)
            next.remove("s");
        server->answer("state", answer(next));
        ChangeLog log(s.get());
        const auto out = waitDone(s->switchSpace("sp2"));
        QVERIFY(out.done && !out.error);
        // Neither "prefs" nor "lang" is in the list, unlike for a refresh. The project is there
        // twice, cleared first and then set to the home project.
        QCOMPARE(log.fields, QStringList({"sheet", "screen", "thread", "project", "space", "state", "project"}));

        // The request names only the space. It sends no revision and no "conditional", so it asks
        // for the full document.
        QCOMPARE(server->requests("state").last().json(), QJsonObject({{"s", "sp2"}}));
        // One step when the switch begins, which makes earlier requests stale, and one when its
        // answer is applied. The failed switch in the next test makes only the first.
        QCOMPARE(s->epoch(), epoch + 2);
        QCOMPARE(s->space(), space);
        QCOMPARE(s->state()["revision"], QStringLiteral("team"));
        QCOMPARE(s->sheet(), QString());
        QCOMPARE(s->screen(), QStringLiteral("library"));
        QCOMPARE(s->thread(), QString());
        QCOMPARE(s->project(), QStringLiteral("p9")); // home project: the one of the first chat
        QVERIFY(s->drafts().isEmpty());
        QCOMPARE(s->prefs().num("color"), 2);
        QCOMPARE(s->lang(), QStringLiteral("en"));
    }

    void failedSwitchChangesNothing()
    {
        auto s = signedIn(doc("sp1", {chat("c1", "done")}));
        s->setProject("p2");
        s->setThread("c1");
        s->setScreen("chat");
        ChatDraft *draft = s->composer();
        s->setSheet("rename");
        const QString revision = s->state()["revision"];
        const qint64 epoch = s->epoch();
        server->answer("state", ScriptedServer::json(403, R"({"error":"denied"})"));
        QCOMPARE(errorName(waitDone(s->switchSpace("sp2")).error), QStringLiteral("fault:denied"));
        // Even a switch that fails has made the refreshes before it stale. All that the user sees
        // stays as it was.
        QCOMPARE(s->epoch(), epoch + 1);
        QCOMPARE(s->space(), QStringLiteral("sp1"));
        QCOMPARE(s->state()["revision"], revision);
        QCOMPARE(s->screen(), QStringLiteral("chat"));
        QCOMPARE(s->thread(), QStringLiteral("c1"));
        QCOMPARE(s->project(), QStringLiteral("p2"));
        QCOMPARE(s->sheet(), QStringLiteral("rename"));
        // The very same draft object is expected, not one with equal contents, since a view may
        // still be holding it.
        QCOMPARE(s->composer(), draft);
        QCOMPARE(s->notice(), QString()); // the caller decides what a failure means

        // The space menu's way: through work(), which shows the failure.
        server->answer("state", ScriptedServer::json(403, R"({"error":"denied"})"));
        s->switchSpaceNow("sp2");
        QTRY_COMPARE(s->notice(), QStringLiteral("Access denied"));
        QCOMPARE(s->space(), QStringLiteral("sp1"));
    }

    // Two quick switches: the later click decides, whichever answer arrives last; the earlier
    // switch ends as cancelled, which shows no notice.
    void laterSwitchWins_data()
    {
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<int>("secondDelay");
        QTest::newRow("first answer arrives last") << 300 << 0;
        QTest::newRow("first answer arrives first") << 0 << 300;
    }
    void laterSwitchWins()
    {
        QFETCH(int, firstDelay);
        QFETCH(int, secondDelay);
        auto s = signedIn(doc("sp1"));
        QJsonObject team = doc("sp2");
        team["revision"] = "team";
        QJsonObject other = doc("sp3");
        other["revision"] = "other";
        server->answer("state", answer(team, firstDelay));
        server->answer("state", answer(other, secondDelay));
        // A task starts running when it is called, so the requests go out in this order and the
        // first answer belongs to sp2.
        QCoro::Task<> first = s->switchSpace("sp2");
        QCoro::Task<> second = s->switchSpace("sp3");
        const auto out1 = waitDone(std::move(first));
        const auto out2 = waitDone(std::move(second));
        QVERIFY(out1.done && out2.done);
        // The first switch is cancelled in both rows, even where its answer arrives 300 ms before
        // the other. The later call decides, not the later answer.
        QCOMPARE(errorName(out1.error), QStringLiteral("cancelled"));
        QCOMPARE(errorName(out2.error), QString());
        QTest::qWait(50); // nothing of the first answer lands later
        QCOMPARE(s->space(), QStringLiteral("sp3"));
        QCOMPARE(s->state()["revision"], QStringLiteral("other"));

        // Through the space menu: the dropped click is not a failure.
        server->answer("state", answer(team, firstDelay));
        server->answer("state", answer(other, secondDelay));
        s->switchSpaceNow("sp2");
        s->switchSpaceNow("sp3");
        // One request came from signing in, two from the first pair of switches and two from this
        // pair.
        QTRY_COMPARE(server->count("state"), 5);
        // Outlasts the 300 ms answer, so that a late document or notice would have shown itself by
        // now.
        QTest::qWait(400);
        QCOMPARE(s->space(), QStringLiteral("sp3"));
        QCOMPARE(s->notice(), QString());
    }

    void refreshInFlightIsStaleAfterASwitch()
    {
        auto s = signedIn(doc("sp1"));
        QJsonObject late = doc("sp1");
        late["revision"] = "late";
        server->answer("state", answer(late, 300));
        QJsonObject team = doc("sp2");
        team["revision"] = "team";
        server->answer("state", answer(team));
        QCoro::Task<> refresh = s->refresh();
        // The refresh must take the slow answer "late" before the switch asks, or the two answers
        // would change places.
        QTRY_VERIFY(server->count("state") >= 2);
        QVERIFY(!waitDone(s->switchSpace("sp2")).error);
        QVERIFY(waitDone(std::move(refresh)).done);
        QCOMPARE(s->space(), QStringLiteral("sp2"));
        QCOMPARE(s->state()["revision"], QStringLiteral("team"));
    }

    // Signing out locally: drafts, generation and cookie first, then the fields in order;
    // ready and the language stay.
    void clearStepsInOrder()
    {
        auto s = signedIn(doc("sp1", {chat("c1", "done")}, {{"lang", "en"}}));
        // Each field gets a value that clear() has to change, because an unchanged field would
        // raise no signal and be missing from the order below.
        s->setReady(true);
        s->setProject("p1");
        s->setThread("c1");
        s->composer();
        s->setScreen("chat");
        s->setSheet("rename");
        s->flash("Saved");
        s->setOffline(true);
        const qint64 epoch = s->epoch();
        bool clearedFirst = false;
        QObject context;
        // The sheet is the first field to change. If drafts, epoch and cookie are already dealt
        // with at that moment, they came before the fields, and a listener cannot find old drafts
        // or a usable cookie.
        connect(s.get(), &Session::sheetChanged, &context,
                [&] { clearedFirst = s->drafts().isEmpty() && s->epoch() == epoch + 1 && !s->hasToken(); });
        ChangeLog log(s.get());
        s->clear();
        QCOMPARE(log.fields, QStringList({"sheet", "space", "thread", "project", "screen", "state", "prefs", "notice", "offline"}));
        QVERIFY(clearedFirst);
        QCOMPARE(s->epoch(), epoch + 1);
        QVERIFY(s->ready());
        QCOMPARE(s->lang(), QStringLiteral("en"));
    }

    // Polling ---------------------------------------------------------------------------

    void pollRunsTheHandshakeFirst()
    {
        PauseLog pauses;
        auto s = session(pauses.timings());
        server->answer("info", ScriptedServer::json(200, R"({"codeLogin":true})"));
        std::stop_source stop;
        QCoro::Task<> loop = s->poll(stop.get_token());
        QTRY_VERIFY(s->ready());
        QVERIFY(s->codeLogin());
        // Two pauses mean that the loop has gone round at least once. Without waiting for them, a
        // state count of zero might only mean that it was not yet due.
        QTRY_VERIFY(pauses.asked.size() >= 2);
        QCOMPARE(server->count("state"), 0); // nobody signed in: nothing to refresh
        stop.request_stop();
        QVERIFY(waitDone(std::move(loop), 3000).done);
    }

    // Each pause as long as the state it follows asks for (the app's 0.35 s while a reply
    // runs, else 0.95 s), and one refresh after each.
    void pollInterval_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("answered"); // the chat's status in each answer; "" unchanged
        QTest::addColumn<QList<int>>("intervals");
        QTest::newRow("idle") << "done" << "" << QList<int>{950, 950, 950};
        QTest::newRow("reply running") << "running" << "" << QList<int>{350, 350, 350};
        // The first pause follows the running reply and lasts 350 ms. The refresh after it brings
        // "done", so the pauses from then on last 950 ms.
        QTest::newRow("reply finishes") << "running" << "done" << QList<int>{350, 950, 950};
        QTest::newRow("reply starts") << "done" << "queued" << QList<int>{950, 350, 350};
    }
    void pollInterval()
    {
        QFETCH(QString, status);
        QFETCH(QString, answered);
        QFETCH(QList<int>, intervals);
        PauseLog pauses;
        // The document names c1 as its chat and c1 is opened below, so the answers fit the open
        // chat and are not dropped.
        auto s = signedIn(doc("sp1", {chat("c1", status)}, {}, "c1"), pauses.timings());
        s->setReady(true);
        s->setThread("c1");
        QCOMPARE(s->inProgress(), status == "running");
        const QJsonObject next = doc("sp1", {chat("c1", answered)}, {}, "c1");
        // An empty status in the table means "unchanged", so the chat keeps the status it started
        // with and the interval stays the same.
        server->fallback("state", [answered, next](const auto &) {
            return answered.isEmpty() ? ScriptedServer::json(200, R"({"unchanged":true})") : answer(next);
        });
        const int before = server->count("state");
        std::stop_source stop;
        QCoro::Task<> loop = s->poll(stop.get_token());
        QTRY_VERIFY(server->count("state") - before >= intervals.size());
        stop.request_stop();
        QVERIFY(waitDone(std::move(loop), 3000).done);
        const int polled = server->count("state") - before;
        // Each round is a pause and then a refresh. A stop during the pause leaves one pause more
        // than refreshes, and a stop during the refresh leaves them equal; another difference
        // would mean a skipped or doubled step.
        QVERIFY2(pauses.asked.size() == polled || pauses.asked.size() == polled + 1,
                 qPrintable(QStringLiteral("%1 pauses, %2 refreshes").arg(pauses.asked.size()).arg(polled)));
        // The loop may have gone further before the stop, so only as many pauses are compared as
        // the table lists.
        QCOMPARE(pauses.milliseconds().mid(0, intervals.size()), intervals);
    }

    void pollStopAbortsItsOwnRequest()
    {
        auto s = signedIn(doc("sp1"));
        s->setReady(true);
        Response hang;
        hang.hang = true;
        server->answer("state", hang);
        std::stop_source stop;
        QCoro::Task<> loop = s->poll(stop.get_token());
        // Read before the event loop runs again, so the server cannot have counted a request of
        // the loop yet.
        const int before = server->count("state");
        QTRY_COMPARE(server->count("state"), before + 1);
        QElapsedTimer clock;
        clock.start();
        stop.request_stop();
        const auto out = waitDone(std::move(loop), 5000);
        QVERIFY(out.done);
        // The server does not answer at all, so a quick end can come only from the stop, which has
        // to end the open request and not just the next pause.
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!s->offline()); // a cancelled refresh is not a failure
    }

    // The window's poll driver: deactivating the window ends the loop and its request.
    void pollDriverStopsWithTheWindow()
    {
        auto s = signedIn(doc("sp1"));
        s->setReady(true);
        Response hang;
        hang.hang = true;
        // A fallback and not a single answer, because the second loop has to hang as well.
        server->fallback("state", [hang](const auto &) { return hang; });
        const int before = server->count("state");
        PollDriver driver;
        driver.setSession(s.get());
        driver.setActive(true);
        QTRY_VERIFY(driver.running());
        // Each loop sends exactly one request, since the first one hangs and the loop waits for
        // it. The second activation can therefore be recognised by a count two above the start.
        QTRY_COMPARE(server->count("state"), before + 1);
        driver.setActive(false);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.running(), 1000);
        QVERIFY(!s->offline());
        driver.setActive(true); // a new loop starts when the window is active again
        QTRY_COMPARE(server->count("state"), before + 2);
        driver.setActive(false);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.running(), 1000);
    }

    void pollFailureMarksOffline()
    {
        auto s = signedIn(doc("sp1"));
        s->setReady(true);
        server->fallback("state", [](const auto &) { return ScriptedServer::json(503, R"({"error":"slow"})"); });
        std::stop_source stop;
        QCoro::Task<> loop = s->poll(stop.get_token());
        // The failure is not the end of the loop: it marks the session offline, keeps the user
        // signed in and goes on asking, which lets the next good answer clear the mark.
        QTRY_VERIFY(s->offline());
        QVERIFY(s->signedIn());
        QCOMPARE(s->notice(), QString()); // no notice from polling
        // The next answer brings it back.
        server->fallback("state", [](const auto &) { return ScriptedServer::json(200, R"({"unchanged":true})"); });
        QTRY_VERIFY(!s->offline());
        stop.request_stop();
        QVERIFY(waitDone(std::move(loop), 3000).done);
    }

    // An "auth" answer to a polling refresh signs out: not offline, and no further refreshes.
    void pollAuthSignsOutWithoutOffline()
    {
        PauseLog pauses;
        auto s = signedIn(doc("sp1"), pauses.timings());
        s->setReady(true);
        server->fallback("state", [](const auto &) { return ScriptedServer::json(401, R"({"error":"auth"})"); });
        std::stop_source stop;
        QCoro::Task<> loop = s->poll(stop.get_token());
        QTRY_VERIFY(!s->signedIn());
        const int seen = server->count("state");
        const qsizetype paused = pauses.asked.size();
        // The loop keeps running after the sign-out. Two more pauses have to pass before the count
        // means anything; that it has not grown then shows that no refresh was made.
        QTRY_VERIFY(pauses.asked.size() >= paused + 2);
        QCOMPARE(server->count("state"), seen);
        QVERIFY(!s->offline());
        QVERIFY(!s->hasToken());
        stop.request_stop();
        QVERIFY(waitDone(std::move(loop), 3000).done);
    }

    void pollRetriesTheHandshakeWhenOfflineAndSignedOut()
    {
        auto s = session();
        // Being ready would normally mean that the handshake is over. Offline with nobody signed
        // in is the state a failed handshake leaves, so the loop runs it again and a good "info"
        // clears the mark.
        s->setReady(true);
        s->setOffline(true);
        server->answer("info", ScriptedServer::json(200, "{}"));
        std::stop_source stop;
        QCoro::Task<> loop = s->poll(stop.get_token());
        QTRY_COMPARE(server->count("info"), 1);
        QTRY_VERIFY(!s->offline());
        stop.request_stop();
        QVERIFY(waitDone(std::move(loop), 3000).done);
    }

    // Signing out -----------------------------------------------------------------------

    void logout_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QString>("notice");
        QTest::newRow("accepted") << ScriptedServer::json(200, "{}") << "";
        QTest::newRow("refused") << ScriptedServer::json(500, "{}") << "Signed out locally";
        // An empty raw answer closes the connection without an HTTP reply, which is a failure of
        // the connection and not of the service. It is treated like a refusal.
        QTest::newRow("connection lost") << ScriptedServer::raw("") << "Signed out locally";
    }
    void logout()
    {
        QFETCH(Response, response);
        QFETCH(QString, notice);
        auto s = signedIn(doc("sp1", {chat("c1", "done")}));
        s->composer();
        s->setSheet("team");
        s->setOffline(true);
        server->fallback("logout", [response](const auto &) { return response; });
        const qint64 epoch = s->epoch();
        s->logout();
        // The session is cleared whatever the service answers. The answer only decides whether a
        // notice says that the sign-out took effect on this computer alone.
        QTRY_VERIFY(!s->signedIn());
        QVERIFY(!s->hasToken());
        QVERIFY(s->prefs().isEmpty());
        QVERIFY(s->drafts().isEmpty());
        QCOMPARE(s->space(), QString());
        QCOMPARE(s->sheet(), QString());
        QCOMPARE(s->screen(), QStringLiteral("library"));
        QVERIFY(!s->offline());
        QVERIFY(s->epoch() > epoch);
        QCOMPARE(s->notice(), notice);
        // The service has to learn which session ends, so the request must still carry the cookie
        // that is removed locally.
        QCOMPARE(server->requests("logout").first().header("Cookie"), QByteArray("lv=tok"));
    }
};

QTEST_MAIN(TestSync)
#include "tst_sync.moc"
