// Memory across polls: documents that change at every apply, of a busy space's size, do not
// make the process grow without bound, and what a large apply freed goes back to the system.
#include "core/session.h"
#include "residentmemory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// About 4 MB of chats and messages whose texts change with `n`, parsed as the client does.
Item document(int n)
{
    const QString text = QStringLiteral("修复构建 fix the build 🚀 \"quoted\" \\n code { return %1; } ").arg(n);
    QJsonArray threads;
    for (int i = 0; i < 4000; ++i)
        threads.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)},
                                   {"title", text + QString::number(i)},
                                   {"status", "done"},
                                   {"p", QStringLiteral("p%1").arg(i % 100)},
                                   {"updated", 1767190000 + n * 10000 + i}});
    QJsonArray projects;
    for (int p = 0; p < 100; ++p)
        projects.append(QJsonObject{{"id", QStringLiteral("p%1").arg(p)}, {"name", text}});
    QJsonArray messages;
    for (int m = 0; m < 2000; ++m)
        messages.append(QJsonObject{{"id", QStringLiteral("m%1").arg(m)}, {"state", "done"}, {"reply", text.repeated(20)}});
    const QJsonObject object{{"s", "sp1"},
                             {"revision", QStringLiteral("r%1").arg(n)},
                             {"user", QJsonObject{{"id", "u1"}}},
                             {"projects", projects},
                             {"threads", threads},
                             {"messages", messages}};
    return Item(QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object());
}

} // namespace

class TestHeap : public QObject
{
    Q_OBJECT

private slots:
    void fiftyChangingDocuments()
    {
        if (residentMB() < 0)
            QSKIP("no /proc/self/status here");
        SessionOptions options;
        options.timings.trimAfter = std::chrono::milliseconds(0);
        Session s(options);
        double settled = 0;
        for (int n = 0; n < 50; ++n) {
            QVERIFY(s.applyAnswer(document(n), s.epoch(), s.thread()));
            // What the views read once per document.
            QCOMPARE(s.chats().size(), 4000);
            QCOMPARE(s.projects().size(), 100);
            QTest::qWait(20); // the trim's turn
            if (n == 4)
                settled = residentMB();
        }
        QTest::qWait(50);
        const double last = residentMB();
        qInfo("RSS after 5 applies %.0f MB, after 50 %.0f MB", settled, last);
        // One document is about 4 MB as text and a few times that parsed: growth past the
        // fifth apply stays within one more document's worth.
        QVERIFY2(last < settled + 24, qPrintable(QStringLiteral("%1 MB -> %2 MB").arg(settled).arg(last)));
    }
};

QTEST_MAIN(TestHeap)
#include "tst_heap.moc"
