/*
 * Judges the poll driver by the requests that reach a scripted local server. Both tests share that
 * server and its counts carry over, so their order matters: the first expects no state request at
 * all yet, while the second compares with a count taken at its own start.
 */
#include "sessiontesting.h"
#include "app/polldriver.h"
#include "core/session.h"
#include "scriptedserver.h"

#include <QSignalSpy>
#include <QTest>

// Polling runs only while the window is active, and each activation starts a fresh loop.
class TestPollDriver : public QObject
{
    Q_OBJECT

    ScriptedServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_server.fallback("info", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, R"({"otp":false,"codeLogin":true})");
        });
        m_server.fallback("state", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, R"({"unchanged":true})");
        });
    }

    void pollsOnlyWhileActive()
    {
        Timings fast;
        // Two idle pauses take 380 ms, so the 400 ms waits below are long enough to catch a loop
        // that should not be running.
        fast.pollIdle = std::chrono::milliseconds(190);
        Session s(testOptions(m_server.origin(), fast));
        // Signed in, with a document, so the loop refreshes.
        s.setReady(true);
        s.setState(Item(QJsonObject{{"s", "s1"}, {"revision", "r1"},
                                    {"user", QJsonObject{{"id", "u1"}}}}));
        PollDriver driver;
        driver.setSession(&s);
        QVERIFY(!driver.running());
        QTest::qWait(400); // two pauses of the loop, had it run
        QCOMPARE(m_server.count("state"), 0);

        driver.setActive(true);
        QTRY_VERIFY(driver.running());
        QTRY_VERIFY(m_server.count("state") >= 2);

        driver.setActive(false);
        QTRY_VERIFY(!driver.running());
        // Taken once the driver has stopped, so requests sent while it was still running are part
        // of the baseline.
        const int seen = m_server.count("state");
        QTest::qWait(400);
        QCOMPARE(m_server.count("state"), seen);
    }

    void activationRunsTheHandshakeAgainWhileOfflineAndSignedOut()
    {
        Session s(testOptions(m_server.origin()));
        s.setReady(true);
        s.setOffline(true);
        const int infos = m_server.count("info");
        PollDriver driver;
        driver.setSession(&s);
        driver.setActive(true);
        QTRY_VERIFY(m_server.count("info") > infos);
        QTRY_VERIFY(!s.offline());
        // The scripted info answer carries codeLogin, so this checks that the answer reached the
        // Session and not merely that it was requested.
        QVERIFY(s.codeLogin());
    }
};

QTEST_GUILESS_MAIN(TestPollDriver)
#include "tst_polldriver.moc"
