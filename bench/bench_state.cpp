// Client-side CPU of keeping the state document: applying a full document of a busy space
// (parse, the ordered apply steps, one read of every derived value), parsing it alone (whole,
// in pieces, in pieces after the answer before it), and handling the short "unchanged" answer
// of an idle poll.
#include "core/documentparser.h"
#include "core/session.h"
#include "statedocument.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// As the client parses an answer of this size.
Item parse(const QByteArray &bytes)
{
    static DocumentParser parser;
    return Item(parser.parse(bytes).document.object());
}

// One evaluation of every derived value, as the views read them.
void readDerived(Session &s)
{
    benchmark::DoNotOptimize(s.user());
    benchmark::DoNotOptimize(s.signedIn());
    benchmark::DoNotOptimize(s.personal());
    benchmark::DoNotOptimize(s.owner());
    benchmark::DoNotOptimize(s.projects());
    benchmark::DoNotOptimize(s.devices());
    benchmark::DoNotOptimize(s.chats());
    benchmark::DoNotOptimize(s.current());
    benchmark::DoNotOptimize(s.folder());
    benchmark::DoNotOptimize(s.device());
    benchmark::DoNotOptimize(s.messages());
    benchmark::DoNotOptimize(s.inProgress());
    benchmark::DoNotOptimize(s.accent());
    benchmark::DoNotOptimize(s.theme());
    benchmark::DoNotOptimize(s.spaceName());
    benchmark::DoNotOptimize(s.creatableDevices());
    benchmark::DoNotOptimize(s.composer());
}

// A signed-in session with the open chat "c1" of project "pj1" and one document applied.
void prepare(Session &s, const QByteArray &first)
{
    s.applyAnswer(parse(first), s.epoch(), s.thread());
    s.setProject(QStringLiteral("pj1"));
    s.setThread(QStringLiteral("c1"));
    s.setScreen(QStringLiteral("chat"));
}

void applyFullDocument(benchmark::State &state)
{
    const StateShape shape;
    const QByteArray documents[2] = {makeStateDocument(shape, QStringLiteral("r1"), QStringLiteral("c1")),
                                     makeStateDocument(shape, QStringLiteral("r2"), QStringLiteral("c1"))};
    Session s;
    prepare(s, documents[1]);
    int next = 0;
    for (auto _ : state) {
        const bool applied = s.applyAnswer(parse(documents[next]), s.epoch(), s.thread());
        readDerived(s);
        if (!applied)
            state.SkipWithError("the document was not applied");
        next ^= 1;
    }
    state.counters["document_MB"] = double(documents[0].size()) / (1024 * 1024);
    state.counters["chats"] = double(s.chats().size());
    state.counters["messages"] = double(s.messages().size());
    state.SetBytesProcessed(int64_t(state.iterations()) * documents[0].size());
}
BENCHMARK(applyFullDocument)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// 0: QJsonDocument::fromJson of the whole; 1: in pieces, nothing known from before; 2: in
// pieces after the answer of the revision before (its messages and projects repeat, every
// chat changed).
void parseDocument(benchmark::State &state)
{
    const StateShape shape;
    const QByteArray before = makeStateDocument(shape, QStringLiteral("r1"), QStringLiteral("c1"));
    const QByteArray now = makeStateDocument(shape, QStringLiteral("r2"), QStringLiteral("c1"));
    DocumentParser parser;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(QJsonDocument::fromJson(now));
            break;
        case 1:
            parser.forget();
            benchmark::DoNotOptimize(parser.parse(now));
            break;
        default:
            state.PauseTiming();
            parser.parse(before);
            state.ResumeTiming();
            benchmark::DoNotOptimize(parser.parse(now));
        }
    }
    state.counters["reused"] = double(parser.lastCounts().reused);
    state.SetBytesProcessed(int64_t(state.iterations()) * now.size());
}
BENCHMARK(parseDocument)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);

void handleUnchanged(benchmark::State &state)
{
    Session s;
    prepare(s, makeStateDocument(StateShape{}, QStringLiteral("r1"), QStringLiteral("c1")));
    const QByteArray unchanged = R"({"unchanged":true})";
    for (auto _ : state) {
        const bool applied = s.applyAnswer(parse(unchanged), s.epoch(), s.thread());
        benchmark::DoNotOptimize(applied);
    }
}
BENCHMARK(handleUnchanged)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("LumvarkBench"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
