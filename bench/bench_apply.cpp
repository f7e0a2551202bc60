// The GUI thread's share of a state answer: a signed-in session with the sidebar and quick
// search models refreshes over real HTTP on 127.0.0.1 against a scripted relay, at 1×, 4×
// and 16× the chats of a busy space. A 1 ms timer on the GUI thread records the longest gap
// between its ticks, which is the longest single block; the parse alone is timed on the side.
// Then 50 applies of changing documents and the resident memory after them.
//
//   bench_apply [--scales=1,4,16] [--runs=7] [--applies=50] [--no-views]
#include "blockmeter.h"
#include "core/heap.h"
#include "core/serviceclient.h"
#include "core/session.h"
#include "residentmemory.h"
#include "sessiontesting.h"
#include "shell/quicksearchmodel.h"
#include "shell/sidebarmodel.h"
#include "statedocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>

namespace {

double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

struct Figures
{
    double documentMB = 0;
    double parseMs = 0;
    double refreshMs = 0;
    double longestBlockMs = 0;
    double sessionApplyMs = 0;
};

StateShape shapeAt(int scale)
{
    StateShape shape;
    shape.chats *= scale;
    shape.projects *= scale;
    return shape;
}

QByteArray documentAt(const StateShape &shape, int n)
{
    return makeStateDocument(shape, QStringLiteral("r%1").arg(n), QStringLiteral("c1"));
}

// One refresh of `document`, answered by `server`, as the poll runs it.
bool refreshWith(Session &s, ScriptedServer &server, const QByteArray &document)
{
    server.answer(QStringLiteral("state"), ScriptedServer::json(200, document));
    const auto out = waitDone(s.refresh());
    return out.done && !out.error;
}

Figures measureScale(int scale, int runs, bool views)
{
    const StateShape shape = shapeAt(scale);
    QList<QByteArray> documents;
    for (int i = 0; i < 2; ++i)
        documents.append(documentAt(shape, i));

    Figures f;
    f.documentMB = double(documents.first().size()) / (1024 * 1024);
    QList<double> parse;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        const QJsonDocument parsed = QJsonDocument::fromJson(documents.at(r % 2));
        parse.append(double(clock.nsecsElapsed()) / 1e6);
        if (!parsed.isObject())
            qFatal("the benchmark document does not parse");
    }
    f.parseMs = medianOf(parse);

    // The session's own share: the apply of a parsed document without views, the old
    // document released on the way as in the app.
    {
        Session alone;
        QList<double> apply;
        for (int r = 0; r <= runs; ++r) {
            Item parsed(QJsonDocument::fromJson(documents.at(r % 2)).object());
            QElapsedTimer clock;
            clock.start();
            alone.applyAnswer(std::exchange(parsed, Item()), alone.epoch(), alone.thread());
            alone.chats();
            alone.projects();
            if (r > 0)
                apply.append(double(clock.nsecsElapsed()) / 1e6);
        }
        f.sessionApplyMs = medianOf(apply);
    }
    if (!views)
        return f;

    ScriptedServer server;
    if (!server.listen())
        qFatal("no port for the scripted relay");
    auto s = sessionAt(server.origin());
    SidebarModel sidebar;
    sidebar.setSession(s.get());
    QuickSearchModel search;
    search.setSession(s.get());
    if (const QString failed = scriptedSignIn(*s, server); !failed.isEmpty())
        qFatal("sign-in failed: %s", qPrintable(failed));
    refreshWith(*s, server, documents.at(1));
    s->setProject(QStringLiteral("pj1"));
    s->setThread(QStringLiteral("c1"));
    QList<double> refresh, block;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        const BlockMeter meter;
        if (!refreshWith(*s, server, documents.at(r % 2)))
            qFatal("the refresh failed");
        block.append(meter.longestMs());
        refresh.append(double(clock.nsecsElapsed()) / 1e6);
    }
    f.refreshMs = medianOf(refresh);
    f.longestBlockMs = medianOf(block);
    return f;
}

// Resident memory after the first apply and after `applies` applies of changing documents.
QPair<double, double> measureMemory(int applies)
{
    const StateShape shape;
    ScriptedServer server;
    if (!server.listen())
        qFatal("no port for the scripted relay");
    auto s = sessionAt(server.origin());
    SidebarModel sidebar;
    sidebar.setSession(s.get());
    QuickSearchModel search;
    search.setSession(s.get());
    if (const QString failed = scriptedSignIn(*s, server); !failed.isEmpty())
        qFatal("sign-in failed: %s", qPrintable(failed));
    double first = 0;
    for (int i = 0; i < applies; ++i) {
        if (!refreshWith(*s, server, documentAt(shape, 100 + i)))
            qFatal("the refresh failed");
        // What the views read once per document.
        s->chats();
        s->projects();
        QCoreApplication::processEvents();
        if (i == 0)
            first = residentMB();
    }
    // Past the second after an apply when freed memory goes back.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return {first, residentMB()};
}

QList<int> intsOf(const QString &text)
{
    QList<int> out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(part.toInt());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("LumvarkBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_apply"));
    ServiceClient::restrictToLoopback();
    heap::keepLargeBlocksApart(); // as the app does at start
    QList<int> scales{1, 4, 16};
    int runs = 7;
    int applies = 50;
    bool views = true;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg.startsWith(QLatin1String("--scales=")))
            scales = intsOf(arg.mid(9));
        else if (arg.startsWith(QLatin1String("--runs=")))
            runs = arg.mid(7).toInt();
        else if (arg.startsWith(QLatin1String("--applies=")))
            applies = arg.mid(10).toInt();
        else if (arg == QLatin1String("--no-views"))
            views = false;
    }

    std::printf("%-6s %8s %10s %18s %12s %18s\n", "scale", "doc MB", "parse ms", "session apply ms", "refresh ms",
                "longest block ms");
    for (int scale : scales) {
        const Figures f = measureScale(scale, runs, views);
        std::printf("%-6d %8.1f %10.1f %18.1f %12.1f %18.1f\n", scale, f.documentMB, f.parseMs, f.sessionApplyMs,
                    f.refreshMs, f.longestBlockMs);
        std::fflush(stdout);
    }
    if (applies > 0) {
        const auto [first, last] = measureMemory(applies);
        std::printf("RSS after 1 apply: %.0f MB; after %d applies of changing documents: %.0f MB\n", first, applies,
                    last);
    }
    return 0;
}
