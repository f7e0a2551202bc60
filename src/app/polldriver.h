#pragma once

#include "core/controller.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <memory>
#include <stop_token>

// Runs Session::poll() while the window is active: every change of `active` cancels the
// running loop and, when active, starts a fresh one.
class PollDriver : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit PollDriver(QObject *parent = nullptr);
    ~PollDriver() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    bool running() const { return m_running; }

signals:
    void activeChanged();
    void runningChanged();

private:
    void restart();
    void cancel();
    void setRunning(bool running);
    QCoro::Task<> run(std::shared_ptr<std::stop_source> stop, quint64 generation);

    bool m_active = false;
    bool m_running = false;
    std::shared_ptr<std::stop_source> m_stop;
    quint64 m_generation = 0;
};
