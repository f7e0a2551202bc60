// The stand-in host executable: serve's lifetime, and "scan" and "configure" end to end
// through the app's runner.
#include "hosttesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <sys/stat.h>

// The test functions share one temporary folder. initTestCase points HOME and XDG_CONFIG_HOME into
// it, and init empties the config part again before each run, so settings written by one test
// can't satisfy another. Requests go through runHost where the app's view of the answer matters.
// Tests that need a signal, a raw input line or an exit code start the executable with QProcess
// instead.
class TestHostStandIn : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set once in initTestCase. runHost is given the same path through setHostExecutable, so both
    // ways of starting the host run one binary.
    QString standIn;

    // Must stay in step with the XDG_CONFIG_HOME value set in initTestCase, because the checks
    // read here what the child process wrote there.
    QString settingsFile() const { return dir.filePath(QStringLiteral("config/Lumvark/host/devices.json")); }

    // A file that can't be opened, or that holds no JSON object, gives an empty object, so a later
    // comparison fails on a missing key.
    QJsonObject settings() const
    {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // Masks off the file type and keeps the permission bits: 0100600 & 07777 is 0600. A failed
    // stat gives -1, which can't equal an expected mode.
    static int mode(const QString &path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // Builds the smallest configure request; callers add token, path, history or edit as they
    // need. It shares its name with the test slot below, but it takes arguments and sits outside
    // the slots section, so QTest doesn't run it.
    static QJsonObject configure(const QString &id, const QStringList &enabled)
    {
        return {{QStringLiteral("cmd"), QStringLiteral("configure")},
                {QStringLiteral("id"), id},
                {QStringLiteral("enabled"), QJsonArray::fromStringList(enabled)}};
    }

    // Flattens each agent to "id=status/count", for example "codex=ready/1". The array's order is
    // kept, so comparing the lists checks the order of agents too.
    static QStringList statuses(const QJsonObject &line)
    {
        QStringList out;
        for (const QJsonValue &agent : line.value(QLatin1String("agents")).toArray())
            out.append(agent[QLatin1String("id")].toString() + QLatin1Char('=')
                       + agent[QLatin1String("status")].toString() + QLatin1Char('/')
                       + QString::number(agent[QLatin1String("count")].toInt()));
        return out;
    }

private slots:
    // Child processes inherit this environment, so it has to be set before the first host starts;
    // otherwise they would use the real home and config folders.
    void initTestCase()
    {
        standIn = qEnvironmentVariable("LV_BIN_DIR") + QStringLiteral("/LumvarkHost");
        QVERIFY2(QFile::exists(standIn), qPrintable(standIn));
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        setHostExecutable(standIn);
    }

    // QTest calls this before every test function and every data row. Checks that no settings file
    // exists depend on it. Folders outside config, such as bin and login, stay.
    void init() { QDir(dir.filePath(QStringLiteral("config"))).removeRecursively(); }

    // A separate sleep process plays the owner, so that it can be killed while the test itself
    // goes on.
    void serveEndsWithItsOwner()
    {
        QProcess owner;
        owner.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(owner.waitForStarted());
        QProcess serve;
        serve.start(standIn, {QStringLiteral("serve"), QStringLiteral("--owner"), QString::number(owner.processId())});
        QVERIFY(serve.waitForStarted());

        QVERIFY(!serve.waitForFinished(500)); // stays up while the owner lives
        owner.kill();
        // A killed child keeps its process id until its parent collects it. Waiting here makes
        // sure the owner is really gone before serve is given its five seconds.
        QVERIFY(owner.waitForFinished());
        QVERIFY(serve.waitForFinished(5000));
        // Serve has to leave by itself with code 0; a crash would also have satisfied the wait
        // above.
        QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
        QCOMPARE(serve.exitCode(), 0);
    }

    // The owner is the test process, which outlives the run, so only the SIGTERM sent by
    // terminate() can account for the exit. How serve exits is left open: dying from the signal
    // passes as well.
    void serveEndsOnSigterm()
    {
        QProcess serve;
        serve.start(standIn, {QStringLiteral("serve"), QStringLiteral("--owner"),
                              QString::number(QCoreApplication::applicationPid())});
        QVERIFY(serve.waitForStarted());
        QVERIFY(!serve.waitForFinished(300));
        serve.terminate();
        QVERIFY(serve.waitForFinished(5000));
    }

    void serveRefusesABadOwner()
    {
        QProcess serve;
        // "12x" starts with valid digits, so a parser that stops at the first bad character would
        // take it for process 12. The whole argument has to be a number.
        serve.start(standIn, {QStringLiteral("serve"), QStringLiteral("--owner"), QStringLiteral("12x")});
        QVERIFY(serve.waitForFinished(5000));
        QVERIFY(serve.exitCode() != 0);
    }

    void scanStreamsCompletePictures()
    {
        // codex on PATH, opencode only on the login shell's PATH (after a chatty profile),
        // codebuddy only in a relative PATH entry, which must not count.
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString login = dir.filePath(QStringLiteral("login"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(login) && QDir().mkpath(dir.filePath(QStringLiteral("rel"))));
        QVERIFY(!writeScript(bin + QStringLiteral("/codex"), "").isEmpty());
        QVERIFY(!writeScript(login + QStringLiteral("/opencode"), "").isEmpty());
        QVERIFY(!writeScript(dir.filePath(QStringLiteral("rel/codebuddy")), "").isEmpty());
        // Plays a login shell whose profile prints a greeting first. The folder follows on a line
        // of its own without a line feed, so the scan has to pick it out from the other output.
        const QString shell = writeScript(dir.filePath(QStringLiteral("shell")),
                                          "echo 'Welcome back'\nprintf %s '" + login.toUtf8() + "'");
        const QByteArray oldPath = qgetenv("PATH"), oldShell = qgetenv("SHELL");
        const QString oldDir = QDir::currentPath();
        // "rel" is resolved against the current folder, which is moved to the temporary one below.
        // Without that move codebuddy would be unreachable anyway, and "not_installed" would prove
        // nothing about relative entries.
        qputenv("PATH", "rel:" + bin.toUtf8());
        qputenv("SHELL", shell.toUtf8());
        QDir::setCurrent(dir.path());

        const HostOutcome o = runHost({{QStringLiteral("cmd"), QStringLiteral("scan")}, {QStringLiteral("stream"), true}});

        // Restored before the first check, because a failing QCOMPARE returns at once and would
        // leave later tests with the changed PATH, SHELL and folder.
        qputenv("PATH", oldPath);
        qputenv("SHELL", oldShell);
        QDir::setCurrent(oldDir);
        QCOMPARE(o.failure, QString());
        // The opening picture, with all three agents still checking, and three more after it.
        QCOMPARE(o.progress.size(), 4);
        QCOMPARE(statuses(o.progress.first()),
                 (QStringList{"codex=checking/0", "codebuddy=checking/0", "opencode=checking/0"}));
        QCOMPARE(statuses(o.result),
                 (QStringList{"codex=ready/1", "codebuddy=not_installed/0", "opencode=ready/1"}));
        // Every line carries the ids and the machine name, not just what changed. The ids are
        // empty because init removed the settings.
        for (const QJsonObject &line : o.progress) {
            QCOMPARE(line.value(QLatin1String("ids")).toArray(), QJsonArray());
            QCOMPARE(line.value(QLatin1String("name")).toString(), QSysInfo::machineHostName());
        }
    }

    void configure_data()
    {
        const QString folder = dir.path();
        // The other rows are copies of this accepted request with one field changed, so an
        // expected error can only come from that field. Changing a copy leaves this object as it
        // is.
        QJsonObject good = configure(QStringLiteral("dv1"), {QStringLiteral("codex"), QStringLiteral("opencode")});
        good.insert(QStringLiteral("token"), QStringLiteral("tok-secret-1"));
        good.insert(QStringLiteral("path"), folder);
        good.insert(QStringLiteral("history"), true);
        good.insert(QStringLiteral("edit"), false);

        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("error"); // "" when the answer is {"ok": true}

        QTest::newRow("new device with a folder") << good << QString();
        QJsonObject noFolder = good;
        noFolder.remove(QStringLiteral("path"));
        QTest::newRow("no folder") << noFolder << QString();
        QJsonObject missing = good;
        missing.insert(QStringLiteral("path"), folder + QStringLiteral("/missing"));
        QTest::newRow("missing folder") << missing << QStringLiteral("folder not found");
        QJsonObject file = good;
        // The test's own executable surely exists but isn't a folder, so a plain existence check
        // would not be enough to refuse it.
        file.insert(QStringLiteral("path"), QCoreApplication::applicationFilePath());
        QTest::newRow("folder is a file") << file << QStringLiteral("folder not found");
        QJsonObject relative = good;
        // "." names a folder that exists, so the refusal has to come from the path being relative.
        relative.insert(QStringLiteral("path"), QStringLiteral("."));
        QTest::newRow("relative folder") << relative << QStringLiteral("folder not found");
        QJsonObject unknown = good;
        // Agent ids are case sensitive, and one unknown id refuses the whole request even beside a
        // known one.
        unknown.insert(QStringLiteral("enabled"), QJsonArray{QStringLiteral("codex"), QStringLiteral("Codex")});
        QTest::newRow("unknown agent") << unknown << QStringLiteral("unknown agent");
        QJsonObject noId = good;
        noId.insert(QStringLiteral("id"), QString());
        QTest::newRow("empty device id") << noId << QStringLiteral("missing device id");
        QJsonObject noToken = good;
        noToken.insert(QStringLiteral("token"), QString());
        QTest::newRow("new device without a token") << noToken << QStringLiteral("missing token");
        QJsonObject noList = good;
        noList.remove(QStringLiteral("enabled"));
        QTest::newRow("no agent list") << noList << QStringLiteral("missing agent list");
    }

    void configure()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, error);

        const HostOutcome o = runHost(request);

        // A refused request is still an answered one: the error arrives in the result with "ok"
        // false, while the runner's own failure stays empty.
        QCOMPARE(o.failure, QString());
        QCOMPARE(o.progress.size(), 1);
        QCOMPARE(o.result.value(QLatin1String("ok")).toBool(), error.isEmpty());
        QCOMPARE(o.result.value(QLatin1String("error")).toString(), error);
        QVERIFY(!QJsonDocument(o.result).toJson().contains("tok-secret"));
        // The config folder started out empty, so a refused request must not have written
        // anything, not even a file without the device.
        QCOMPARE(QFile::exists(settingsFile()), error.isEmpty());
        if (!error.isEmpty())
            return;
        QCOMPARE(mode(settingsFile()), 0600);
        const QJsonObject device = settings()[QLatin1String("devices")][QLatin1String("dv1")].toObject();
        QCOMPARE(device[QLatin1String("token")].toString(), QStringLiteral("tok-secret-1"));
        QCOMPARE(device[QLatin1String("enabled")].toArray(), (QJsonArray{QStringLiteral("codex"), QStringLiteral("opencode")}));
    }

    // The second request has no token, which is accepted because dv1 already has one; for a new
    // device the same omission is refused. The fields it does send replace the stored ones.
    void laterConfigureKeepsTheTokenAndScanListsTheDevice()
    {
        QJsonObject first = configure(QStringLiteral("dv1"), {QStringLiteral("codex")});
        first.insert(QStringLiteral("token"), QStringLiteral("tok-secret-2"));
        QCOMPARE(runHost(first).result.value(QLatin1String("ok")).toBool(), true);
        // An empty list is valid and switches all agents off, unlike a missing list, which is an
        // error.
        QJsonObject second = configure(QStringLiteral("dv1"), {});
        second.insert(QStringLiteral("path"), dir.path());
        second.insert(QStringLiteral("edit"), true);
        QCOMPARE(runHost(second).result.value(QLatin1String("ok")).toBool(), true);

        const QJsonObject device = settings()[QLatin1String("devices")][QLatin1String("dv1")].toObject();
        QCOMPARE(device[QLatin1String("token")].toString(), QStringLiteral("tok-secret-2"));
        QCOMPARE(device[QLatin1String("enabled")].toArray(), QJsonArray());
        // The second request leaves out history, and it is stored as false.
        QCOMPARE(device[QLatin1String("folders")].toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("path"), dir.path()},
                                         {QStringLiteral("history"), false},
                                         {QStringLiteral("edit"), true}}}));

        const HostOutcome scan = runHost({{QStringLiteral("cmd"), QStringLiteral("scan")}, {QStringLiteral("stream"), true}});
        QCOMPARE(scan.failure, QString());
        QCOMPARE(scan.result.value(QLatin1String("ids")).toArray(), QJsonArray{QStringLiteral("dv1")});
        for (const QJsonObject &line : scan.progress)
            QVERIFY(!QJsonDocument(line).toJson().contains("tok-secret"));
    }

    void settingsFileNarrowedToOwnerOnly()
    {
        // A file left readable by others is replaced by one that is not.
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
        QFile old(settingsFile());
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Valid JSON without devices, so the request has no reason to fail and the test is about
        // the mode alone, which must go from 0604 to 0600.
        old.write("{}");
        old.close();
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        QJsonObject request = configure(QStringLiteral("dv2"), {QStringLiteral("codex")});
        request.insert(QStringLiteral("token"), QStringLiteral("tok-secret-3"));

        QCOMPARE(runHost(request).result.value(QLatin1String("ok")).toBool(), true);
        QCOMPARE(mode(settingsFile()), 0600);
    }

    void emptyLockLeftByAKilledRunDoesNotBlock()
    {
        // A run killed between creating the lock file and writing to it leaves this behind.
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
        QFile lock(QFileInfo(settingsFile()).path() + QStringLiteral("/devices.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QJsonObject request = configure(QStringLiteral("dv3"), {QStringLiteral("codex")});
        request.insert(QStringLiteral("token"), QStringLiteral("tok-secret-4"));

        QElapsedTimer timer;
        timer.start();
        const HostOutcome o = runHost(request);
        // Compared before "ok" so that a failure prints the host's error text and not just a
        // false.
        QCOMPARE(o.result.value(QLatin1String("error")).toString(), QString());
        QCOMPARE(o.result.value(QLatin1String("ok")).toBool(), true);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    void interruptedRunsLeaveValidSettings_data()
    {
        QTest::addColumn<int>("signal");
        // SIGKILL can't be caught, so the host gets no chance to tidy up; SIGTERM can be handled.
        QTest::newRow("kill -9") << int(SIGKILL);
        QTest::newRow("terminate (a cancel)") << int(SIGTERM);
    }

    void interruptedRunsLeaveValidSettings()
    {
        // Runs stopped at every moment of their life: the settings file is always whole and
        // private, and the next run is never held up by what a stopped one left.
        QFETCH(int, signal);
        // init doesn't run between these rounds, so files left by one stopped run are met by the
        // next, and devices from runs that got through can pile up.
        for (int i = 0; i < 30; ++i) {
            QJsonObject request = configure(QStringLiteral("dv%1").arg(i), {QStringLiteral("codex")});
            request.insert(QStringLiteral("token"), QStringLiteral("tok-secret-%1").arg(i));
            QProcess host;
            host.start(standIn, {});
            QVERIFY(host.waitForStarted());
            host.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
            host.closeWriteChannel();
            // Microseconds: the delays run 0, 2, 4 up to 18 ms and then start again, so thirty
            // rounds give each delay three tries.
            QThread::usleep(uint(i % 10) * 2000);
            ::kill(pid_t(host.processId()), signal);
            QVERIFY(host.waitForFinished(5000));
            // A run stopped early may not have written anything yet, so a missing file is fine; a
            // half-written one is not, as it would fail to parse.
            if (QFile::exists(settingsFile())) {
                QFile file(settingsFile());
                QVERIFY(file.open(QIODevice::ReadOnly));
                QJsonParseError error;
                QVERIFY(QJsonDocument::fromJson(file.readAll(), &error).isObject());
                QCOMPARE(mode(settingsFile()), 0600);
            }
        }
        QJsonObject last = configure(QStringLiteral("dv-last"), {QStringLiteral("codex")});
        last.insert(QStringLiteral("token"), QStringLiteral("tok-secret-last"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runHost(last).result.value(QLatin1String("ok")).toBool(), true);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(mode(settingsFile()), 0600);
    }

    void unknownCommandFails()
    {
        const HostOutcome o = runHost({{QStringLiteral("cmd"), QStringLiteral("launch")}});
        // Unlike a refused configure, an unknown command surfaces as a failure of the runner,
        // though the host's error line is still recorded as progress.
        QCOMPARE(o.failure, QStringLiteral("fault:host"));
        QCOMPARE(o.progress.size(), 1);
        // The default of true makes a line without an "ok" key fail here instead of passing as
        // false.
        QCOMPARE(o.progress.first().value(QLatin1String("ok")).toBool(true), false);
        QVERIFY(!QFile::exists(settingsFile()));
    }

    void malformedInputGivesOneErrorLine()
    {
        QProcess host;
        host.start(standIn, {});
        QVERIFY(host.waitForStarted());
        host.write("not json\n");
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(5000));
        QCOMPARE(host.exitCode(), 1);
        // Splitting "line\n" gives the line and an empty rest, hence two parts; a second line of
        // output would make three.
        const QList<QByteArray> lines = host.readAllStandardOutput().split('\n');
        QCOMPARE(lines.size(), 2); // one line and its line feed
        QCOMPARE(QJsonDocument::fromJson(lines.first()).object().value(QLatin1String("ok")).toBool(true), false);
        QVERIFY(!QFile::exists(settingsFile()));
    }
};

QTEST_GUILESS_MAIN(TestHostStandIn)
#include "tst_hoststandin.moc"
