// What the inspector and usage pages add to each new state document of a large team space:
// the usage figures (cards, trend, totals, by-model rows) and the inspector's lists
// (device cards with their agents and projects, members, invites, requests, alerts).
#include "core/session.h"
#include "pages/inspector.h"
#include "pages/usagemodel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// The sizes divide one another so that the generated lists agree: each of the 40 devices gets 50
// projects and each project gets 3 stats rows. Because 40 divides 2000, a stats row names the
// device its project is on: row 2041 gets dv1 and pj41, and pj41 is on dv1 (41 % 40). Changing one
// size alone can break this.
constexpr int kDevices = 40;
constexpr int kProjects = 2000;
constexpr int kStats = 6000;
constexpr int kMembers = 1500;
constexpr int kListed = 300;
// Reset and alert times are offsets from this fixed moment, and the usage model's clock returns it
// too, so the figures don't depend on the day of the run.
constexpr qint64 kNow = 1'800'000'000;

const QStringList kNames{QStringLiteral("设计系统 design-system"), QStringLiteral("api-gateway 🚀"),
                         QStringLiteral("移动端 App"), QStringLiteral("docs site"), QStringLiteral("数据管道 ✨")};

// `i` spreads the figures over the agents, while `revision` reaches only the first window's
// percentage: with `i` 0 it is 1 for revision 1 and 2 for revision 2. Both reset times stay put.
QJsonObject agent(const QString &id, int i, int revision)
{
    QJsonArray models;
    for (int m = 0; m < 4; ++m)
        models.append(QJsonObject{{"id", QStringLiteral("model-%1").arg(m)}, {"name", QStringLiteral("Model %1 模型").arg(m)},
                                  {"modalities", QJsonArray{"text", m % 2 ? "image" : "text"}}});
    return {{"id", id}, {"enabled", true}, {"status", "ready"}, {"models", models},
            {"windows", QJsonArray{QJsonObject{{"usedPercent", (i * 7 + revision) % 100}, {"resetsAt", kNow + 3600 * (1 + i % 5)},
                                               {"windowDurationMins", 300}},
                                   QJsonObject{{"usedPercent", (i * 3) % 100}, {"resetsAt", kNow + 86400 * (1 + i % 7)},
                                               {"windowDurationMins", 10080}}}}};
}

// `revision` changes one stats row and one agent's quota, as a poll after a finished reply.
QJsonObject document(int revision)
{
    QJsonArray devices, projects, stats, daily, members, invites, requests, alerts;
    // Only the first agent of dv0 receives the revision; the other agents are equal in all
    // documents. Every third device, starting with dv0, is offline.
    for (int d = 0; d < kDevices; ++d)
        devices.append(QJsonObject{{"id", QStringLiteral("dv%1").arg(d)}, {"name", QStringLiteral("Mac %1 · 工作室").arg(d)},
                                   {"online", d % 3 != 0},
                                   {"agents", QJsonArray{agent("codex", d, d == 0 ? revision : 0), agent("opencode", d + 1, 0),
                                                         agent("codebuddy", d + 2, 0)}}});
    for (int p = 0; p < kProjects; ++p)
        projects.append(QJsonObject{{"id", QStringLiteral("pj%1").arg(p)}, {"name", kNames[p % kNames.size()] + QString::number(p)},
                                    {"d", QStringLiteral("dv%1").arg(p % kDevices)},
                                    {"meta", QJsonObject{{"files", QJsonArray{"README.md", "src/main.cpp"}}}}});
    // As 4 divides the device count, the 150 rows of a device share one agent and one model: dv0
    // has only opencode with model-0. The revision moves `n` of row 0 alone, from 4 for revision 1
    // to 5 for revision 2.
    for (int i = 0; i < kStats; ++i)
        stats.append(QJsonObject{{"agent", i % 2 ? "codex" : "opencode"}, {"model", QStringLiteral("model-%1").arg(i % 4)},
                                 {"d", QStringLiteral("dv%1").arg(i % kDevices)}, {"p", QStringLiteral("pj%1").arg(i % kProjects)},
                                 {"n", 3 + (i == 0 ? revision : 0)}, {"tokens", 12000 + i}, {"today", i % 2}});
    // Age 0 grows by the same step as stats row 0, so the trend and the rows move together.
    for (int age = 0; age < 7; ++age)
        daily.append(QJsonObject{{"age", age}, {"n", 40 + age + (age == 0 ? revision : 0)}});
    // Every third member has the scope `*`; the others name a project that exists, since the
    // member count stays below the project count.
    for (int m = 0; m < kMembers; ++m)
        members.append(QJsonObject{{"email", QStringLiteral("member%1@example.com").arg(m)},
                                   {"scope", m % 3 == 0 ? QStringLiteral("*") : QStringLiteral("pj%1").arg(m)}, {"u", QStringLiteral("u%1").arg(m)}});
    for (int i = 0; i < kListed; ++i) {
        invites.append(QJsonObject{{"id", QStringLiteral("iv%1").arg(i)}, {"email", QStringLiteral("new%1@example.com").arg(i)},
                                   {"scope", QStringLiteral("dv%1").arg(i % kDevices)}});
        requests.append(QJsonObject{{"id", QStringLiteral("rq%1").arg(i)}, {"email", QStringLiteral("ask%1@example.com").arg(i)},
                                    {"note", QStringLiteral("请给我 design-system 的访问权限 🙏 #%1").arg(i)}, {"u", QStringLiteral("r%1").arg(i)}});
        // The listed count is below the member count, so each alert carries the address of a
        // member in the same document.
        alerts.append(QJsonObject{{"id", QStringLiteral("al%1").arg(i)}, {"email", QStringLiteral("member%1@example.com").arg(i)},
                                  {"created", kNow - i * 60}});
    }
    return {{"s", "s1"}, {"t", ""}, {"owner", true}, {"revision", QStringLiteral("r%1").arg(revision)},
            {"user", QJsonObject{{"id", "u-owner"}, {"email", "owner@example.com"}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"name", "Studio 工作室"}}}},
            {"devices", devices}, {"projects", projects}, {"threads", QJsonArray()}, {"stats", stats}, {"daily", daily},
            {"members", members}, {"invites", invites}, {"requests", requests}, {"alerts", alerts}};
}

// The space id has to match the document's `s`. Both benchmarks call this inside the timed loop,
// so selecting the space is part of the measured step.
void load(Session &s, const QJsonObject &doc)
{
    s.setSpace(QStringLiteral("s1"));
    s.setState(Item(doc));
}

void usagePerDocument(benchmark::State &state)
{
    Session s;
    s.setLang(QStringLiteral("en"));
    // Arg 0: the usage moved (a finished reply); arg 1: only the revision did.
    QJsonObject docs[2] = {document(1), document(2)};
    // The copy shares its arrays with the first document and the insert replaces one top-level
    // key, so the content is equal and only the revision differs.
    if (state.range(0) == 1) {
        docs[1] = docs[0];
        docs[1].insert("revision", "r-other");
    }
    load(s, docs[0]);
    // Declared after the session it points to, so it is destroyed first.
    UsageModel model(&s, nullptr);
    model.setClock([] { return double(kNow); });
    // One read per device before timing keeps the cost of a first read out of the loop.
    for (int d = 0; d < kDevices; ++d)
        model.cardsOf(QStringLiteral("dv%1").arg(d));
    // docs[0] is already loaded, so the loop starts with the other one and alternates 1, 0, 1.
    // Each iteration therefore brings a document that differs from the one held.
    int next = 1;
    for (auto _ : state) {
        load(s, docs[next]); // the model follows the document once
        next ^= 1;
    }
    state.counters["stats"] = kStats;
    state.counters["cards"] = kDevices * 3;
}
BENCHMARK(usagePerDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void inspectorPerDocument(benchmark::State &state)
{
    Session s;
    s.setLang(QStringLiteral("en"));
    s.setScreen(QStringLiteral("devices"));
    // Arg 0: a device's quota moved; arg 1: only the revision did.
    QJsonObject docs[2] = {document(1), document(2)};
    if (state.range(0) == 1) {
        docs[1] = docs[0];
        docs[1].insert("revision", "r-other");
    }
    load(s, docs[0]);
    // Built once the first document is in the session, so neither construction nor that document
    // is timed.
    Inspector page(&s, nullptr);
    for (int d = 0; d < kDevices; ++d) {
        page.toggle(QStringLiteral("dv%1").arg(d)); // every card open
        page.agentsOf(QStringLiteral("dv%1").arg(d));
        page.projectsOf(QStringLiteral("dv%1").arg(d));
    }
    int next = 1;
    for (auto _ : state) {
        load(s, docs[next]);
        next ^= 1;
    }
    state.counters["members"] = kMembers;
    state.counters["projects"] = kProjects;
}
BENCHMARK(inspectorPerDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // A loopback origin: no keychain lookup at construction; nothing is ever sent.
    qputenv("LUMVARK_ORIGIN", "http://127.0.0.1:9");
    // Must exist before the benchmarks run, as their bodies create the sessions.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("LumvarkBench"));
    // Initialize removes the flags it knows from argv; whatever is left counts as unrecognized and
    // ends the run with code 1 before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
