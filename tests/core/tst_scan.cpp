/*
 * Runs a session's agent scan against shell scripts that play the host program. A test writes a
 * script, names it as the host executable, opens a sheet that starts the scan, then watches the
 * scan data and its running and failed flags while the event loop turns. The executable is a
 * global setting, so it has to be set before the sheet opens and is reset after each test.
 */
#include "core/hostrunner.h"
#include "core/session.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The agent scan that the binding sheet runs, against small scripted hosts.
class TestScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the path of a new script, or an empty string when it cannot be written. The script
    // takes one line of input before its body runs, and the counter gives each script a file of
    // its own in the shared folder.
    QString host(const QByteArray &body)
    {
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("host%1.sh").arg(++n));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\nread request\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void cleanup() { setHostExecutable(QString()); }

    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("shownStatus"); // codex's status in Session.scan, "" when empty

        QTest::newRow("resolved") << QByteArray(
            "echo '{\"agents\":[{\"id\":\"codex\",\"status\":\"checking\"}]}'\n"
            "echo '{\"agents\":[{\"id\":\"codex\",\"status\":\"ready\"}],\"ids\":[],\"name\":\"m\"}'\n")
                                  << false << "ready";
        QTest::newRow("still checking at the end") << QByteArray(
            "echo '{\"agents\":[{\"id\":\"codex\",\"status\":\"checking\"}]}'\n")
                                                   << true << "checking";
        // An empty closing list fails the scan and leaves the earlier list on show.
        QTest::newRow("no agents at the end") << QByteArray(
            "echo '{\"agents\":[{\"id\":\"codex\",\"status\":\"checking\"}]}'\necho '{\"agents\":[]}'\n")
                                              << true << "checking";
        // The exit code decides: the agent reads ready, yet the scan counts as failed.
        QTest::newRow("host exits 1") << QByteArray(
            "echo '{\"agents\":[{\"id\":\"codex\",\"status\":\"ready\"}]}'\nexit 1\n")
                                      << true << "ready";
        QTest::newRow("not json") << QByteArray("echo 'nope'\n") << true << "";
    }
    void outcomes()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, failed);
        QFETCH(QString, shownStatus);
        setHostExecutable(host(script));
        Session s;
        s.setSheet("bind");
        QVERIFY(s.scanRunning());
        if (failed)
            QTRY_VERIFY(s.scanFailed());
        else
            QTRY_COMPARE(s.scan().list("agents").value(0)["status"], QStringLiteral("ready"));
        // The ready line can be seen before the host has ended, so this leaves time for a wrong
        // failure to show.
        QTest::qWait(50);
        QCOMPARE(s.scanFailed(), failed);
        QCOMPARE(s.scan().list("agents").value(0)["status"], shownStatus);
    }

    void stopClearsAndIgnoresLateLines()
    {
        setHostExecutable(host("echo '{\"agents\":[{\"id\":\"codex\",\"status\":\"checking\"}]}'\nsleep 0.4\n"
                               "echo '{\"agents\":[{\"id\":\"codex\",\"status\":\"ready\"}]}'\n"));
        Session s;
        s.setSheet("folder");
        QTRY_VERIFY(!s.scan().isEmpty());
        s.setSheet("request");
        QVERIFY(!s.scanRunning());
        QVERIFY(s.scan().isEmpty());
        // The second line is due 0.4 s after the first, and 700 ms covers it.
        QTest::qWait(700);
        QVERIFY(s.scan().isEmpty());
        QVERIFY(!s.scanFailed());
    }

    void restartReplacesTheRunningScan()
    {
        setHostExecutable(host("sleep 0.3\necho '{\"agents\":[{\"id\":\"codex\",\"status\":\"ready\"}]}'\n"));
        Session s;
        s.setSheet("bind");
        s.setSheet("bind:d1"); // a new scan; the first one's end must not count
        QTRY_VERIFY(!s.scan().isEmpty());
        QVERIFY(!s.scanFailed());
        QVERIFY(s.scanRunning()); // the finished task is kept until the next start or stop
    }
};

QTEST_GUILESS_MAIN(TestScan)
#include "tst_scan.moc"
