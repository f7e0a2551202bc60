#include "agentscan.h"

#include "hostrunner.h"

#include <QTimer>
#include <algorithm>

AgentScan::AgentScan(std::chrono::milliseconds limit, QObject *parent) : QObject(parent), m_limit(limit) {}

AgentScan::~AgentScan() { close(); }

void AgentScan::close()
{
    m_lifetime.close();
    if (m_run)
        m_run->request_stop(); // the host is terminated as the runner sees the stop
    m_run.reset();
}

void AgentScan::setScan(const Item &value)
{
    m_scan = value;
    emit scanChanged();
}

void AgentScan::setFailed(bool value)
{
    if (m_failed == value)
        return;
    m_failed = value;
    emit failedChanged();
}

void AgentScan::followSheet(const QString &sheet)
{
    if (sheet == QLatin1String("folder") || sheet == QLatin1String("bind") || sheet.startsWith(QLatin1String("bind:")))
        start();
    else if (m_run)
        stop();
}

void AgentScan::start()
{
    stop();
    if (m_lifetime.closing())
        return;
    m_run = std::make_unique<std::stop_source>();
    run(m_run->get_token());
}

void AgentScan::stop()
{
    if (m_run)
        m_run->request_stop();
    m_run.reset();
    setScan(Item());
    setFailed(false);
}

QCoro::Task<> AgentScan::run(std::stop_token stop)
{
    const Lifetime::Ticket alive = m_lifetime.ticket();
    const QString agents = QStringLiteral("agents");
    // Every line with agents, the last one included, becomes the shown scan. The runner
    // calls back only while it runs, and a stopped run reports nothing.
    const auto onLine = [this, alive, stop, agents](const Item &line) {
        if (alive.live() && !stop.stop_requested() && !line.list(agents).isEmpty())
            setScan(line);
    };
    // The host run ends on a stop or when the time is up; only the stop is silent.
    std::stop_source host;
    const std::stop_callback forward(stop, [&host] { host.request_stop(); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&host] { host.request_stop(); });
    limit.start(m_limit);
    try {
        const QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("scan")}, {QStringLiteral("stream"), true}};
        const Item last = co_await m_lifetime(local(request, onLine, host.get_token()));
        const Items found = last.list(agents);
        const bool unresolved = std::any_of(found.begin(), found.end(), [](const Item &agent) {
            return agent[QStringLiteral("status")] == QLatin1String("checking");
        });
        if (found.isEmpty() || unresolved)
            throw Fault(QStringLiteral("host"));
    } catch (...) {
        // A failed scan shows only through `failed`; a stopped one shows nothing.
        if (alive.live() && !stop.stop_requested())
            setFailed(true);
    }
}
