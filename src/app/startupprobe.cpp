/*
 * Measures resident memory during start-up, using the window's frameSwapped signal as its clock.
 * The window must exist before the call, as nothing is hooked up without one.
 */
#include "startupprobe.h"

#include "core/session.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

qint64 residentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   51200 kB" gives 51200: the label and padding are cut off and the
    // first word is the number.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

void lumvark::probeStartup(Session *session)
{
    QQuickWindow *window = nullptr;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if ((window = qobject_cast<QQuickWindow *>(w)))
            break;
    if (!window || !session)
        return;
    // Held by pointer because a by-value capture is const inside the lambda and could not be
    // cleared.
    auto first = std::make_shared<bool>(true);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [session, first] {
        if (*first) {
            *first = false;
            std::printf("frame %lld\n", residentKB());
            std::fflush(stdout);
        }
        if (session->ready()) {
            std::printf("ready %lld\n", residentKB());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    });
}
