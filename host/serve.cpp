#include "commands.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// A zombie still answers kill(pid, 0); on Linux its state letter tells it apart.
bool zombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')'); // the command name may hold anything
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}

bool alive(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    return !zombie(pid);
}

} // namespace

// Lives as long as the app that started it; SIGTERM (its default action) ends it earlier.
int serve(const QString &owner)
{
    bool ok = false;
    const qint64 pid = owner.toLongLong(&ok);
    if (!ok || pid <= 0 || pid != qint64(pid_t(pid))) {
        std::fputs("serve: --owner needs a process id\n", stderr);
        return 2;
    }
    while (alive(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}
