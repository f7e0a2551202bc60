#include "hostrunner.h"

#include "fault.h"
#include "hostlinereader.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

QString &hostOverride()
{
    static QString path;
    return path;
}

// Wakes the run loop: output arrived, the host started, failed or ended, or a stop came.
class Waker : public QObject
{
    Q_OBJECT
signals:
    void poke();
};

// Owns the hosts that were released while still running; goes with the application,
// killing and reaping what is left (quietly: ~QProcess warns about a running process).
class HostReaper : public QObject
{
public:
    // On the application's thread only.
    static HostReaper *instance()
    {
        static QPointer<HostReaper> reaper;
        if (!reaper)
            reaper = new HostReaper(QCoreApplication::instance());
        return reaper;
    }
    ~HostReaper() override
    {
        for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }

private:
    using QObject::QObject;
};

// Frees a host process without blocking: ~QProcess would kill the host and wait for it.
// A host still running is asked to end (SIGTERM) and its object goes once it has; one
// that ignores the request is killed a little later. Until then the application owns it,
// so a host still up when the application goes is killed and reaped with it.
struct ReleaseHost
{
    void operator()(QProcess *process) const
    {
        if (process->state() == QProcess::NotRunning) {
            delete process;
            return;
        }
        process->disconnect();
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->terminate();
        QTimer::singleShot(10000, process, &QProcess::kill);
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread() && process->thread() == app->thread())
            process->setParent(HostReaper::instance());
    }
};

} // namespace

QString hostExecutable()
{
    if (!hostOverride().isEmpty())
        return hostOverride();
    static const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/LumvarkHost");
    return path;
}

void setHostExecutable(const QString &path)
{
    hostOverride() = path;
}

QCoro::Task<Item> local(QJsonObject request, std::function<void(const Item &)> progress, std::stop_token stop)
{
    const QByteArray payload = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    if (stop.stop_requested())
        throw Cancelled();

    // Declared in this order so the stop callback goes first, then the waker (dropping any
    // queued poke), and last the process.
    std::unique_ptr<QProcess, ReleaseHost> process(new QProcess);
    Waker waker;
    bool writeFailed = false;

    process->setProgram(hostExecutable());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process.get(), &QProcess::started, &waker, &Waker::poke);
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, &waker, &Waker::poke);
    QObject::connect(process.get(), &QProcess::finished, &waker, &Waker::poke);
    QObject::connect(process.get(), &QProcess::errorOccurred, &waker, [&](QProcess::ProcessError error) {
        writeFailed = writeFailed || error == QProcess::WriteError;
        emit waker.poke();
    });
    // request_stop may come from any thread and from inside a progress callback: post a
    // wake-up, and the loop notices the stop and ends the run. On this thread the host is
    // also asked to end at once, so an owner going away with no event loop left to run
    // (quitting) leaves no host behind.
    std::stop_callback onStop(stop, [w = &waker, p = process.get()] {
        QMetaObject::invokeMethod(w, [w] { emit w->poke(); }, Qt::QueuedConnection);
        if (QThread::currentThread() == p->thread() && p->state() != QProcess::NotRunning)
            p->terminate();
    });

    process->start(QIODevice::ReadWrite);
    while (process->state() == QProcess::Starting) {
        co_await qCoro(&waker, &Waker::poke);
        if (stop.stop_requested())
            throw Cancelled();
    }
    if (process->error() == QProcess::FailedToStart)
        throw HostError(process->errorString());

    // A host that has already ended is judged by what it printed.
    if (process->state() == QProcess::Running) {
        process->write(payload);
        process->closeWriteChannel();
    }

    HostLineReader lines;
    std::optional<Item> last;
    for (;;) {
        if (stop.stop_requested())
            throw Cancelled();
        if (writeFailed)
            throw HostError(process->errorString());
        const QByteArray chunk = process->readAllStandardOutput();
        if (chunk.isEmpty()) {
            // QProcess reads what is left in the pipe before it reports the exit.
            if (process->state() == QProcess::NotRunning)
                break;
            co_await qCoro(&waker, &Waker::poke);
            continue;
        }
        lines.append(chunk);
        while (const std::optional<QJsonObject> line = lines.next()) {
            last = Item(*line);
            if (progress) {
                progress(*last);
                if (stop.stop_requested())
                    throw Cancelled();
            }
        }
    }

    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0 || lines.hasPartialLine() || !last)
        throw Fault(QStringLiteral("host"));
    co_return *last;
}

#include "hostrunner.moc"
