#pragma once

#include "residentmemory.h"

#include <QByteArray>
#include <QString>
#include <memory>

class Lumvark;
class QQuickWindow;
class ScriptedServer;
class Session;

// The app's own window in process, signed in against a scripted relay on 127.0.0.1 that
// answers every poll with "unchanged", so only the documents a benchmark applies change
// what the window shows.
class LiveWindow
{
public:
    LiveWindow();
    ~LiveWindow();

    // Starts the relay and shows the window; false (with a message on stderr) on failure.
    // `appPolls` false: the app's own poll waits a day between refreshes, so only the
    // benchmark's refreshes fetch documents and none is superseded by a poll in flight.
    bool start(bool appPolls = true);
    // Signs in and applies `document` as the first state document.
    bool signIn(const QByteArray &document);
    // Has the relay send `document` to a refresh and waits for it; false when it was not
    // applied (dropped, failed, or of the revision held).
    bool apply(const QByteArray &document);

    Session *session() const;
    QQuickWindow *window() const;

    // Waits for the window's next frame, unless one came with the last apply; false after
    // `timeoutMs`.
    bool nextFrame(int timeoutMs = 30000);
    // Runs the event loop for `ms` milliseconds.
    static void settle(int ms);

private:
    std::unique_ptr<ScriptedServer> m_relay;
    std::unique_ptr<Lumvark> m_app;
    bool m_shown = false; // a frame came after the last apply's document was in
};

// The application's Qt Quick window, if any.
QQuickWindow *quickWindow();
// Waits for the next frame of `window`; false after `timeoutMs`.
bool nextFrame(QQuickWindow *window, int timeoutMs = 30000);
// CPU time (user + system) of this process in seconds.
double cpuSeconds();
// The benchmarks' main after the QGuiApplication: shows the window without the app's own
// poll, signs in with `document`, opens `chat` of `project` when given, then runs the
// registered benchmarks with `live` set to the window. Returns main's exit code.
int runWindowBenchmarks(int argc, char **argv, LiveWindow *&live, const QByteArray &document,
                        const QString &project = QString(), const QString &chat = QString());
// Prepares a QGuiApplication process for the window: platform, web engine, style, modules.
// Call before constructing QGuiApplication, then `finishGuiSetup` after.
void prepareGuiProcess(const char *name);
void finishGuiSetup();
