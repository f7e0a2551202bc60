// The transcript with long chats, in process with the real web engine:
// - a chat of 10,000 messages (about 5 MB): the time from the state document to the first
//   messages painted, and the PSS of this process and its web processes then;
// - a streamed update of that chat's last message: the GUI thread's share (building and
//   sending the change) and the page's (merging it and updating the DOM);
// - a chat of 100 messages: the time from the document to the first paint.
// "Painted" is a callback after requestAnimationFrame once the render script has run.
// Run with QT_QPA_PLATFORM=offscreen (or under Xvfb); one fresh process per measurement.
#include "conversation/transcriptcoordinator.h"
#include "conversationdata.h"
#include "core/session.h"
#include "shots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

const char *view = R"(
import QtQuick
import Lumvark.Conversation
Item {
    id: root
    property var result
    property bool done: false
    Rectangle { anchors.fill: parent; color: "#0E0E12" }
    MacTranscript { id: transcript; objectName: "transcript"; anchors.fill: parent; inset: 150 }
    function probe(script) {
        done = false
        transcript.web.item.runJavaScript(script, function (r) { root.result = r; root.done = true })
    }
}
)";

QVariant probe(ShotWindow &window, const QString &script)
{
    QQuickItem *root = window.root();
    QMetaObject::invokeMethod(root, "probe", Q_ARG(QVariant, script));
    if (!QTest::qWaitFor([&] { return root->property("done").toBool(); }, 60000))
        return {};
    QVariant value = root->property("result");
    if (value.userType() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value;
}

// PSS in MB of this process and every process below it (the web engine's).
double pssMB()
{
    const pid_t self = getpid();
    QList<pid_t> family{self};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number || family.contains(pid))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && family.contains(fields.at(1).toInt())) {
                family.append(pid);
                grew = true;
            }
        }
    }
    double kb = 0;
    for (const pid_t pid : family) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n'))
            if (line.startsWith("Pss:"))
                kb += line.mid(4).trimmed().split(' ').first().toDouble();
    }
    return kb / 1024.0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Applies `doc` and returns the milliseconds until the page, having rendered it, paints its
// next frame: a requestAnimationFrame callback queued right behind the render script, timed
// on the wall clock that the page and this process share.
double openAndPaint(Session &s, ShotWindow &window, TranscriptCoordinator *coordinator, const QJsonObject &doc)
{
    probe(window, QStringLiteral("window.paintedAt = 0; 0"));
    auto c = QObject::connect(coordinator, &TranscriptCoordinator::evaluate, coordinator, [&](int, const QString &script) {
        if (script.contains(QLatin1String("LumvarkTranscript")))
            QMetaObject::invokeMethod(window.root(), "probe", Q_ARG(QVariant, QStringLiteral(
                "requestAnimationFrame(() => { window.paintedAt = performance.timeOrigin + performance.now(); }); 0")));
    });
    const double start = double(std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch()).count()) / 1000.0;
    s.setState(Item(doc));
    double painted = 0;
    if (!QTest::qWaitFor([&] { return (painted = probe(window, QStringLiteral("window.paintedAt")).toDouble()) > 1e12; }, 60000))
        std::printf("no paint\n");
    QObject::disconnect(c);
    return painted - start;
}

std::unique_ptr<ShotWindow> transcriptWindow(Session &s, TranscriptCoordinator **coordinator)
{
    s.setProject(QStringLiteral("p1"));
    s.setThread(QStringLiteral("c1"));
    s.setState(Item(conversationdata::document({}, QStringLiteral("r0"))));
    auto window = std::make_unique<ShotWindow>(QString::fromUtf8(view), QSize(1100, 800));
    QQuickItem *transcript = window->find(QStringLiteral("transcript"));
    *coordinator = transcript->property("coordinator").value<TranscriptCoordinator *>();
    // The page has loaded and shown the empty chat.
    if (!QTest::qWaitFor([&] { return (*coordinator)->loaded(); }, 60000))
        std::printf("the page did not load\n");
    QTest::qWait(300);
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    TranscriptCoordinator::prepareWebEngine();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 10000;
    initQmlModules();

    // No service: the documents are applied directly.
    Session s;
    s.setLang(QStringLiteral("en"));
    Session::setInstance(&s);

    QJsonArray messages = conversationdata::turns(count);
    const QJsonObject doc = conversationdata::document(messages, QStringLiteral("r1"));
    std::printf("chat of %d messages, %.2f MB of JSON\n", count,
                QJsonDocument(doc).toJson(QJsonDocument::Compact).size() / 1048576.0);

    TranscriptCoordinator *coordinator = nullptr;
    auto window = transcriptWindow(s, &coordinator);
    std::printf("PSS with the empty transcript: %.0f MB\n", pssMB());
    const double open = openAndPaint(s, *window, coordinator, doc);
    QTest::qWait(500);
    std::printf("open: first messages painted after %.0f ms; PSS %.0f MB; %d turns in the DOM\n", open, pssMB(),
                probe(*window, QStringLiteral("document.querySelectorAll('.turn').length")).toInt());

    // Streaming: the last message grows; each document is applied and rendered.
    QList<double> gui;
    QList<double> page;
    QJsonObject last = messages.last().toObject();
    QString reply = QStringLiteral("Streaming 第一段：");
    for (int i = 0; i < 30; ++i) {
        reply += QStringLiteral("more text with `code` and 中文 %1. ").arg(i);
        if (i % 6 == 5)
            reply += QStringLiteral("\n\n");
        last.insert(QStringLiteral("state"), QStringLiteral("streaming"));
        last.insert(QStringLiteral("reply"), reply);
        messages.replace(messages.size() - 1, last);
        const QJsonObject next = conversationdata::document(messages, QStringLiteral("s%1").arg(i));
        bool finished = false;
        auto c = QObject::connect(coordinator, &TranscriptCoordinator::evaluate, coordinator, [&](int id, const QString &) {
            Q_UNUSED(id);
            finished = true;
        });
        QElapsedTimer clock;
        clock.start();
        s.setState(Item(next));
        coordinator->render();
        gui.append(double(clock.nsecsElapsed()) / 1e6);
        QObject::disconnect(c);
        QTest::qWait(40);
        // The page's share: the same update timed inside the page.
        page.append(probe(*window, QStringLiteral(
            "(() => { const info = Object.assign({}, window.lvLastInfo); const m = info.messages.slice();"
            " const l = Object.assign({}, m[m.length - 1]); l.reply += ' x'; m[m.length - 1] = l; info.messages = m;"
            " const t0 = performance.now(); window.surface.update(info); window.lvLastInfo = info;"
            " return performance.now() - t0; })()")).toDouble());
        if (!finished)
            std::printf("update %d rendered nothing\n", i);
    }
    std::printf("streaming: GUI thread median %.2f ms (max %.2f); page median %.2f ms (max %.2f); PSS %.0f MB\n",
                median(gui), *std::max_element(gui.begin(), gui.end()), median(page),
                *std::max_element(page.begin(), page.end()), pssMB());

    // A chat of 100 messages in a fresh view.
    window.reset();
    Session::setInstance(&s);
    auto small = transcriptWindow(s, &coordinator);
    const double hundred = openAndPaint(s, *small, coordinator,
                                        conversationdata::document(conversationdata::turns(100), QStringLiteral("h1")));
    std::printf("100 messages: painted after %.0f ms\n", hundred);
    small.reset();
    Session::setInstance(nullptr);
    return 0;
}
