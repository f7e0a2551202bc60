#include "hostdelegate.h"

#include "hostrunner.h"

#include <QCoreApplication>
#include <QProcess>

HostDelegate::HostDelegate(QObject *parent)
    : QObject(parent)
    , m_process(new QProcess)
{
}

HostDelegate::~HostDelegate()
{
    stop();
    delete m_process; // null once stop() has let a running host go
}

void HostDelegate::start()
{
    if (m_started || !m_process)
        return;
    m_started = true;
    m_process->setProgram(hostExecutable());
    m_process->setArguments({QStringLiteral("serve"), QStringLiteral("--owner"),
                             QString::number(QCoreApplication::applicationPid())});
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit launchFailed(m_process->errorString());
    });
    m_process->start();
}

void HostDelegate::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->disconnect(this);
    m_process->terminate();
    // Let it go on purpose: the app is quitting and must not wait for the host. The
    // object still reaps the host if it ends while the app runs.
    m_process = nullptr;
}
