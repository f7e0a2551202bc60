#pragma once

#include "item.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <exception>
#include <functional>
#include <stop_token>

// The host executable: LumvarkHost beside the app binary, always started by this absolute
// path, never looked up on PATH. Computed once, on first use.
QString hostExecutable();
// For tests: run another executable instead; an empty path restores the default.
void setHostExecutable(const QString &path);

// A host output line that is not JSON (an empty line or a bare scalar included).
struct HostParseError : std::exception
{
    explicit HostParseError(QJsonParseError e) : error(e) {}
    const char *what() const noexcept override { return "host line is not JSON"; }
    QJsonParseError error;
};

// The host could not be started, or its request could not be written.
struct HostError : std::exception
{
    explicit HostError(QString m) : message(std::move(m)) {}
    const char *what() const noexcept override { return "host run failed"; }
    QString message;
};

// One short-lived host run for one request. The request goes to the host's standard input
// as one compact JSON line; every line the host prints is one JSON object, handed to
// `progress` on the main thread, in order, as it arrives. The result is the last line.
//
// Throws Fault("host") when the host exits with a non-zero status or by a signal, prints no
// line, leaves bytes after its last line feed, prints a line that is JSON but not an
// object, or a line longer than 1 MiB; HostParseError for a line that is not JSON; HostError when it cannot be started
// or written to; Cancelled once `stop` is requested. The host is terminated after any
// failure and on a stop, and no progress is reported after either.
QCoro::Task<Item> local(QJsonObject request, std::function<void(const Item &)> progress = {},
                        std::stop_token stop = {});
