// The agent scan of this machine, run while the binding sheet is open.
#include "hostrunner.h"
#include "session.h"

#include <algorithm>

void Session::startScan()
{
    if (m_scanTask)
        m_scanTask->request_stop();
    m_scanTask.reset();
    setScan(Item());
    setScanFailed(false);
    m_scanTask = std::make_unique<std::stop_source>();
    runScan(m_scanTask->get_token());
}

void Session::stopScan()
{
    if (m_scanTask)
        m_scanTask->request_stop();
    m_scanTask.reset();
    setScan(Item());
    setScanFailed(false);
}

QCoro::Task<> Session::runScan(std::stop_token stop)
{
    const QPointer<Session> self(this);
    const QString agents = QStringLiteral("agents");
    // Every line with agents, the last one included, becomes the shown scan.
    const auto onLine = [self, stop, agents](const Item &line) {
        if (stop.stop_requested() || line.list(agents).isEmpty() || !self)
            return;
        self->setScan(line);
    };
    try {
        if (stop.stop_requested())
            throw Cancelled();
        const QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("scan")},
                                  {QStringLiteral("stream"), true}};
        const Item last = co_await local(request, onLine, stop);
        const Items found = last.list(agents);
        const bool unresolved = std::any_of(found.begin(), found.end(), [](const Item &agent) {
            return agent[QStringLiteral("status")] == QLatin1String("checking");
        });
        if (found.isEmpty() || unresolved)
            throw Fault(QStringLiteral("host"));
    } catch (...) {
        // A failed scan shows only through scanFailed; a stopped one shows nothing.
        if (!stop.stop_requested() && self)
            self->setScanFailed(true);
    }
}
