// Start-up of the whole app process against the fake relay: from starting bin/lumvark to
// its window's first frame, and to the first frame after the start-up handshake (the
// sign-in screen), with the resident memory then. The app reports both through its
// LUMVARK_PROBE hook and quits.
#include "devrelayprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Global so that startOnce can read the origin. main fills it before the benchmarks run and resets
// it while the application object still exists.
std::unique_ptr<DevRelayProcess> relay;

// Times are milliseconds on this process's clock, counted from just before the launch; -1 means
// the app has not reported that value.
struct Startup {
    double frameMs = -1;
    double readyMs = -1;
    double rssMB = -1;
};

Startup startOnce(const QString &home)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMVARK_ORIGIN", relay->origin());
    env.insert("LUMVARK_PROBE", "1");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(env);
    // Keeps stderr out of the stream that is parsed for report lines.
    app.setProcessChannelMode(QProcess::SeparateChannels);
    Startup out;
    QElapsedTimer clock;
    clock.start();
    app.start(QCoreApplication::applicationDirPath() + "/lumvark", {});
    QByteArray buffer;
    while (out.readyMs < 0 && clock.elapsed() < 30000) {
        // A wait that times out while the app still runs just leads to another round; only an
        // ended process leaves the loop early.
        if (!app.waitForReadyRead(100) && app.state() == QProcess::NotRunning)
            break;
        buffer += app.readAllStandardOutput();
        qsizetype newline;
        // A read may end in the middle of a line, so the remainder stays in the buffer for the
        // next one. The time is taken when a line is handled here. "ready 204800" sets readyMs and
        // gives 204800 / 1024 = 200 MB.
        while ((newline = buffer.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = buffer.left(newline).split(' ');
            buffer.remove(0, newline + 1);
            const double at = clock.nsecsElapsed() / 1e6;
            if (words.size() == 2 && words[0] == "frame")
                out.frameMs = at;
            if (words.size() == 2 && words[0] == "ready") {
                out.readyMs = at;
                out.rssMB = words[1].toDouble() / 1024.0;
            }
        }
    }
    // The app is expected to quit by itself. If it doesn't, it is killed and waited for, so that
    // no launch overlaps the next.
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished(2000);
    }
    return out;
}

void processStartup(benchmark::State &state)
{
    // One home serves all launches, so later ones find whatever files the first left there.
    QTemporaryDir home;
    double ready = 0, rss = 0, worstFrame = 0;
    int n = 0;
    for (auto _ : state) {
        const Startup s = startOnce(home.path());
        if (s.readyMs < 0) {
            state.SkipWithError("the app did not reach the sign-in screen");
            break;
        }
        // The library takes seconds here. The first frame is thus the benchmark's main time, and
        // the sign-in time appears only as a counter.
        state.SetIterationTime(s.frameMs / 1000.0);
        ready += s.readyMs;
        rss += s.rssMB;
        worstFrame = std::max(worstFrame, s.frameMs);
        ++n;
    }
    // Averages cover completed launches only; if the first one fails, n is 0 and there is nothing
    // to divide.
    if (n > 0) {
        state.counters["signin_ms"] = ready / n;
        state.counters["worst_frame_ms"] = worstFrame;
        state.counters["rss_MB"] = rss / n;
    }
}

} // namespace

BENCHMARK(processStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    relay = std::make_unique<DevRelayProcess>();
    if (!relay->start()) {
        std::fprintf(stderr, "devrelay: %s\n", qPrintable(relay->errorString()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    relay.reset();
    return 0;
}
