#pragma once

#include <QObject>
#include <QString>

class QProcess;

// The background host that lives as long as the app: "LumvarkHost serve --owner <pid>",
// started once at launch and asked to end at quit. Nothing is exchanged with it and it is
// not watched; when it ends on its own, nothing happens.
class HostDelegate : public QObject
{
    Q_OBJECT

public:
    explicit HostDelegate(QObject *parent = nullptr);
    ~HostDelegate() override;

    // At launch, once. A launch failure is reported through launchFailed; the app carries
    // on without a background host and nothing retries. Connect before calling.
    void start();
    // At quit: SIGTERM to the host, without waiting for it.
    void stop();

signals:
    void launchFailed(const QString &message);

private:
    QProcess *m_process; // not a child: ~QProcess would kill the host and wait for it
    bool m_started = false;
};
