/*
 * Runs the app's window inside the benchmark process and feeds it documents through a
 * ScriptedServer. `start` sets the server's standing answers and then shows the app; `signIn` logs
 * in and passes the first document to `apply`, which offers it as a state answer and refreshes
 * until the session's revision moves. `apply` and the member `nextFrame` share `m_shown`, so a
 * frame drawn during the refresh is not waited for a second time. The free functions prepare the
 * process, measure CPU time and run the registered benchmarks on a window that is already signed
 * in.
 */
#include "livewindow.h"

#include "conversation/transcriptcoordinator.h"

#include "app/lumvark.h"
#include "core/modules.h"
#include "core/session.h"
#include "core/sessionoptions.h"
#include "scriptedserver.h"
#include "taskwait.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

LiveWindow::LiveWindow() = default;

LiveWindow::~LiveWindow()
{
    // The app goes first, while the server its session talks to still exists.
    m_app.reset();
    m_relay.reset();
}

bool LiveWindow::start(bool appPolls)
{
    m_relay = std::make_unique<ScriptedServer>();
    if (!m_relay->listen()) {
        std::fprintf(stderr, "the scripted relay could not listen\n");
        return false;
    }
    // The answers are set before the app is built, so its first requests already find them.
    for (const char *path : {"info", "logout"})
        m_relay->fallback(QString::fromLatin1(path), [](const ScriptedServer::Request &) { return ScriptedServer::json(200, "{}"); });
    m_relay->fallback(QStringLiteral("state"),
                      [](const ScriptedServer::Request &) { return ScriptedServer::json(200, R"({"unchanged":true})"); });
    m_relay->fallback(QStringLiteral("login"), [](const ScriptedServer::Request &) {
        return ScriptedServer::json(200, "{}", {{"Set-Cookie", "lv=bench; Path=/; HttpOnly"}});
    });
    SessionOptions options;
    options.origin = QUrl(m_relay->origin());
    if (!appPolls)
        options.timings.pollIdle = options.timings.pollBusy = std::chrono::hours(24);
    m_app = std::make_unique<Lumvark>(options);
    if (!m_app->show()) {
        std::fprintf(stderr, "the window did not load\n");
        return false;
    }
    QElapsedTimer wait;
    wait.start();
    while (!m_app->session()->ready() && wait.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The wait above also ends after 15 s, so ready() is asked again; a session that is not ready
    // gives false without waiting for a frame.
    return m_app->session()->ready() && nextFrame();
}

bool LiveWindow::signIn(const QByteArray &document)
{
    const auto login = waitTask(session()->api(QStringLiteral("login")));
    if (!login.done || login.error) {
        std::fprintf(stderr, "sign-in failed\n");
        return false;
    }
    return apply(document) && nextFrame();
}

bool LiveWindow::apply(const QByteArray &document)
{
    // The relay's next "state" answer, fetched and applied by a refresh as a poll does.
    // The app's own poll may take the answer (and apply it), or start a newer refresh that
    // drops it: then it is sent again.
    Session *s = session();
    const QString revision = s->state()[QStringLiteral("revision")];
    // The refresh runs the event loop: the frame with the new document may come before it
    // ends, and then the window has nothing left to draw for nextFrame().
    m_shown = false;
    // Both connections end with this object on every return, so their lambdas cannot run once
    // `applied` is gone. It lives in the calling thread, so the frameSwapped lambda runs there
    // even when rendering has a thread of its own.
    QObject context;
    bool applied = false;
    QObject::connect(s, &Session::stateChanged, &context, [&applied] { applied = true; });
    // A frame counts only after stateChanged has fired; one swapped earlier still shows the old
    // document.
    QObject::connect(window(), &QQuickWindow::frameSwapped, &context, [this, &applied] { m_shown = m_shown || applied; });
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_relay->answer(QStringLiteral("state"), ScriptedServer::json(200, document));
        const auto refresh = waitDone(s->refresh());
        if (!refresh.done || refresh.error) {
            std::fprintf(stderr, "refresh failed: %s\n", refresh.done ? qPrintable(errorName(refresh.error)) : "not done");
            return false;
        }
        // The revision decides, since a refresh can end without an error and change nothing. A
        // document with the revision already held uses up all three tries and returns false.
        if (s->state()[QStringLiteral("revision")] != revision)
            return true;
    }
    std::fprintf(stderr, "the revision stayed %s over three refreshes\n", qPrintable(revision));
    return false;
}

Session *LiveWindow::session() const { return m_app ? m_app->session() : nullptr; }

QQuickWindow *LiveWindow::window() const { return quickWindow(); }

bool LiveWindow::nextFrame(int timeoutMs)
{
    // Reading the flag clears it: a frame seen by `apply` answers one call, and the next call
    // waits for a new one.
    if (std::exchange(m_shown, false))
        return true;
    return ::nextFrame(window(), timeoutMs);
}

QQuickWindow *quickWindow()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *q = qobject_cast<QQuickWindow *>(w))
            return q;
    return nullptr;
}

bool nextFrame(QQuickWindow *w, int timeoutMs)
{
    if (!w)
        return false;
    QEventLoop loop;
    bool swapped = false;
    // Connected before the update is requested, so the frame cannot be missed. `swapped` tells a
    // frame from the timeout, as both end the loop.
    auto c = QObject::connect(w, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    // With the loop as its context, a timeout still pending after an early frame is dropped when
    // the loop is destroyed.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    w->requestUpdate();
    loop.exec();
    QObject::disconnect(c);
    return swapped;
}

void LiveWindow::settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole seconds plus microseconds: 1 s and 250,000 µs give 1.25.
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void prepareGuiProcess(const char *name)
{
    // A platform the caller chose is kept; offscreen is used only when there is no display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    TranscriptCoordinator::prepareWebEngine();
    // Qt derives its default settings and data locations from these two names, so a benchmark does
    // not share them with the installed app.
    QGuiApplication::setOrganizationName(QStringLiteral("LumvarkBench"));
    QGuiApplication::setApplicationName(QString::fromLatin1(name));
}

void finishGuiSetup()
{
    // Qt Quick Controls fixes its style when it is first loaded, so the style is set before any
    // QML is.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    lumvark::importModules();
}

int runWindowBenchmarks(int argc, char **argv, LiveWindow *&live, const QByteArray &document,
                        const QString &project, const QString &chat)
{
    LiveWindow window;
    if (!window.start(false))
        return 1;
    live = &window;
    if (!window.signIn(document))
        return 1;
    if (!chat.isEmpty()) {
        window.session()->open(project, chat);
        window.nextFrame();
        // The chat page's first load ends with one render of the whole transcript on the GUI
        // thread (~90 ms, once): it lands here rather than inside a measured round.
        LiveWindow::settle(3000);
    }
    std::fprintf(stderr, "signed in: %lld chats, rss %.0f MB\n", qlonglong(window.session()->chats().size()), residentMB());

    // Initialize takes the flags it knows out of argv; whatever is left is reported as an error
    // and ends the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    live = nullptr;
    return 0;
}
