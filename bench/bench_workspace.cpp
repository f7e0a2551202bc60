// The signed-in window in process: the app's own window (Lumvark) against the fake relay,
// a password sign-in through Session, and the time from the sign-in answer to the first
// frame that shows the workspace, with the resident memory then. Each round signs out
// locally first, so the workspace is built afresh; the first round is the cold one.
#include "app/lumvark.h"
#include "core/sessionoptions.h"
#include "core/session.h"
#include "devrelayprocess.h"
#include "livewindow.h"
#include "taskwait.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<DevRelayProcess> relay;
Lumvark *app = nullptr;

QQuickWindow *window() { return quickWindow(); }

bool nextFrame(int timeoutMs = 10000) { return nextFrame(window(), timeoutMs); }

bool contains(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return true;
    for (QQuickItem *child : item->childItems())
        if (contains(child, name))
            return true;
    return false;
}

bool hasWorkspace()
{
    QQuickWindow *w = window();
    return w && contains(w->contentItem(), QStringLiteral("desktopWorkspace"));
}

void signInToWorkspace(benchmark::State &state)
{
    Session *s = app->session();
    nextFrame();
    const double signedOutRss = residentMB(); // the sign-in screen, before the first workspace
    double loginMs = 0, rss = 0, first = -1;
    int n = 0;
    for (auto _ : state) {
        if (s->signedIn()) {
            s->clear();
            nextFrame();
        }
        QElapsedTimer clock;
        clock.start();
        const auto login = waitTask(s->api("login", {{"email", relay->demoEmail()}, {"password", relay->demoPassword()}}));
        if (!login.done || login.error) {
            state.SkipWithError("sign-in failed");
            break;
        }
        const double signedIn = clock.nsecsElapsed() / 1e6;
        // The first document; the root view builds the workspace when it is applied.
        if (waitDone(s->refresh()).error || !s->signedIn()) {
            state.SkipWithError("the first state document failed");
            break;
        }
        while (!hasWorkspace() && clock.elapsed() < 10000)
            nextFrame(100);
        if (!nextFrame()) {
            state.SkipWithError("no frame");
            break;
        }
        const double workspaceMs = clock.nsecsElapsed() / 1e6 - signedIn;
        state.SetIterationTime(workspaceMs / 1000.0);
        if (first < 0)
            first = workspaceMs;
        loginMs += signedIn;
        rss = residentMB();
        ++n;
    }
    if (n > 0) {
        state.counters["cold_ms"] = first;
        state.counters["login_ms"] = loginMs / n;
        state.counters["rss_MB"] = rss;
        state.counters["signin_rss_MB"] = signedOutRss;
    }
}

} // namespace

BENCHMARK(signInToWorkspace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    prepareGuiProcess("bench_workspace");
    QGuiApplication gui(argc, argv);
    finishGuiSetup();

    relay = std::make_unique<DevRelayProcess>();
    if (!relay->start()) {
        std::fprintf(stderr, "devrelay: %s\n", qPrintable(relay->errorString()));
        return 1;
    }
    SessionOptions options;
    options.origin = QUrl(relay->origin());
    auto lumvarkApp = std::make_unique<Lumvark>(options);
    app = lumvarkApp.get();
    if (!app->show())
        return 1;
    QElapsedTimer wait;
    wait.start();
    while (!app->session()->ready() && wait.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lumvarkApp.reset();
    relay.reset();
    return 0;
}
