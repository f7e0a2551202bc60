#pragma once

#include <QString>

namespace devrelay {

// Writes one line to stdout and flushes it at once: tests and people read devrelay's
// output while it runs. Safe from any thread.
void say(const QString &line);

} // namespace devrelay
