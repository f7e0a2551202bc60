#include "core/agentscan.h"
#include "core/hostrunner.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// Agent entries as a host prints them.
const QByteArray kChecking = R"({"agents":[{"id":"codex","status":"checking","count":0},{"id":"opencode","status":"checking","count":0}],"ids":["d1"],"name":"Studio"})";
const QByteArray kReady = R"({"agents":[{"id":"codex","status":"ready","count":3},{"id":"opencode","status":"not_installed","count":0}],"ids":["d1"],"name":"Studio"})";
const QByteArray kNoAgents = R"({"agents":[],"ids":["d1"],"name":"Studio"})";
const QByteArray kStringAmongAgents = R"({"agents":[{"id":"codex","status":"ready","count":3},"opencode"],"ids":["d1"],"name":"Studio"})";

} // namespace

// The scan unit against scripted hosts: which sheets run it, how each line replaces the
// picture, which endings count as failed, that a stop is silent, and the time limit.
class TestAgentScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_scripts = 0;

    // A host script that reads its request, then runs `body`.
    QString host(const QByteArray &body)
    {
        const QString path = m_dir.filePath(QStringLiteral("host%1.sh").arg(++m_scripts));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\nread request\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setHostExecutable(path);
        return path;
    }
    static QByteArray echo(const QByteArray &line) { return "echo '" + line + "'\n"; }

    // The process id the host wrote to `file`, once it has.
    static qint64 hostPid(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }
    static bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

private slots:
    void cleanupTestCase() { setHostExecutable(QString()); }

    void followsTheSheet_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("runs");
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("bind") << "bind" << true;
        QTest::newRow("bind with a device") << "bind:d1" << true;
        QTest::newRow("binding, not bind") << "binding" << false;
        QTest::newRow("other sheet") << "rename" << false;
        QTest::newRow("no sheet") << "" << false;
    }
    void followsTheSheet()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, runs);
        host(echo(kChecking) + "exec sleep 5");
        AgentScan scan;
        scan.followSheet(sheet);
        QCOMPARE(scan.running(), runs);
        if (runs) {
            QTRY_VERIFY(!scan.scan().isEmpty());
            scan.followSheet("rename"); // any other sheet stops it and clears what it found
            QVERIFY(!scan.running());
            QVERIFY(scan.scan().isEmpty());
            QVERIFY(!scan.failed());
        }
    }

    void closedScanStartsNothing()
    {
        host(echo(kChecking) + "exec sleep 5");
        AgentScan scan;
        scan.close();
        scan.followSheet("bind");
        QVERIFY(!scan.running());
        QTest::qWait(100);
        QVERIFY(scan.scan().isEmpty());
    }

    // How a finished run ends: the shown picture (its first agent's status, "" for none)
    // and whether it failed.
    void endings_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("failed");
        QTest::newRow("resolved") << echo(kChecking) + echo(kReady) << "ready" << false;
        QTest::newRow("one final line") << echo(kReady) << "ready" << false;
        QTest::newRow("no line") << QByteArray("exit 0") << "" << true;
        QTest::newRow("last line still checking") << echo(kReady) + echo(kChecking) << "checking" << true;
        QTest::newRow("empty agents last keeps the earlier picture") << echo(kReady) + echo(kNoAgents) << "ready" << true;
        QTest::newRow("a string among the agents counts as none")
            << echo(kChecking) + echo(kStringAmongAgents) << "checking" << true;
        QTest::newRow("only non-object entries") << echo(kStringAmongAgents) << "" << true;
        QTest::newRow("good lines, then a failing exit") << echo(kReady) + "exit 3" << "ready" << true;
        QTest::newRow("a line that is not JSON") << echo(kReady) + "echo 'agents'" << "ready" << true;
        QTest::newRow("an unterminated last line") << echo(kReady) + "printf '{}'" << "ready" << true;
    }
    void endings()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, shown);
        QFETCH(bool, failed);
        // The marker is written however the script ends.
        host("trap 'echo done > " + m_dir.filePath("ended").toUtf8() + "' EXIT\n" + script);
        AgentScan scan;
        QSignalSpy failures(&scan, &AgentScan::failedChanged);
        scan.start();
        QTRY_VERIFY(QFile::exists(m_dir.filePath("ended")));
        QFile::remove(m_dir.filePath("ended"));
        if (failed)
            QTRY_VERIFY(scan.failed());
        else
            QTest::qWait(200); // room for a wrong failure to show
        QCOMPARE(scan.failed(), failed);
        const Items agents = scan.scan().list(QStringLiteral("agents"));
        QCOMPARE(agents.isEmpty() ? QString() : agents.first()[QStringLiteral("status")], shown);
        QVERIFY(scan.running()); // the finished run is held until the sheet changes
        QCOMPARE(failures.count(), failed ? 1 : 0);
    }

    // Each line replaces the picture as it comes, before the run ends.
    void eachLineReplacesThePicture()
    {
        const QString go = m_dir.filePath("go");
        host(echo(kChecking) + "while [ ! -e " + go.toUtf8() + " ]; do sleep 0.02; done\n" + echo(kReady));
        AgentScan scan;
        scan.start();
        QTRY_COMPARE(scan.scan().list(QStringLiteral("agents")).value(0)[QStringLiteral("status")], QStringLiteral("checking"));
        QCOMPARE(scan.scan()[QStringLiteral("name")], QStringLiteral("Studio"));
        QFile(go).open(QIODevice::WriteOnly);
        QTRY_COMPARE(scan.scan().list(QStringLiteral("agents")).value(0)[QStringLiteral("status")], QStringLiteral("ready"));
        QTest::qWait(100);
        QVERIFY(!scan.failed());
        QFile::remove(go);
    }

    // Stopping a run is silent: the host that then exits with an error marks nothing.
    void stopNeverMarksFailure_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("stopped") << false;
        QTest::newRow("replaced by a new scan") << true;
    }
    void stopNeverMarksFailure()
    {
        QFETCH(bool, restart);
        const QString pidFile = m_dir.filePath("pid");
        QFile::remove(pidFile);
        // Traps the stop and exits with an error, as a host in the middle of a probe might.
        host("echo $$ > " + pidFile.toUtf8() + "\ntrap 'exit 9' TERM\n" + echo(kChecking)
             + "while true; do sleep 0.05; echo '" + kChecking + "'; done");
        AgentScan scan;
        QSignalSpy failures(&scan, &AgentScan::failedChanged);
        scan.start();
        QTRY_VERIFY(!scan.scan().isEmpty());
        const qint64 pid = hostPid(pidFile);
        QVERIFY(alive(pid));
        if (restart) {
            host("exec sleep 5"); // the new run stays waiting
            scan.start();
        } else {
            scan.stop();
        }
        QTRY_VERIFY(!alive(pid));
        QTest::qWait(150);
        QVERIFY(!scan.failed());
        QCOMPARE(failures.count(), 0);
        QVERIFY(scan.scan().isEmpty());
    }

    // A host that never ends is stopped when the time is up, and the scan counts as failed;
    // the picture it had shown stays.
    void hungHostFailsAtTheLimit()
    {
        const QString pidFile = m_dir.filePath("pid");
        QFile::remove(pidFile);
        host("echo $$ > " + pidFile.toUtf8() + "\n" + echo(kChecking) + "exec sleep 30");
        AgentScan scan(300ms);
        scan.start();
        QTRY_VERIFY(!scan.scan().isEmpty());
        const qint64 pid = hostPid(pidFile);
        QVERIFY(alive(pid));
        QVERIFY(!scan.failed());
        QTRY_VERIFY_WITH_TIMEOUT(scan.failed(), 3000);
        QTRY_VERIFY(!alive(pid));
        QCOMPARE(scan.scan().list(QStringLiteral("agents")).size(), 2);
        // A new try starts afresh with its own time.
        host(echo(kReady));
        scan.start();
        QVERIFY(!scan.failed());
        QTRY_COMPARE(scan.scan().list(QStringLiteral("agents")).value(0)[QStringLiteral("status")], QStringLiteral("ready"));
        QTest::qWait(400); // past the limit of the new run, which has already ended
        QVERIFY(!scan.failed());
    }

    // A host that writes nothing at all is stopped at the limit too.
    void silentHostFailsAtTheLimit()
    {
        host("exec sleep 30");
        AgentScan scan(200ms);
        scan.start();
        QTRY_VERIFY_WITH_TIMEOUT(scan.failed(), 3000);
        QVERIFY(scan.scan().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAgentScan)
#include "tst_agentscan.moc"
