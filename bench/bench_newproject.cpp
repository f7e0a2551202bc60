// The new-project form's rules at each keystroke in a space with thousands of projects: the
// names looked up in a set made once per document, against a scan of every project.
#include "core/session.h"
#include "sheets/newprojectform.h"
#include "statedocument.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

const StateShape kShape{2000, 5000, 20, 100, 200};

void prepare(Session &s)
{
    const QByteArray doc = makeStateDocument(kShape, QStringLiteral("r1"), QString());
    s.applyAnswer(Item(QJsonDocument::fromJson(doc).object()), s.epoch(), s.thread());
}

// One keystroke: a new name, then what the view reads (the issue line, the field's outline,
// the main button).
void keystrokeFromSet(benchmark::State &state)
{
    Session s;
    prepare(s);
    NewProjectForm form(&s, nullptr);
    form.setAction(QStringLiteral("project"));
    form.showDefaults();
    int n = 0;
    for (auto _ : state) {
        form.setName(QStringLiteral("Quarterly report 季度 %1").arg(n++ % 100));
        benchmark::DoNotOptimize(form.issue());
        benchmark::DoNotOptimize(form.valid());
    }
}
BENCHMARK(keystrokeFromSet)->Unit(benchmark::kMicrosecond);

// The same rules, scanning every project of the document for each read.
void keystrokeScanningProjects(benchmark::State &state)
{
    Session s;
    prepare(s);
    const QString device = s.creatableDevices().value(0).id();
    int n = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("Quarterly report 季度 %1").arg(n++ % 100);
        for (int read = 0; read < 2; ++read)
            benchmark::DoNotOptimize(NewProjectForm::nameIssue(name, device, s.projects(), false));
    }
}
BENCHMARK(keystrokeScanningProjects)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
