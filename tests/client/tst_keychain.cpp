// The sign-in cookie in a real Secret Service (a throwaway gnome-keyring inside
// dbus-run-session): stored at sign-in, read at start before the first request, deleted at
// sign-out, and never brought back by a late write. Skips when no Secret Service answers.
#include "core/controller.h"
#include "sessiontesting.h"

#include <QEventLoop>
#include <QSettings>
#include <QTest>
#include <qt6keychain/keychain.h>

namespace {

// A controller that waits for the stored cookie through its lifetime.
class CookieWaiter : public Controller
{
public:
    CookieWaiter(Session *s, int *resumed) : Controller(s, nullptr), m_resumed(resumed) {}
    QCoro::Task<> wait()
    {
        co_await lifetime()(session()->cookieLoaded());
        ++*m_resumed; // must not run once the owner is gone
    }

private:
    int *m_resumed;
};

struct Probe
{
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// One keychain job run to its end, for looking at the item from outside the session.
Probe runJob(QKeychain::Job *job)
{
    Probe probe;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
        probe.error = job->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
            probe.data = read->binaryData();
        loop.quit();
    });
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    delete job;
    return probe;
}

Probe readItem(const QString &account)
{
    auto *job = new QKeychain::ReadPasswordJob(Session::keychainService());
    job->setKey(account);
    return runJob(job);
}

Probe writeItem(const QString &account, const QByteArray &data)
{
    auto *job = new QKeychain::WritePasswordJob(Session::keychainService());
    job->setKey(account);
    job->setBinaryData(data);
    return runJob(job);
}

Probe deleteItem(const QString &account)
{
    auto *job = new QKeychain::DeletePasswordJob(Session::keychainService());
    job->setKey(account);
    return runJob(job);
}

ScriptedServer::Response signInAnswer(const QByteArray &token)
{
    return ScriptedServer::json(200, "{}", {{"Set-Cookie", "lv=" + token + "; Path=/; HttpOnly"}});
}

const QByteArray userDoc = R"({"s":"sp1","t":"","revision":"r1","user":{"id":"u1"}})";

} // namespace

class TestKeychain : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;
    QString account;

    std::unique_ptr<Session> session() { return sessionAt(server->origin()); }

    // Once every keychain job of `s` has finished: whether the item holds `data`, or is gone
    // when `data` is null.
    bool itemIs(Session &s, const QByteArray &data)
    {
        const auto stored = waitDone(s.cookieStored());
        if (!stored.done || stored.error) {
            qWarning("the session's keychain jobs did not finish");
            return false;
        }
        const Probe probe = readItem(account);
        if (data.isNull() ? probe.error == QKeychain::EntryNotFound
                          : probe.error == QKeychain::NoError && probe.data == data)
            return true;
        qWarning("keychain item: error %d, data \"%s\"", int(probe.error), probe.data.constData());
        return false;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_keychain");
        QSettings().clear();
        const Probe probe = writeItem(QStringLiteral("probe"), "x");
        if (probe.error != QKeychain::NoError)
            QSKIP("no Secret Service reachable: run inside dbus-run-session with gnome-keyring-daemon");
        deleteItem(QStringLiteral("probe"));
        Session::setKeychainOnLoopback(true);
    }

    void cleanupTestCase() { Session::setKeychainOnLoopback(false); }

    void init()
    {
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
        account = server->origin();
        deleteItem(account);
    }

    void cleanup()
    {
        deleteItem(account);
        server.reset();
    }

    void cookieSurvivesARestart()
    {
        {
            auto first = session();
            QVERIFY(first->usesKeychain());
            QVERIFY(waitDone(first->cookieLoaded()).done);
            QVERIFY(!first->hasToken());
            server->answer("login", signInAnswer("secret-1"));
            QVERIFY(!waitTask(first->api("login")).error);
            QVERIFY(itemIs(*first, "secret-1"));
        }
        auto second = session();
        server->answer("info", ScriptedServer::json(200, "{}"));
        server->answer("state", ScriptedServer::json(200, userDoc));
        QVERIFY(waitDone(second->begin()).done);
        QVERIFY(second->signedIn());
        QCOMPARE(server->requests("info").first().header("Cookie"), QByteArray("lv=secret-1"));
        QCOMPARE(server->requests("state").first().header("Cookie"), QByteArray("lv=secret-1"));
    }

    // The start reads the item before its first request, without being told to wait.
    void startWaitsForTheStoredCookie()
    {
        QCOMPARE(writeItem(account, "stored").error, QKeychain::NoError);
        auto s = session();
        server->answer("info", ScriptedServer::json(200, "{}"));
        server->answer("state", ScriptedServer::json(200, userDoc));
        QVERIFY(waitDone(s->begin()).done);
        QCOMPARE(server->count("state"), 1);
        QCOMPARE(server->requests().first().path, QStringLiteral("info"));
        QCOMPARE(server->requests().first().header("Cookie"), QByteArray("lv=stored"));
        QVERIFY(s->signedIn());
    }

    void signOutDeletesTheItem()
    {
        QCOMPARE(writeItem(account, "stored").error, QKeychain::NoError);
        auto s = session();
        QVERIFY(waitDone(s->cookieLoaded()).done);
        QVERIFY(s->hasToken());
        server->answer("logout", ScriptedServer::json(500, "{}")); // offline sign-out works too
        s->logout();
        QTRY_VERIFY(!s->hasToken());
        QCOMPARE(s->notice(), QStringLiteral("Signed out locally"));
        QVERIFY(itemIs(*s, QByteArray()));
        auto next = session();
        QVERIFY(waitDone(next->cookieLoaded()).done);
        QVERIFY(!next->hasToken());
    }

    void rejectedCookieIsDeleted()
    {
        QCOMPARE(writeItem(account, "old").error, QKeychain::NoError);
        auto s = session();
        server->answer("info", ScriptedServer::json(200, "{}"));
        server->answer("state", ScriptedServer::json(401, R"({"error":"auth"})"));
        QVERIFY(waitDone(s->begin()).done);
        QVERIFY(s->ready());
        QVERIFY(!s->offline());
        QVERIFY(!s->hasToken());
        QVERIFY(itemIs(*s, QByteArray()));
    }

    // Jobs run one after another: a write queued before a sign-out can never win.
    void lateWriteNeverBringsTheCookieBack()
    {
        auto s = session();
        QVERIFY(waitDone(s->cookieLoaded()).done);
        server->answer("login", signInAnswer("first"));
        QVERIFY(!waitTask(s->api("login")).error);
        s->clear(); // right behind the write, before it has finished
        QVERIFY(itemIs(*s, QByteArray()));

        server->answer("login", signInAnswer("second"));
        QVERIFY(!waitTask(s->api("login")).error);
        QVERIFY(itemIs(*s, "second"));
    }

    // A sign-in while the stored cookie is still being read wins over the stored one.
    void signInDuringTheReadWins()
    {
        QCOMPARE(writeItem(account, "stored").error, QKeychain::NoError);
        auto s = session();
        s->saveCookie("fresh");
        QVERIFY(waitDone(s->cookieLoaded()).done);
        server->answer("info", ScriptedServer::json(200, "{}"));
        QVERIFY(!waitTask(s->api("info")).error);
        QCOMPARE(server->requests("info").first().header("Cookie"), QByteArray("lv=fresh"));
        QVERIFY(itemIs(*s, "fresh"));
    }

    void invalidUtf8IsReplacedNotRejected()
    {
        QCOMPARE(writeItem(account, "ab\xff" "cd").error, QKeychain::NoError);
        auto s = session();
        QVERIFY(waitDone(s->cookieLoaded()).done);
        QVERIFY(s->hasToken());
        server->answer("info", ScriptedServer::json(200, "{}"));
        QVERIFY(!waitTask(s->api("info")).error);
        QCOMPARE(server->requests("info").first().header("Cookie"), QByteArray("lv=ab\xEF\xBF\xBD" "cd"));
    }

    // Owners that go while the keychain read runs: a controller is not resumed, and the
    // session's own waiters end with Cancelled instead of waiting on a job that is gone.
    void ownerGoneWhileTheKeychainReads()
    {
        QCOMPARE(writeItem(account, "stored").error, QKeychain::NoError);
        int resumed = 0;
        auto s = session();
        auto owner = std::make_unique<CookieWaiter>(s.get(), &resumed);
        QCoro::Task<> waiting = owner->wait();
        owner.reset();
        QVERIFY(waitDone(std::move(waiting), 5000).done); // the read ends meanwhile
        QCOMPARE(resumed, 0);
        QVERIFY(s->hasToken());

        auto other = session();
        CookieWaiter kept(other.get(), &resumed);
        QCoro::Task<> keptWaiting = kept.wait();
        QCoro::Task<> loaded = other->cookieLoaded();
        other.reset();
        const auto out = waitDone(std::move(loaded), 2000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("cancelled"));
        QVERIFY(waitDone(std::move(keptWaiting), 2000).done);
        QCOMPARE(resumed, 0);
    }
};

QTEST_MAIN(TestKeychain)
#include "tst_keychain.moc"
