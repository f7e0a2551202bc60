// The signed-in window with everything live (sidebar, top bar, chat rows): a realistic state
// document applied as a refresh would, measured through to the next frame. At 1x, 4x and 16x
// the chats; a one-chat change (a reply streaming in); resident memory after 50 applies of
// changing documents. "block_ms" is the longest stretch the GUI thread did not return to its
// event loop between the answer and the frame; "total_ms_median" the median of the whole apply
// (the time column is their mean). "rss_MB" is read right after the last round, while the
// document it replaced may still sit freed in the allocator; "rss_settled_MB" 1.5 s later,
// past the app's own return of freed pages. "bench_documents_MB" is the text of the documents
// the benchmark itself holds meanwhile, part of both.
#include "blockmeter.h"
#include "core/session.h"
#include "livewindow.h"
#include "shell/quicksearchmodel.h"
#include "shots.h"
#include "statedocument.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

LiveWindow *live = nullptr;

struct Figures
{
    double totalMs = 0;
    double blockMs = 0;
};

// One answer applied and shown: parse and apply (one block), then the event loop until the
// next frame is on screen.
Figures applyAndShow(const QByteArray &document)
{
    Figures f;
    QElapsedTimer clock;
    clock.start();
    const BlockMeter watch; // from here: the answer arrives
    if (!live->apply(document))
        return {-1, -1};
    live->nextFrame();
    f.totalMs = clock.nsecsElapsed() / 1e6;
    f.blockMs = watch.longestMs();
    return f;
}

StateShape shapeAt(int scale)
{
    StateShape shape;
    shape.chats *= scale;
    return shape;
}

// Each round applies the next of `documents`, in turn.
void applyRounds(benchmark::State &state, const QList<QByteArray> &documents)
{
    std::vector<double> blocks;
    std::vector<double> totals;
    qsizetype next = 0;
    for (auto _ : state) {
        const Figures f = applyAndShow(documents[next]);
        if (f.totalMs < 0) {
            state.SkipWithError("the document was not applied");
            break;
        }
        state.SetIterationTime(f.totalMs / 1000.0);
        blocks.push_back(f.blockMs);
        totals.push_back(f.totalMs);
        next = (next + 1) % documents.size();
    }
    std::sort(blocks.begin(), blocks.end());
    std::sort(totals.begin(), totals.end());
    if (!blocks.empty()) {
        state.counters["block_ms_median"] = blocks[blocks.size() / 2];
        state.counters["block_ms_max"] = blocks.back();
        state.counters["total_ms_median"] = totals[totals.size() / 2];
    }
    state.counters["document_MB"] = double(documents[0].size()) / (1024 * 1024);
    qsizetype held = 0;
    for (const QByteArray &document : documents)
        held += document.size();
    state.counters["bench_documents_MB"] = double(held) / (1024 * 1024);
    state.counters["rss_MB"] = residentMB();
    LiveWindow::settle(1500);
    state.counters["rss_settled_MB"] = residentMB();
}

// The whole document, changed (a new revision), at 1x, 4x, 16x and 50x the chats.
void applyDocument(benchmark::State &state)
{
    const StateShape shape = shapeAt(int(state.range(0)));
    const QList<QByteArray> documents{makeStateDocument(shape, QStringLiteral("r1"), QStringLiteral("c1")),
                                      makeStateDocument(shape, QStringLiteral("r2"), QStringLiteral("c1"))};
    // From the 1x document, as after an earlier poll (a revision of its own, so it applies).
    applyAndShow(makeStateDocument(shapeAt(1), QStringLiteral("w%1").arg(state.range(0)), QStringLiteral("c1")));
    applyRounds(state, documents);
    state.counters["chats"] = shape.chats;
}
BENCHMARK(applyDocument)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
// 100,000 chats: how long the window stops answering, and what it then holds.
BENCHMARK(applyDocument)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// A reply streaming into the open chat of the 1x document: each answer differs from the last
// in that chat's record and its last message only.
void streamOneChat(benchmark::State &state)
{
    const StateShape shape;
    QList<QByteArray> documents;
    for (int i = 0; i < 8; ++i)
        documents.append(makeStateDocument(shape, QStringLiteral("s%1").arg(i % 2), QStringLiteral("c1"), 200 + 40 * i));
    applyAndShow(documents.last());
    applyRounds(state, documents);
}
BENCHMARK(streamOneChat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

// Quick search open on a query that some titles hold, while each document changes every chat
// (its time moves): the hits follow the change set. At 1x and 50x the chats.
void applyWithSearch(benchmark::State &state)
{
    const StateShape shape = shapeAt(int(state.range(0)));
    const QList<QByteArray> documents{makeStateDocument(shape, QStringLiteral("r1"), QStringLiteral("c1")),
                                      makeStateDocument(shape, QStringLiteral("r2"), QStringLiteral("c1"))};
    applyAndShow(makeStateDocument(shape, QStringLiteral("q%1").arg(state.range(0)), QStringLiteral("c1")));
    Session *s = live->session();
    s->setFinding(true);
    live->nextFrame();
    QQuickItem *search = visibleNamed(live->window()->contentItem(), QStringLiteral("quickSearch"));
    auto *model = search ? search->property("model").value<QuickSearchModel *>() : nullptr;
    if (!model) {
        state.SkipWithError("quick search did not open");
        return;
    }
    // A query typed with the overlay open searches every chat (on the document worker for a
    // long list): until its hits are in.
    QElapsedTimer typed;
    typed.start();
    model->setQuery(QStringLiteral("sidebar"));
    while (model->searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double queryMs = typed.nsecsElapsed() / 1e6;
    live->nextFrame();
    applyRounds(state, documents);
    state.counters["hits"] = model->count();
    state.counters["query_ms"] = queryMs;
    s->setFinding(false);
    live->nextFrame();
}
BENCHMARK(applyWithSearch)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// A query typed into open quick search key by key, then erased key by key, at 1x and 50x the
// chats: for each key, the longest GUI-thread block from the key to its hits on screen
// ("block_ms"), and how long its hits took to be in the list ("hits_ms"). Opening the overlay
// (every chat a hit) is measured alike.
void typeQuery(benchmark::State &state)
{
    const StateShape shape = shapeAt(int(state.range(0)));
    applyAndShow(makeStateDocument(shape, QStringLiteral("k%1").arg(state.range(0)), QStringLiteral("c1")));
    Session *s = live->session();
    QuickSearchModel *model = nullptr;
    // Until the hits of what the field holds are in the list.
    const auto hitsIn = [&model] {
        while (model->searching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // The frame that shows them, if they change what shows.
    const auto shown = [] { nextFrame(live->window(), 250); };
    std::optional<BlockMeter> opening(std::in_place);
    s->setFinding(true);
    live->nextFrame();
    QQuickItem *root = live->window()->contentItem();
    QQuickItem *search = visibleNamed(root, QStringLiteral("quickSearch"));
    QQuickItem *field = visibleNamed(root, QStringLiteral("searchField"));
    model = search ? search->property("model").value<QuickSearchModel *>() : nullptr;
    if (!model || !field) {
        state.SkipWithError("quick search did not open");
        return;
    }
    hitsIn();
    shown();
    state.counters["open_block_ms"] = opening->longestMs();
    opening.reset();

    const QString query = QStringLiteral("sidebar");
    QStringList keys; // what the field holds after each key
    for (qsizetype n = 1; n <= query.size(); ++n)
        keys.append(query.left(n));
    for (qsizetype n = query.size() - 1; n >= 0; --n)
        keys.append(query.left(n));
    std::vector<double> blocks, hits;
    for (auto _ : state) {
        QElapsedTimer all;
        all.start();
        for (const QString &text : std::as_const(keys)) {
            QElapsedTimer clock;
            clock.start();
            const BlockMeter watch;
            field->setProperty("text", text);
            hitsIn();
            hits.push_back(clock.nsecsElapsed() / 1e6);
            shown();
            blocks.push_back(watch.longestMs());
        }
        state.SetIterationTime(all.nsecsElapsed() / 1e9);
    }
    std::sort(blocks.begin(), blocks.end());
    std::sort(hits.begin(), hits.end());
    state.counters["block_ms_median"] = blocks[blocks.size() / 2];
    state.counters["block_ms_max"] = blocks.back();
    state.counters["hits_ms_median"] = hits[hits.size() / 2];
    state.counters["hits_ms_max"] = hits.back();
    state.counters["keys"] = double(blocks.size());
    state.counters["chats"] = shape.chats;
    s->setFinding(false);
    live->nextFrame();
}
BENCHMARK(typeQuery)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Memory after 50 applies of the 1x document, each a new revision.
void residentAfterApplies(benchmark::State &state)
{
    const StateShape shape;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 50; ++i)
            applyAndShow(makeStateDocument(shape, QStringLiteral("m%1").arg(i), QStringLiteral("c1")));
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    LiveWindow::settle(1500); // past the second after an apply when freed memory goes back
    state.counters["rss_MB"] = residentMB();
}
BENCHMARK(residentAfterApplies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    prepareGuiProcess("bench_live");
    QGuiApplication gui(argc, argv);
    finishGuiSetup();

    // The open chat of the first project: the top bar's chat menu and the chat screen are live.
    return runWindowBenchmarks(argc, argv, live, makeStateDocument(StateShape{}, QStringLiteral("r0"), QStringLiteral("c1")),
                               QStringLiteral("pj1"), QStringLiteral("c1"));
}
