// An owner that goes away while its work is in flight: nothing resumes into it, and no host
// process outlives it.
#include "core/controller.h"
#include "core/hostrunner.h"
#include "sessiontesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Response = ScriptedServer::Response;

namespace {

// A controller that awaits one request through its lifetime and counts what came back.
class Requester : public Controller
{
public:
    Requester(Session *s, int *resumed, int *failed) : Controller(s, nullptr), m_resumed(resumed), m_failed(failed) {}
    QCoro::Task<> fetch()
    {
        const Lifetime::Ticket alive = lifetime().ticket();
        try {
            co_await lifetime()(session()->api(QStringLiteral("state")));
        } catch (...) {
            if (alive.live())
                ++*m_failed;
            co_return;
        }
        ++*m_resumed; // must not run: the owner is gone
    }

private:
    int *m_resumed;
    int *m_failed;
};

bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": a zombie has ended, only its parent has not reaped it yet.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

} // namespace

class TestOwnerGone : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup() { setHostExecutable(QString()); }

    // A controller destroyed while its request runs: the answer arrives and nothing resumes.
    void controllerGoneWhileRequestRuns()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Response slow = ScriptedServer::json(200, R"({"unchanged":true})");
        slow.delayMs = 150;
        server.answer("state", slow);
        auto s = sessionAt(server.origin());
        int resumed = 0, failed = 0;
        auto owner = std::make_unique<Requester>(s.get(), &resumed, &failed);
        QCoro::Task<> task = owner->fetch();
        QTRY_COMPARE(server.count("state"), 1);
        owner.reset();
        const auto out = waitDone(std::move(task), 5000);
        QVERIFY(out.done);
        QCOMPARE(resumed, 0);
        QCOMPARE(failed, 0);

        // The same request with its owner alive does resume: the check above can fail.
        server.answer("state", slow);
        Requester alive(s.get(), &resumed, &failed);
        QVERIFY(waitDone(alive.fetch(), 5000).done);
        QCOMPARE(resumed, 1);
    }

    // The session destroyed while its own refresh and a poll loop wait on the service: both
    // end with Cancelled at once instead of hanging or resuming into the dead units.
    void sessionGoneWhileRequestsRun()
    {
        ScriptedServer server;
        QVERIFY(server.listen());
        Response hang;
        hang.hang = true;
        server.fallback("state", [hang](const auto &) { return hang; });
        auto s = sessionAt(server.origin());
        QCOMPARE(scriptedSignIn(*s, server), QString());
        s->setState(Item(QJsonObject{{"s", "sp1"}, {"user", QJsonObject{{"id", "u1"}}}}));
        s->setReady(true);
        QCoro::Task<> refresh = s->refresh();
        std::stop_source stop;
        QCoro::Task<> loop = s->poll(stop.get_token());
        QTRY_VERIFY(server.count("state") >= 2);
        s.reset();
        const auto refreshed = waitDone(std::move(refresh), 2000);
        QVERIFY(refreshed.done);
        QCOMPARE(errorName(refreshed.error), QStringLiteral("cancelled"));
        const auto polled = waitDone(std::move(loop), 2000);
        QVERIFY(polled.done);
        QCOMPARE(errorName(polled.error), QStringLiteral("cancelled"));
    }

    // The session destroyed while the binding sheet's scan runs: its host is ended, not left
    // running for as long as it likes.
    void sessionGoneWhileScanRuns()
    {
        const QString pidFile = m_dir.filePath(QStringLiteral("host.pid"));
        const QString script = m_dir.filePath(QStringLiteral("host.sh"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nread request\necho $$ > '" + pidFile.toUtf8()
                   + "'\necho '{\"agents\":[{\"id\":\"codex\",\"status\":\"checking\"}]}'\nexec sleep 30\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setHostExecutable(script);

        auto s = sessionAt(QString());
        s->setSheet(QStringLiteral("bind"));
        QTRY_VERIFY(!s->scan().isEmpty());
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const qint64 host = pid.readAll().trimmed().toLongLong();
        QVERIFY(host > 0);
        QVERIFY(processAlive(host));
        s.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(host), 3000);
    }
};

QTEST_GUILESS_MAIN(TestOwnerGone)
#include "tst_ownergone.moc"
