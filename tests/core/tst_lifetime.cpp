#include "core/controller.h"
#include "core/lifetime.h"
#include "taskwait.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QCoroTimer>

namespace {

// Waits until the timer fires or the stop token asks it to end early.
QCoro::Task<int> tick(std::stop_token stop, int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    const std::stop_callback early(stop, [&timer] { timer.start(0); });
    co_await timer;
    co_return stop.stop_requested() ? -1 : ms;
}

class Owner : public Controller
{
public:
    using Controller::Controller;
    using Controller::close;
    int resumed = 0;
    QCoro::Task<> run(int ms)
    {
        co_await lifetime()(tick(lifetime().token(), ms));
        ++resumed; // must never run once the owner closed or died
    }
};

} // namespace

class TestLifetime : public QObject
{
    Q_OBJECT

private slots:
    void passesValueWhileOpen()
    {
        Lifetime life;
        const auto out = waitTask(life(tick(life.token(), 1)), 5000);
        QVERIFY(out.done);
        QCOMPARE(out.value.value_or(0), 1);
    }

    void endsGuardedTasks_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }

    void endsGuardedTasks()
    {
        QFETCH(bool, destroy);
        auto *owner = new Owner(nullptr, nullptr);
        int *resumed = &owner->resumed;
        auto task = owner->run(60000);
        int before = *resumed;
        if (destroy) {
            delete owner;
            owner = nullptr;
        } else {
            owner->close();
        }
        const auto out = waitDone(std::move(task), 2000);
        QVERIFY(out.done);              // ended at once, not after the minute
        QCOMPARE(errorName(out.error), QStringLiteral("cancelled"));
        if (owner) {
            QCOMPARE(*resumed, before); // nothing after the await ran
            delete owner;
        }
    }

    void closedLifetimeRefusesNewWork()
    {
        Lifetime life;
        life.close();
        // Work that has already ended: nothing is left running once the guard refuses it.
        const auto done = []() -> QCoro::Task<int> { co_return 1; };
        const auto out = waitTask(life(done()), 2000);
        QVERIFY(out.done);
        QCOMPARE(errorName(out.error), QStringLiteral("cancelled"));
    }
};

QTEST_GUILESS_MAIN(TestLifetime)
#include "tst_lifetime.moc"
