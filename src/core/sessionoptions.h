#pragma once

#include "sleepfor.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <functional>

class QThreadPool;

// Every timing of the core, so tests can run them short.
struct Timings
{
    using ms = std::chrono::milliseconds;
    ms noticeLife{3000};    // a notice shows this long; a newer one restarts it
    ms requestLimit{60000}; // total limit of one request
    ms infoLimit{4000};     // total limit of "info", the start-up handshake
    ms idleLimit{16000};    // a transfer that stalls this long fails
    ms pollBusy{350};       // poll pause while a reply is in progress
    ms pollIdle{950};       // poll pause otherwise
    ms trimAfter{1000};     // freed memory goes back to the system this long after an apply
    ms scanLimit{60000};    // an agent scan still running after this is stopped and failed
    // How the poll waits out its pause (a stop request ends it early). Tests give one they
    // drive, so the loop's rhythm is checked without the wall clock.
    std::function<QCoro::Task<>(ms, std::stop_token)> pause = sleepFor;
};

// What a Session is built with: where the service is and how long things take. An empty
// origin talks to nothing: every request fails as "network" without leaving the process.
struct SessionOptions
{
    QUrl origin;
    Timings timings;
    // Where large answers are parsed, off the GUI thread; the one document thread unless set.
    QThreadPool *workers = nullptr;
    // `workers`, or the document thread: large answers are parsed and prepared there.
    QThreadPool *documentWorkers() const;

    // The service origin for an environment value (LUMVARK_ORIGIN): a plain-HTTP loopback
    // origin with a 2- to 5-digit port and nothing else is taken, anything else gives the
    // built-in origin.
    static QUrl originFrom(const QByteArray &environmentValue);
    // The app's options: the origin from LUMVARK_ORIGIN, the standard timings.
    static SessionOptions fromEnvironment();
};
