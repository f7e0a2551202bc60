/*
 * Encodes the line first, then writes and flushes it under one mutex, so concurrent lines do not
 * mix.
 */
#include "console.h"

#include <cstdio>
#include <mutex>

namespace devrelay {

void say(const QString &line)
{
    static std::mutex mutex;
    const QByteArray bytes = line.toUtf8() + '\n';
    std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace devrelay
