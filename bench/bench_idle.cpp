// The window at rest: frames rendered and CPU used while nothing changes, on the sign-in
// screen, the signed-in workspace, the chat screen and with prefs "quiet". Polls go on (the
// scripted relay answers "unchanged"). Run offscreen or under Xvfb:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_idle --seconds=60
//   xvfb-run -a build/bin/bench_idle --seconds=60
// --settle=S waits S seconds after each change before measuring (default 3).
#include "core/item.h"
#include "core/session.h"
#include "livewindow.h"
#include "statedocument.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QQuickWindow>
#include <cstdio>
#include <cstring>

namespace {

struct Options
{
    double seconds = 60;
    double settle = 3;
};

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            o.seconds = std::atof(argv[i] + 10);
        else if (std::strncmp(argv[i], "--settle=", 9) == 0)
            o.settle = std::atof(argv[i] + 9);
    }
    return o;
}

void measure(LiveWindow &live, const char *screen, const Options &o)
{
    LiveWindow::settle(int(o.settle * 1000));
    int frames = 0;
    auto c = QObject::connect(live.window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    const double cpu = cpuSeconds();
    LiveWindow::settle(int(o.seconds * 1000));
    const double used = cpuSeconds() - cpu;
    QObject::disconnect(c);
    std::printf("%-10s %8.1f s  frames %6d (%6.2f/s)  cpu %6.2f %% of a core  rss %6.0f MB\n", screen, o.seconds,
                frames, frames / o.seconds, 100 * used / o.seconds, residentMB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    prepareGuiProcess("bench_idle");
    QGuiApplication gui(argc, argv);
    finishGuiSetup();
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

    LiveWindow live;
    if (!live.start())
        return 1;
    measure(live, "signin", options);

    // No reply in progress: a running chat's spinner is motion that belongs to it.
    StateShape shape;
    shape.runningEvery = 0;
    if (!live.signIn(makeStateDocument(shape, QStringLiteral("r0"), QStringLiteral("c1"))))
        return 1;
    Session *s = live.session();
    s->show(QStringLiteral("library"));
    measure(live, "workspace", options);

    s->open(QStringLiteral("pj1"), QStringLiteral("c1"));
    measure(live, "chat", options);

    QJsonObject prefs = s->prefs().fields();
    prefs.insert(QStringLiteral("quiet"), true);
    s->setPrefs(Item(prefs));
    s->show(QStringLiteral("library"));
    measure(live, "quiet", options);
    return 0;
}
