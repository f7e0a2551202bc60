// The GUI thread's share of one transcript update with a 10,000-message chat, without a web
// engine: the render signature, the 13-key info, and the render script with the change handed
// to the page (the whole info on opening, made here or with its messages written out on the
// document worker; the streamed last message afterwards).
#include "conversation/transcriptfeed.h"
#include "conversation/transcriptinfo.h"
#include "conversationdata.h"
#include "core/session.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

Session *session = nullptr;
QJsonArray messages;

QJsonObject streamed(int step)
{
    QJsonArray next = messages;
    QJsonObject last = next.last().toObject();
    last.insert(QStringLiteral("state"), QStringLiteral("streaming"));
    last.insert(QStringLiteral("reply"), QStringLiteral("Streaming 第一段 ").repeated(step + 1));
    next.replace(next.size() - 1, last);
    return conversationdata::document(next, QStringLiteral("s%1").arg(step));
}

void signature(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(transcriptinfo::signature(*session, false));
}
BENCHMARK(signature)->Unit(benchmark::kMicrosecond);

void info(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(transcriptinfo::build(*session, false));
}
BENCHMARK(info)->Unit(benchmark::kMicrosecond);

// The render script's call around the change, as long as the page's own.
const QString before = QString(1736, QLatin1Char('x')) + QLatin1Char('(');
const QString after = QStringLiteral(",1)");

void openWhole(benchmark::State &state)
{
    const QJsonObject whole = transcriptinfo::build(*session, false);
    for (auto _ : state) {
        TranscriptFeed feed;
        benchmark::DoNotOptimize(feed.next(whole, 0, before, after));
    }
}
BENCHMARK(openWhole)->Unit(benchmark::kMillisecond);

// The same with the messages written out on the document worker beforehand: what is left
// for the GUI thread.
void openWholePrepared(benchmark::State &state)
{
    const QJsonObject whole = transcriptinfo::build(*session, false);
    const QString chat = whole.value(QStringLiteral("t")).toString();
    const QJsonArray messages = whole.value(QStringLiteral("messages")).toArray();
    for (auto _ : state) {
        state.PauseTiming();
        TranscriptFeed feed;
        TranscriptFeed::Part part = TranscriptFeed::part(feed.held(), chat, messages);
        state.ResumeTiming();
        benchmark::DoNotOptimize(feed.take(whole, std::move(part), before, after));
    }
}
BENCHMARK(openWholePrepared)->Unit(benchmark::kMillisecond);

// One streamed document: applied, its info built and its change made, as a render does.
void streamedUpdate(benchmark::State &state)
{
    TranscriptFeed feed;
    feed.next(transcriptinfo::build(*session, false));
    QList<QJsonObject> documents;
    for (int i = 0; i < 16; ++i)
        documents.append(streamed(i));
    int step = 0;
    for (auto _ : state) {
        session->setState(Item(documents.at(step++ % documents.size())));
        benchmark::DoNotOptimize(transcriptinfo::signature(*session, false));
        benchmark::DoNotOptimize(feed.next(transcriptinfo::build(*session, false), 0, before, after));
    }
    state.counters["kept"] = double(feed.lastKept());
}
BENCHMARK(streamedUpdate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Session s;
    session = &s;
    messages = conversationdata::turns(10000);
    s.setProject(QStringLiteral("p1"));
    s.setThread(QStringLiteral("c1"));
    s.setState(Item(conversationdata::document(messages, QStringLiteral("r1"))));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
