// The background host: started once with its owner's pid, on null streams; asked to end at
// quit without the app waiting for it.
#include "core/hostdelegate.h"
#include "hosttesting.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The tests talk to their scripted hosts through files in one temporary directory, which lives as
// long as the test object. The args, fds and pid files have fixed names, so one recording host at
// a time can use them.
class TestHostDelegate : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    QByteArray read(const char *name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes its arguments, its three standard streams and its pid, then waits.
    QString recordingHost(const QByteArray &beforeWaiting = {})
    {
        const QByteArray d = dir.path().toUtf8();
        // The pid file is written last and moved into place, so once it exists it is complete and
        // so are args and fds. The caller's extra commands run first, which means a signal trap is
        // set before a test can learn the pid. The stream links are read through $$, the script's
        // own pid even inside $(...), where standard output would otherwise be the substitution's
        // pipe.
        return writeScript(path("bg-host"),
                           beforeWaiting + "\nprintf '%s\\n' \"$@\" > '" + d + "/args'\n"
                           "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                           "printf '%s\\n' \"$fds\" > '" + d + "/fds'\n"
                           "echo $$ > '" + d + "/pid.tmp' && mv '" + d + "/pid.tmp' '" + d + "/pid'\n"
                           "while :; do sleep 0.1; done");
    }

    // Finds a process by its exact arguments, which the kernel lists with a NUL after each one.
    // Processes that end during the scan simply fail to open and are skipped; 0 means no match.
    static qint64 processWithCommandLine(const QByteArray &cmdline)
    {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[1-9]*")}, QDir::Dirs);
        for (const QString &pid : pids) {
            QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (file.open(QIODevice::ReadOnly) && file.readAll() == cmdline)
                return pid.toLongLong();
        }
        return 0;
    }

    // Waits up to 5 seconds for the script to report itself and gives 0 if it does not, so callers
    // check for a positive pid before they signal or watch it.
    qint64 hostPid()
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(path("pid")); }, 5000))
            return 0;
        return read("pid").trimmed().toLongLong();
    }

private slots:
    // Runs after every test, failed ones included. The host path is shared by the whole process,
    // and a leftover pid file would make the next hostPid() return at once with an old pid.
    void cleanup()
    {
        setHostExecutable({});
        QFile::remove(path("pid"));
    }

    void startsServeWithTheOwnerOnNullStreamsAndStopEndsIt()
    {
        setHostExecutable(recordingHost());
        HostDelegate delegate;
        QSignalSpy failed(&delegate, &HostDelegate::launchFailed);

        delegate.start();
        delegate.start(); // launched at most once
        const qint64 pid = hostPid();
        QVERIFY(pid > 0);
        QCOMPARE(read("args"), "serve\n--owner\n" + QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        QCOMPARE(read("fds"), QByteArray("/dev/null\n/dev/null\n/dev/null\n"));
        // Gives a second host, had the repeated start launched one, time to overwrite the pid
        // file.
        QTest::qWait(200);
        QCOMPARE(read("pid").trimmed().toLongLong(), pid); // no second instance replaced it

        delegate.stop();
        // A process that has ended but has not been reaped still answers signal 0, so this passes
        // only once it is fully gone.
        QTRY_VERIFY(processGone(pid));
        QCOMPARE(failed.count(), 0);
    }

    void stopDoesNotWaitForTheHost()
    {
        // A host that ignores SIGTERM: if stopping or destroying the delegate waited for
        // it (or killed it, as ~QProcess does), it would be gone afterwards.
        setHostExecutable(recordingHost("trap '' TERM"));
        auto delegate = std::make_unique<HostDelegate>();
        delegate->start();
        const qint64 pid = hostPid();
        QVERIFY(pid > 0);

        delegate->stop();
        delegate.reset();
        QTest::qWait(300);
        QVERIFY(!processGone(pid));
        ::kill(pid_t(pid), SIGKILL);
        // SIGKILL cannot be trapped, so it ends the stubborn script, which would otherwise loop on
        // after the test.
        QTRY_VERIFY(processGone(pid));
    }

    void destroyingARunningDelegateAsksTheHostToEnd()
    {
        setHostExecutable(recordingHost());
        auto delegate = std::make_unique<HostDelegate>();
        delegate->start();
        const qint64 pid = hostPid();
        QVERIFY(pid > 0);
        // Without a call to stop(), destruction alone has to pass the request on.
        delegate.reset();
        QTRY_VERIFY(processGone(pid));
    }

    void launchFailureIsReportedOnce()
    {
        setHostExecutable(path("no-such-host"));
        HostDelegate delegate;
        QSignalSpy failed(&delegate, &HostDelegate::launchFailed);

        delegate.start();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        // Neither another start nor a stop after the failure may emit the signal again; the wait
        // lets a late one arrive.
        delegate.start();
        delegate.stop();
        QTest::qWait(100);
        QCOMPARE(failed.count(), 1);
    }

    void theStandInRunsUntilStopped()
    {
        const QString standIn = qEnvironmentVariable("LV_BIN_DIR") + QStringLiteral("/LumvarkHost");
        if (!QFile::exists(standIn))
            QSKIP("LumvarkHost is not built");
        setHostExecutable(standIn);
        HostDelegate delegate;
        QSignalSpy failed(&delegate, &HostDelegate::launchFailed);
        delegate.start();

        // The empty last element puts a NUL after the pid as well, as in /proc. This test's own
        // pid among the arguments keeps hosts of other runs from matching.
        const QByteArray cmdline = QByteArrayList{standIn.toUtf8(), "serve", "--owner",
                                                  QByteArray::number(QCoreApplication::applicationPid()), ""}
                                       .join('\0');
        qint64 pid = 0;
        // This host is found by its command line instead of a pid file. The assignment sits inside
        // the condition, so each retry scans again and the last result is kept.
        QTRY_VERIFY((pid = processWithCommandLine(cmdline)) > 0);
        QTest::qWait(300);
        QVERIFY(!processGone(pid)); // its owner, this test, is still alive

        delegate.stop();
        QTRY_VERIFY(processGone(pid));
        QCOMPARE(failed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHostDelegate)
#include "tst_hostdelegate.moc"
