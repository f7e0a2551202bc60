#pragma once

#include <QObject>
#include <QQmlEngine>
#include <memory>
#include <stop_token>

class Session;

// Runs Session::poll() while the window is active: every change of `active` cancels the
// running loop and, when active, starts a fresh one.
class PollDriver : public QObject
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
    // For tests; QML uses the singleton session.
    void setSession(Session *session) { m_session = session; }

signals:
    void activeChanged();
    void runningChanged();

private:
    void restart();
    void cancel();
    void setRunning(bool running);

    Session *m_session = nullptr;
    bool m_active = false;
    bool m_running = false;
    std::shared_ptr<std::stop_source> m_stop;
    quint64 m_generation = 0;
};
