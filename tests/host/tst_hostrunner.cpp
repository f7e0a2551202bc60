// The one-shot host runner against small scripted hosts: framing, failures, cancellation.
#include "hosttesting.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Each test points the process-wide host path at a script and starts it through runHost() or
// local(). The scripts stay in one temporary directory until the test object goes.
class TestHostRunner : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Every scripted host reads its request first, as the real one does.
    QString host(const QByteArray &body)
    {
        // Reading the line also leaves it in $request for the body to use. A fresh number for each
        // script means that none overwrites a file which a host from an earlier test may still be
        // running.
        return writeScript(dir.filePath(QStringLiteral("host%1").arg(++count)), "read -r request\n" + body);
    }
    int count = 0;

private slots:
    // Restores the default path after every test; defaultLocationIsBesideTheApp starts by
    // expecting it.
    void cleanup() { setHostExecutable({}); }

    void defaultLocationIsBesideTheApp()
    {
        QCOMPARE(hostExecutable(), QCoreApplication::applicationDirPath() + QStringLiteral("/LumvarkHost"));
        setHostExecutable(QStringLiteral("/elsewhere/host"));
        QCOMPARE(hostExecutable(), QStringLiteral("/elsewhere/host"));
        setHostExecutable({});
        QCOMPARE(hostExecutable(), QCoreApplication::applicationDirPath() + QStringLiteral("/LumvarkHost"));
    }

    void framing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("progress"); // the "n" of each line reported
        QTest::addColumn<QString>("failure");     // "" when the result is the last line

        // The final line counts twice: it is reported as progress like the others and is also the
        // result.
        QTest::newRow("two lines") << QByteArray(R"sh(printf '{"n":1}\n{"n":2}\n')sh") << QList<int>{1, 2} << QString();
        QTest::newRow("one line split over reads")
            << QByteArray("printf '{\"n\":'; sleep 0.2; printf '1}\\n{\"n\"'; sleep 0.2; printf ':2}\\n'")
            << QList<int>{1, 2} << QString();
        QTest::newRow("several lines in one read")
            << QByteArray(R"sh(printf '{"n":1}\n{"n":2}\n{"n":3}\n')sh") << QList<int>{1, 2, 3} << QString();
        QTest::newRow("forward slashes escaped")
            << QByteArray(R"sh(printf '{"n":1,"p":"\/tmp"}\n')sh") << QList<int>{1} << QString();
        // The second object is complete JSON but lacks its line feed, so it is neither reported
        // nor taken as the result, and the run fails even though the host exits with 0.
        QTest::newRow("bytes after the last line feed")
            << QByteArray(R"sh(printf '{"n":1}\n{"n":2}')sh") << QList<int>{1} << QStringLiteral("fault:host");
        // Valid JSON that is not an object is a host fault, while text that does not parse is a
        // parse failure, as in the next row. Either way the run ends there: the third line is not
        // reported.
        QTest::newRow("array line") << QByteArray(R"sh(printf '{"n":1}\n[1,2]\n{"n":3}\n')sh") << QList<int>{1}
                                    << QStringLiteral("fault:host");
        QTest::newRow("not JSON") << QByteArray(R"sh(printf '{"n":1}\nhello\n')sh") << QList<int>{1}
                                  << QStringLiteral("parse");
        QTest::newRow("empty line") << QByteArray(R"sh(printf '{"n":1}\n\n')sh") << QList<int>{1}
                                    << QStringLiteral("parse");
        // A number on its own ends up as a parse failure, unlike the array above.
        QTest::newRow("bare number") << QByteArray(R"sh(printf '5\n')sh") << QList<int>{} << QStringLiteral("parse");
        // A clean exit is not enough: without a single line there is no result to give.
        QTest::newRow("no output") << QByteArray("exit 0") << QList<int>{} << QStringLiteral("fault:host");
        // The exit status outweighs the output. The line has already been reported by then, but it
        // does not become the result.
        QTest::newRow("exit status 1 after valid lines")
            << QByteArray(R"sh(printf '{"n":1}\n'; exit 1)sh") << QList<int>{1} << QStringLiteral("fault:host");
        QTest::newRow("killed by a signal")
            << QByteArray(R"sh(printf '{"n":1}\n'; kill -KILL $$)sh") << QList<int>{1} << QStringLiteral("fault:host");
        // A line may be up to 1 MiB long without its line feed; {"n":2,"p":""} is 14 bytes.
        const auto longLine = [](int padding) {
            // Builds three lines, the middle one padded with the given number of letters, made by
            // turning zero bytes into "a".
            return "printf '{\"n\":1}\\n{\"n\":2,\"p\":\"'; head -c " + QByteArray::number(padding)
                   + " /dev/zero | tr '\\0' a; printf '\"}\\n{\"n\":3}\\n'";
        };
        // 1048562 letters and the 14 other bytes make exactly 1048576, the longest line accepted.
        // The next row has one byte more and fails before its second line is reported.
        QTest::newRow("line of 1 MiB") << longLine(1024 * 1024 - 14) << QList<int>{1, 2, 3} << QString();
        QTest::newRow("line over 1 MiB") << longLine(1024 * 1024 - 13) << QList<int>{1} << QStringLiteral("fault:host");
        // A broken host that never ends its line fails once the line passes the limit,
        // without waiting for the host to end.
        QTest::newRow("unending line")
            << QByteArray(R"sh(printf '{"n":1}\n'; exec cat /dev/zero)sh") << QList<int>{1} << QStringLiteral("fault:host");
    }

    // Lines reported before a failure still count, so progress is compared in the failing rows
    // too. A line without "n" would show up as 0.
    void framing()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, progress);
        QFETCH(QString, failure);
        setHostExecutable(host(body));

        const HostOutcome o = runHost({{QStringLiteral("cmd"), QStringLiteral("scan")}});

        QList<int> seen;
        for (const QJsonObject &line : o.progress)
            seen.append(line.value(QLatin1String("n")).toInt());
        QCOMPARE(seen, progress);
        QVERIFY(o.allOnMainThread);
        QCOMPARE(o.failure, failure);
        if (failure.isEmpty())
            QCOMPARE(o.result, o.progress.last());
    }

    void requestIsOneCompactLineThenEndOfInput()
    {
        // The script is written without host(), whose read would take the request line before cat
        // could record it.
        const QString got = dir.filePath(QStringLiteral("request"));
        // `cat` only finishes when standard input is closed.
        setHostExecutable(writeScript(dir.filePath(QStringLiteral("echo-host")),
                                      "cat > '" + got.toUtf8() + "'\n"
                                      "printf '{\"argc\":%s,\"stderr\":\"%s\"}\\n' \"$#\" \"$(readlink /proc/$$/fd/2)\""));
        const QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("configure")},
                                  {QStringLiteral("enabled"), QJsonArray{QStringLiteral("codex")}},
                                  {QStringLiteral("path"), QStringLiteral("/a b/c")}};

        const HostOutcome o = runHost(request);

        QCOMPARE(o.failure, QString());
        QFile file(got);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares the exact bytes: compact JSON, one line feed and nothing after it. QJsonObject
        // keeps its keys sorted, so the order is the same on both sides.
        QCOMPARE(file.readAll(), QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        // The request travels on standard input alone, so the host gets no arguments, and its
        // error stream is discarded.
        QCOMPARE(o.result.value(QLatin1String("argc")).toInt(), 0);
        QCOMPARE(o.result.value(QLatin1String("stderr")).toString(), QStringLiteral("/dev/null"));
    }

    void noProgressCallbackStillGivesTheResult()
    {
        setHostExecutable(host(R"sh(printf '{"n":1}\n{"n":2}\n')sh"));
        // Waiting on the task directly is fine here because this run succeeds; the cases that fail
        // go through settle().
        const Item result = QCoro::waitFor(local({{QStringLiteral("cmd"), QStringLiteral("configure")}}));
        QCOMPARE(result.num(QStringLiteral("n")), 2);
    }

    void launchFailure_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << false;
        QTest::newRow("not executable") << true;
    }

    void launchFailure()
    {
        QFETCH(bool, exists);
        const QString path = dir.filePath(QStringLiteral("plain-file"));
        if (exists) {
            // The content would make a working host, so the missing execute permission is all that
            // can stop it. The block closes the file, and so flushes it, before the launch.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nprintf '{}\\n'\n");
        }
        setHostExecutable(exists ? path : dir.filePath(QStringLiteral("no-such-host")));
        QCOMPARE(runHost({}).failure, QStringLiteral("launch"));
    }

    void runsAtTheSameTimeKeepTheirOwnLines()
    {
        setHostExecutable(host(R"sh(sleep 0.2; printf '{"n":%s}\n' "$(printf %s "$request" | wc -c)")sh"));
        // Both runs are under way before the first wait, since a QCoro task starts as soon as it
        // is called, and the sleep in the script keeps them overlapping.
        QCoro::Task<Item> a = local({{QStringLiteral("cmd"), QStringLiteral("a")}});
        QCoro::Task<Item> b = local({{QStringLiteral("cmd"), QStringLiteral("bbbbbb")}});
        // Each host counts the bytes of its own request line.
        QCOMPARE(QCoro::waitFor(a).num(QStringLiteral("n")), 11);
        // {"cmd":"a"} is 11 bytes and the five extra letters make 16. The shell's read drops the
        // line feed, so it is not counted; swapped lines would swap the numbers.
        QCOMPARE(QCoro::waitFor(b).num(QStringLiteral("n")), 16);
    }

    void stopFromAProgressCallbackEndsTheRun()
    {
        // One printf writes the first two lines together, and the loop then goes on writing, so
        // this host does not end unless it is terminated.
        setHostExecutable(host(R"sh(printf '{"pid":%s}\n{"n":2}\n' $$; while :; do sleep 0.1; printf '{"n":3}\n'; done)sh"));
        std::stop_source stop;
        qint64 pid = 0;

        const HostOutcome o = runHost({}, &stop, [&](const QJsonObject &line) {
            // If the second line got through, it would reset the pid to 0, as it has no "pid" key.
            pid = line.value(QLatin1String("pid")).toInteger();
            stop.request_stop();
        });

        QCOMPARE(o.failure, QStringLiteral("cancelled"));
        QCOMPARE(o.progress.size(), 1); // the second line of the same read is dropped
        QVERIFY(pid > 0);
        QTRY_VERIFY(processGone(pid));
    }

    void hostIsTerminatedAfterAFailureOrAStop_data()
    {
        QTest::addColumn<QByteArray>("body"); // runs after the host has noted its pid
        QTest::addColumn<int>("stopAfter");   // ms, or -1 for no stop
        QTest::addColumn<QString>("failure");

        // exec turns the shell into sleep under the same pid, so the noted pid is that of the
        // process which has to go.
        QTest::newRow("stop while the host is silent") << QByteArray("exec sleep 30") << 300 << QStringLiteral("cancelled");
        QTest::newRow("array line") << QByteArray("printf '[]\\n'\nexec sleep 30") << -1 << QStringLiteral("fault:host");
        QTest::newRow("not JSON") << QByteArray("printf 'x\\n'\nexec sleep 30") << -1 << QStringLiteral("parse");
    }

    void hostIsTerminatedAfterAFailureOrAStop()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, stopAfter);
        QFETCH(QString, failure);
        const QString pidFile = dir.filePath(QStringLiteral("host.pid"));
        // The rows share this file name, and a pid left by the previous row would pass the final
        // check for the wrong process.
        QFile::remove(pidFile);
        setHostExecutable(host("echo $$ > '" + pidFile.toUtf8() + "'\n" + body));
        std::stop_source stop;
        // The timer fires inside the event loop that runHost() spins, by which time the script has
        // had 300 ms to note its pid.
        if (stopAfter >= 0)
            QTimer::singleShot(stopAfter, [&] { stop.request_stop(); });

        const HostOutcome o = runHost({}, &stop);

        QCOMPARE(o.failure, failure);
        QVERIFY(o.progress.isEmpty());
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        // The retries give up after 5 seconds, far sooner than the 30 second sleep would end by
        // itself, so passing means that the host was terminated.
        QTRY_VERIFY(processGone(pid));
    }

    void stoppedBeforeTheCallStartsNothing()
    {
        const QString marker = dir.filePath(QStringLiteral("started"));
        // The script leaves a file behind as its first act, so a host that was started at all can
        // be noticed even though its output is not looked at.
        setHostExecutable(host("touch '" + marker.toUtf8() + "'\nprintf '{}\\n'"));
        std::stop_source stop;
        stop.request_stop();
        QCOMPARE(runHost({}, &stop).failure, QStringLiteral("cancelled"));
        // A wrongly started host would run on its own time, so it gets a moment to create the
        // marker before the check.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));
    }
};

QTEST_GUILESS_MAIN(TestHostRunner)
#include "tst_hostrunner.moc"
