#pragma once

#include "item.h"
#include "lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <memory>
#include <stop_token>

// The scan of this machine's agents, run through the host while a binding sheet is open:
// every reported line with agents becomes `scan`; a run that fails or ends unresolved sets
// `failed`. A host that never finishes is stopped after `limit` and counts as failed, so the
// sheet offers another try instead of waiting for good. The sheet drives it; closing (or
// destroying) it stops the host.
class AgentScan : public QObject
{
    Q_OBJECT

public:
    explicit AgentScan(std::chrono::milliseconds limit = std::chrono::minutes(1), QObject *parent = nullptr);
    ~AgentScan() override;

    const Item &scan() const { return m_scan; }
    bool failed() const { return m_failed; }
    // A scan was started and not stopped since (it may have finished).
    bool running() const { return m_run != nullptr; }

    // The sheet observer: "folder", "bind" and "bind:…" start a fresh scan, any other sheet
    // stops a running one.
    void followSheet(const QString &sheet);
    void start();
    void stop();
    void close();

    // Test hooks, as the fields are published.
    void setScan(const Item &value);
    void setFailed(bool value);

signals:
    void scanChanged();
    void failedChanged();

private:
    QCoro::Task<> run(std::stop_token stop);

    Lifetime m_lifetime;
    std::chrono::milliseconds m_limit;
    Item m_scan;
    bool m_failed = false;
    std::unique_ptr<std::stop_source> m_run;
};
