#pragma once

#include "core/fault.h"
#include "core/hostrunner.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QThread>

#include <csignal>
#include <functional>
#include <stop_token>

// What one run of the host runner gave: the progress lines, then a result or a failure.
struct HostOutcome
{
    QList<QJsonObject> progress;
    bool allOnMainThread = true;
    QJsonObject result;
    QString failure; // "" on success, else "fault:<key>", "parse", "launch" or "cancelled"
};

// Awaits one run and sorts out how it ended. (QCoro::waitFor never returns when the task
// throws, so tests wait through this instead.)
inline QCoro::Task<> settle(QCoro::Task<Item> run, HostOutcome &o)
{
    try {
        o.result = (co_await run).fields();
    } catch (const Fault &f) {
        o.failure = QStringLiteral("fault:") + f.key;
    } catch (const HostParseError &) {
        o.failure = QStringLiteral("parse");
    } catch (const HostError &) {
        o.failure = QStringLiteral("launch");
    } catch (const Cancelled &) {
        o.failure = QStringLiteral("cancelled");
    }
}

// Runs local() to its end in a nested event loop. `onLine` runs after each line is recorded.
inline HostOutcome runHost(const QJsonObject &request, std::stop_source *stop = nullptr,
                           const std::function<void(const QJsonObject &)> &onLine = {})
{
    HostOutcome o;
    auto progress = [&](const Item &line) {
        o.progress.append(line.fields());
        o.allOnMainThread = o.allOnMainThread && QThread::currentThread() == qApp->thread();
        if (onLine)
            onLine(line.fields());
    };
    QCoro::waitFor(settle(local(request, progress, stop ? stop->get_token() : std::stop_token()), o));
    return o;
}

// A small executable shell script at `path`.
inline QString writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

inline bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0;
}
