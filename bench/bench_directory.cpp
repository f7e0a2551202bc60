// The projects-and-chats directory in the signed-in window of a space with thousands of chats:
// - a changed state document (every chat's time moves) applied at 1x, 4x and 16x the chats
//   while the page shows projects or recent chats, measured through to the next frame, with
//   the chat screen as the baseline; "block_ms" is the GUI thread's longest stretch away from
//   its event loop;
// - the GUI thread's share of the page's own list for such a document, timed apart from the
//   views;
// - scrolling the whole list as a fast flick does, frame by frame: the worst frame.
// Arguments: mode (0 the chat screen, 1 projects, 2 recent), then the scale.
#include "blockmeter.h"
#include "core/itemlistmodel.h"
#include "core/session.h"
#include "livewindow.h"
#include "shots.h"
#include "pages/directorymodel.h"
#include "statedocument.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

LiveWindow *live = nullptr;

enum Mode { ChatScreen, Projects, Recent };

// The documents' chats were updated up to a few weeks before this moment, so recent mode
// has every dated section.
const QDateTime documentNow = QDateTime::fromSecsSinceEpoch(1767190000 + 600);

// `document` with prefs "recent" as the mode wants it (the prefs come with every document).
QByteArray inMode(const QByteArray &document, Mode mode)
{
    QJsonObject doc = QJsonDocument::fromJson(document).object();
    QJsonObject user = doc.value("user").toObject();
    QJsonObject prefs = user.value("prefs").toObject();
    prefs.insert("recent", mode == Recent);
    user.insert("prefs", prefs);
    doc.insert("user", user);
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

QByteArray documentAt(int scale, const QString &revision, Mode mode)
{
    StateShape shape;
    shape.chats *= scale;
    return inMode(makeStateDocument(shape, revision, QStringLiteral("c1")), mode);
}

QQuickItem *shown(const QString &name) { return visibleNamed(live->window()->contentItem(), name); }

// The page's model, on the page's clock.
DirectoryModel *pageModel()
{
    QQuickItem *page = shown(QStringLiteral("directory"));
    auto *model = page ? page->property("model").value<DirectoryModel *>() : nullptr;
    if (model)
        model->setClock([] { return documentNow; }, QTimeZone::systemTimeZone());
    return model;
}

// Puts the window on the mode's screen with `document` applied; the directory's model, or
// null on the chat screen (and on failure, with `ok` false).
DirectoryModel *enter(Mode mode, const QByteArray &document, bool &ok)
{
    ok = live->apply(document);
    Session *s = live->session();
    if (mode == ChatScreen)
        s->open(QStringLiteral("pj1"), QStringLiteral("c1"));
    else
        s->show(QStringLiteral("projects"));
    live->nextFrame();
    LiveWindow::settle(200);
    if (mode == ChatScreen)
        return nullptr;
    DirectoryModel *model = pageModel();
    ok = ok && model && model->rows()->count() > 0;
    return model;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double worst(const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Changed documents applied and shown, in turn, with the mode's screen up.
void applyWithPage(benchmark::State &state)
{
    const auto mode = Mode(state.range(0));
    const int scale = int(state.range(1));
    const QList<QByteArray> documents{documentAt(scale, QStringLiteral("r1"), mode),
                                      documentAt(scale, QStringLiteral("r2"), mode)};
    bool ok = false;
    DirectoryModel *model = enter(mode, documentAt(scale, QStringLiteral("r0"), mode), ok);
    if (!ok) {
        state.SkipWithError("the page did not come up");
        return;
    }
    std::vector<double> totals, blocks;
    qsizetype next = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const BlockMeter watch;
        if (!live->apply(documents[next])) {
            state.SkipWithError("the document was not applied");
            return;
        }
        live->nextFrame();
        const double total = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(total / 1000.0);
        totals.push_back(total);
        blocks.push_back(watch.longestMs());
        next = (next + 1) % documents.size();
    }
    state.counters["total_ms_median"] = median(totals);
    state.counters["total_ms_max"] = worst(totals);
    state.counters["block_ms_median"] = median(blocks);
    state.counters["block_ms_max"] = worst(blocks);
    state.counters["chats"] = double(live->session()->chats().size());
    state.counters["rows"] = model ? double(model->rows()->count()) : 0;
}
BENCHMARK(applyWithPage)
    ->ArgsProduct({{ChatScreen, Projects, Recent}, {1, 4, 16}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// What the page's list costs the GUI thread per document by itself: a model of its own that
// holds the last document's rows syncs to the next one (every chat row changed; a large
// document's rows come made on the document worker), then to the same one again (nothing
// changed).
void directorySync(benchmark::State &state)
{
    const auto mode = Mode(state.range(0));
    const int scale = int(state.range(1));
    const QList<QByteArray> documents{documentAt(scale, QStringLiteral("r1"), mode),
                                      documentAt(scale, QStringLiteral("r2"), mode)};
    bool ok = live->apply(documentAt(scale, QStringLiteral("q0"), mode));
    Session *s = live->session();
    s->show(QStringLiteral("library")); // no other directory page while this one is timed
    live->nextFrame();
    DirectoryModel probe(s, nullptr);
    QObject::disconnect(s, nullptr, &probe, nullptr);
    probe.setClock([] { return documentNow; }, QTimeZone::systemTimeZone());
    if (!ok || probe.rows()->count() == 0) {
        state.SkipWithError("no rows");
        return;
    }
    std::vector<double> changed, same;
    qsizetype next = 0;
    for (auto _ : state) {
        if (!live->apply(documents[next])) {
            state.SkipWithError("the document was not applied");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        probe.sync();
        changed.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        probe.sync();
        same.push_back(clock.nsecsElapsed() / 1e6);
        state.SetIterationTime(changed.back() / 1000.0);
        next = (next + 1) % documents.size();
    }
    state.counters["changed_ms_median"] = median(changed);
    state.counters["changed_ms_max"] = worst(changed);
    state.counters["same_ms_median"] = median(same);
    state.counters["rows"] = double(probe.rows()->count());
}
BENCHMARK(directorySync)
    ->ArgsProduct({{Projects, Recent}, {1, 4, 16}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
// 100,000 chats.
BENCHMARK(directorySync)->ArgsProduct({{Projects, Recent}, {50}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// A fast flick down from the top of the list, 96 px a frame (about 5,800 px/s at 60 frames a
// second) for 400 frames or to the end, then jumps to the end and back to the top.
void scrollDirectory(benchmark::State &state)
{
    const auto mode = Mode(state.range(0));
    const int scale = int(state.range(1));
    bool ok = false;
    enter(mode, documentAt(scale, QStringLiteral("f%1").arg(mode), mode), ok);
    auto *list = shown(QStringLiteral("directoryList"));
    if (!ok || !list) {
        state.SkipWithError("the list did not come up");
        return;
    }
    constexpr int framesPerRound = 400;
    // One frame after moving the list by `dy`: its time and the longest block.
    const auto frameAfter = [list](double dy, std::vector<double> &frames, std::vector<double> &blocks) {
        QElapsedTimer clock;
        clock.start();
        const BlockMeter watch;
        list->setProperty("contentY", list->property("contentY").toDouble() + dy);
        live->nextFrame();
        frames.push_back(clock.nsecsElapsed() / 1e6);
        blocks.push_back(watch.longestMs());
    };
    // The window's own cost of a frame: the list moves by a pixel, so no row comes or goes.
    std::vector<double> still, stillBlocks;
    for (int i = 0; i < 60; ++i)
        frameAfter(i % 2 ? -1 : 1, still, stillBlocks);
    std::vector<double> frames, blocks;
    double jumpMs = 0;
    for (auto _ : state) {
        QElapsedTimer round;
        round.start();
        for (int i = 0; i < framesPerRound && !list->property("atYEnd").toBool(); ++i)
            frameAfter(96, frames, blocks);
        for (const char *jump : {"positionViewAtEnd", "positionViewAtBeginning"}) {
            QElapsedTimer clock;
            clock.start();
            QMetaObject::invokeMethod(list, jump);
            live->nextFrame();
            jumpMs = std::max(jumpMs, clock.nsecsElapsed() / 1e6);
        }
        state.SetIterationTime(round.nsecsElapsed() / 1e9);
    }
    state.counters["frame_ms_median"] = median(frames);
    state.counters["frame_ms_max"] = worst(frames);
    state.counters["block_ms_max"] = worst(blocks);
    state.counters["frames"] = double(frames.size());
    state.counters["still_frame_ms_median"] = median(still);
    state.counters["jump_ms_max"] = jumpMs;
}
BENCHMARK(scrollDirectory)
    ->ArgsProduct({{Projects, Recent}, {1, 16}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    prepareGuiProcess("bench_directory");
    QGuiApplication gui(argc, argv);
    finishGuiSetup();

    return runWindowBenchmarks(argc, argv, live, documentAt(1, QStringLiteral("s0"), Projects));
}
