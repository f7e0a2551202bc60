// Typing in the composer while a reply streams into a large chat: the main window on the
// chat screen of a running reply, a state document of about 5 MB (2,000 chats, a 2,400-turn
// chat of mixed Chinese, English, emoji and code) applied every 0.35 s with the reply one
// piece longer each time, and a key typed every 60 ms. Reports the time from each key press
// to the frame that shows it, the time each document takes on the GUI thread (parse and
// apply), and the longest stretch the event loop could not run.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_typing [seconds]
#include "../tests/shell/workspaceview.h"
#include "core/modules.h"
#include "core/session.h"
#include "scriptedserver.h"
#include "sessiontesting.h"
#include "shots.h"
#include "statedocument.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString kOpenChat = QStringLiteral("c32");   // a running reply in an ordinary project
constexpr int kTurns = 2400;

QString turnText(int n)
{
    return QStringLiteral("## 第 %1 步：检查同步 Sync check 🔍\n\n"
                          "The poll applies the document, then the sidebar diffs its rows; 这里要注意顺序。\n\n"
                          "```cpp\nfor (const Item &chat : s.chats()) {\n    if (replying(chat))\n        ++busy; // 计数 %1\n}\n```\n\n"
                          "- 修复了竞态条件 (race), see https://example.com/issues/%1 ✅\n"
                          "- Added a test; 所有测试通过 🎉\n")
        .arg(n)
        .repeated(5);
}

// The busy space with the open chat's long transcript, serialised once; each poll splices
// the next revision and the reply grown by one piece into it, so the serving side costs
// little.
struct Documents
{
    QByteArray bytes;   // with markers for the revision and the growing reply
    QString growing;
    QAtomicInt ticks = 0;
    QMutex mutex;

    Documents()
    {
        StateShape shape;
        shape.messages = 0;
        QJsonObject doc = QJsonDocument::fromJson(makeStateDocument(shape, QStringLiteral("@REV@"), kOpenChat)).object();
        QJsonArray messages;
        for (int m = 0; m < kTurns; ++m)
            messages.append(QJsonObject{{"id", QStringLiteral("m%1").arg(m)},
                                        {"u", "u1"},
                                        {"state", m + 1 == kTurns ? "streaming" : "done"},
                                        {"created", 1767190000 + m},
                                        {"agent", "codex"},
                                        {"model", "codex-model-0"},
                                        {"q", QStringLiteral("第 %1 个问题: why does the poll stall? 🤔").arg(m)},
                                        {"reply", m + 1 == kTurns ? QStringLiteral("@GROW@") : turnText(m)},
                                        {"files", QJsonArray{}},
                                        {"artifacts", QJsonArray{}}});
        doc.insert("messages", messages);
        bytes = QJsonDocument(doc).toJson(QJsonDocument::Compact);
    }

    // The next document; called on the server's thread.
    QByteArray next()
    {
        QMutexLocker lock(&mutex);
        const int tick = ++ticks;
        growing += QStringLiteral("Streaming piece %1: 正在分析 the next file… 🙂 ").arg(tick);
        QByteArray reply = QJsonDocument(QJsonArray{growing}).toJson(QJsonDocument::Compact);
        reply = reply.mid(2, reply.size() - 4);   // the escaped string without [" "]
        return QByteArray(bytes).replace("@REV@", "r" + QByteArray::number(tick)).replace("@GROW@", reply);
    }
};

struct Figures
{
    QList<double> values;
    void add(double v) { values.append(v); }
    double at(double q)
    {
        if (values.isEmpty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[qsizetype(q * double(values.size() - 1))];
    }
};

QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    return visibleNamed(root, name);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    lumvark::importModules();

    // The service on its own thread, as a real one is in its own process.
    Documents docs;
    QThread serving;
    serving.start();
    auto *server = new ScriptedServer;
    server->fallback(QStringLiteral("state"), [&docs](const ScriptedServer::Request &) {
        return ScriptedServer::json(200, docs.next());
    });
    server->answer(QStringLiteral("login"),
                   ScriptedServer::json(200, "{}", {{"Set-Cookie", "lv=bench; Path=/; HttpOnly"}}));
    server->moveToThread(&serving);
    QMetaObject::invokeMethod(server, [server] { server->listen(); }, Qt::BlockingQueuedConnection);

    auto session = sessionAt(server->origin());
    Session &s = *session;
    Session::setInstance(&s);
    if (!waitTask(s.api(QStringLiteral("login"))).done || !waitDone(s.refresh()).done) {
        std::fprintf(stderr, "no session\n");
        return 1;
    }
    {
        QJsonParseError error{};
        const QByteArray sample = docs.next();
        QJsonDocument::fromJson(sample, &error);
        std::printf("document: %.1f MB, 2000 chats, %d turns (%s); signed in: %d, notice: %s\n", sample.size() / 1048576.0,
                    kTurns, qPrintable(error.errorString()), int(s.signedIn()), qPrintable(s.notice()));
    }
    s.open(QStringLiteral("pj32"), kOpenChat);
    QTest::qWait(500);

    ShotWindow window(QString::fromUtf8(rootView), QSize(1360, 872));
    if (!window.ok()) {
        std::fprintf(stderr, "window: %s\n", qPrintable(window.errors()));
        return 1;
    }
    QQuickWindow *w = window.window();
    QQuickItem *field = nullptr;
    for (int i = 0; i < 100 && !field; ++i) {
        QTest::qWait(20);
        field = findNamed(window.root(), QStringLiteral("message"));
    }
    if (!field) {
        std::fprintf(stderr, "no composer on screen\n");
        return 1;
    }
    field->forceActiveFocus();

    Figures keyToFrame;
    double longestStall = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 pressedAt = -1;
    QObject::connect(w, &QQuickWindow::frameSwapped, w, [&] {
        if (pressedAt >= 0) {
            keyToFrame.add((clock.nsecsElapsed() - pressedAt) / 1e6);
            pressedAt = -1;
        }
    });

    // The event loop's heartbeat: a gap well over its period is time the GUI thread was busy.
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    qint64 lastBeat = clock.nsecsElapsed();
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, (now - lastBeat) / 1e6 - 2.0);
        lastBeat = now;
    });
    heartbeat.start(2);

    int applied = 0;
    QObject::connect(&s, &Session::stateChanged, [&applied] { ++applied; });
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &s, &Session::refreshNow);
    poll.start(350);

    const QString typed = QStringLiteral("Please check the header layout on small screens and keep the shadow soft. ");
    // A key is due every 60 ms; one that comes late because the GUI thread was busy counts
    // from when it was due, as a user's key waits in the queue.
    int key = 0;
    const qint64 started = clock.nsecsElapsed();
    QTimer typing;
    typing.setTimerType(Qt::PreciseTimer);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const qint64 due = started + qint64(key + 1) * 60'000'000;
        if (clock.nsecsElapsed() < due)
            return;
        pressedAt = due;
        const QChar c = typed.at(key++ % typed.size());
        QTest::keyClick(w, c.toLatin1());
    });
    typing.start(1);

    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();

    const double over = double(std::count_if(keyToFrame.values.cbegin(), keyToFrame.values.cend(),
                                             [](double v) { return v > 16.0; }));
    std::printf("keys typed: %d, frames for keys: %lld, documents served: %d, applied: %d, open chat %s\n", key,
                qlonglong(keyToFrame.values.size()), int(docs.ticks), applied, qPrintable(s.thread()));
    std::printf("key press to frame (ms): median %.2f, p95 %.2f, max %.2f; over 16 ms: %.0f (%.1f%%)\n",
                keyToFrame.at(0.5), keyToFrame.at(0.95), keyToFrame.at(1.0), over,
                keyToFrame.values.isEmpty() ? 0.0 : 100.0 * over / double(keyToFrame.values.size()));
    std::printf("longest GUI-thread block (ms): %.2f\n", longestStall);
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serving.quit();
    serving.wait();
    return 0;
}
