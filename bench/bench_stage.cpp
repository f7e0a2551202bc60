// Staging a full batch of attachments: five files of about 6 MB in all (a large BMP that is
// re-encoded, a photo-like JPEG, a PNG screenshot, a WebP and a long mixed-language Markdown
// text). Measures the whole staging and, for the draft's own path, the longest time the
// event loop could not run while it went on.
#include "conversation/attachments.h"
#include "core/chatdraft.h"
#include "core/stager.h"
#include "filebytes.h"
#include "taskwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// A photo-like picture: gradients under fine noise, which JPEG and PNG cannot squeeze much.
QImage photo(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(random.bounded(48));
            line[x] = qRgb((x * 255 / w + n) % 256, (y * 255 / h + n) % 256, (x + y + n) % 256);
        }
    }
    return image;
}

QByteArray markdown()
{
    const QByteArray block =
        "## 发布说明 Release notes 🚀\n\n"
        "修复了同步时的竞态条件 (race in sync), see https://example.com/issues/42 — thanks! 🙏\n\n"
        "```cpp\nfor (const Item &chat : chats) { if (replying(chat)) ++busy; } // 计数\n```\n\n";
    return block.repeated(300);
}

struct Batch
{
    QTemporaryDir dir;
    QList<QUrl> urls;
    qint64 bytes = 0;

    Batch()
    {
        const QList<std::pair<QString, QByteArray>> files{
            {QStringLiteral("scan.bmp"), filebytes::encoded(photo(1280, 1000, 1), "bmp")},
            {QStringLiteral("holiday.jpg"), filebytes::encoded(photo(1600, 1200, 2), "jpeg", 92)},
            {QStringLiteral("screen.png"), filebytes::encoded(photo(520, 400, 3), "png")},
            {QStringLiteral("sticker.webp"), filebytes::encoded(photo(900, 700, 4), "webp", 90)},
            {QStringLiteral("NOTES.md"), markdown()},
        };
        for (const auto &[name, content] : files) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(content);
            bytes += content.size();
            urls.append(QUrl::fromLocalFile(f.fileName()));
        }
    }
};

Batch &batch()
{
    static Batch b;
    return b;
}

// The whole batch read, decoded and re-encoded on the calling (GUI) thread: every
// millisecond of it is a millisecond the window cannot paint.
void stageOnGuiThread(benchmark::State &state)
{
    for (auto _ : state) {
        const Items records = Stager::build(batch().urls, {}, true);
        if (records.size() != 5)
            state.SkipWithError("the batch was refused");
        benchmark::DoNotOptimize(records);
    }
    state.counters["input_MB"] = double(batch().bytes) / 1048576.0;
}

// The draft's staging: the files are handled aside and published once. A 1 ms timer
// measures the longest stretch the event loop was held.
void stageThroughDraft(benchmark::State &state)
{
    qint64 worst = 0;
    for (auto _ : state) {
        ChatDraft draft;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        ticker.start();
        const auto out = waitDone(draft.stage(batch().urls, true));
        longest = std::max(longest, clock.elapsed() - last);
        if (!out.done || out.error || draft.files().size() != 5)
            state.SkipWithError("the batch was refused");
        worst = std::max(worst, longest);
    }
    state.counters["max_block_ms"] = double(worst);
}

// Opening the preview of the longest text a draft holds (72,000 scalars of mixed text and
// code): decoding, marking links, and laying the rich text out at the sheet's width. This
// runs on the GUI thread when the sheet opens.
void previewLongestText(benchmark::State &state)
{
    const QList<uint> scalars = QString::fromUtf8(markdown().repeated(2)).toUcs4();
    const QByteArray text = QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()), 72000).toUtf8();
    const Item record = ChatDraft::material(text, QStringLiteral("NOTES.md"), {}, false);
    Attachments view(nullptr);
    for (auto _ : state) {
        const QString html = view.entry(QVariant::fromValue(record), Qt::blue).value(QStringLiteral("html")).toString();
        QTextDocument doc;
        doc.setDefaultFont(QFont(view.monospace(), 13));
        doc.setHtml(html);
        doc.setTextWidth(608);
        benchmark::DoNotOptimize(doc.size());
    }
    state.counters["scalars"] = double(record.num(QStringLiteral("chars")));
}

} // namespace

BENCHMARK(previewLongestText)->Unit(benchmark::kMillisecond);
BENCHMARK(stageOnGuiThread)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(stageThroughDraft)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
