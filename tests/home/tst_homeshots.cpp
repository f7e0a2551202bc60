// Screenshots of the home page in the main window: a space with projects (work list and quota
// card, by project and by recent chat) and an empty space (the empty-state card), wide, medium
// and at the window's narrowest and lowest, in both themes and languages. Each shot also
// checks that nothing of the page's column runs past the page's edges.
#include "../shell/workspaceview.h"
#include "core/session.h"
#include "pages/homemodel.h"
#include "shots.h"

#include <QDateTime>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

namespace {

QJsonObject chat(const QString &id, const QString &project, const QString &title, const QString &agent,
                 const QString &model, qint64 ageSeconds)
{
    return {{"id", id}, {"p", project}, {"title", title}, {"agent", agent}, {"model", model}, {"status", "done"},
            {"updated", QDateTime::currentSecsSinceEpoch() - ageSeconds}, {"u", "u1"}};
}

QJsonObject agent(const QString &id, const QJsonArray &windows)
{
    return {{"id", id}, {"enabled", true}, {"status", "ready"},
            {"models", QJsonArray{QJsonObject{{"id", id + "-m"}, {"name", "Default"}, {"default", true}}}},
            {"windows", windows}};
}

// One personal space: an online and an offline Mac, four projects (one without chats, one on
// the offline Mac), chats with mixed titles, and three agents on the home Mac, one of them
// without a quota window.
QJsonObject document(bool withProjects)
{
    const qint64 inADay = QDateTime::currentSecsSinceEpoch() + 86400;
    const QJsonArray agents{
        agent("codex", {QJsonObject{{"usedPercent", 12.5}, {"resetsAt", inADay}, {"windowDurationMins", 300}}}),
        agent("opencode", {QJsonObject{{"usedPercent", 66.667}, {"resetsAt", inADay}, {"windowDurationMins", 10080}}}),
        agent("codebuddy", {})};
    QJsonObject doc{
        {"s", "s1"},
        {"owner", true},
        {"user", QJsonObject{{"id", "u1"}, {"email", "ada.lovelace@lumvark.dev"}}},
        {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}}},
        {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Studio Mac"}, {"online", true}, {"agents", agents}},
                               QJsonObject{{"id", "d2"}, {"name", "旧 MacBook"}, {"online", false}}}},
        {"projects", QJsonArray{}},
        {"threads", QJsonArray{}},
        {"messages", QJsonArray{}}};
    if (withProjects) {
        doc.insert("projects", QJsonArray{QJsonObject{{"id", "p1"}, {"d", "d1"}, {"name", "lumvark-site"}},
                                          QJsonObject{{"id", "p2"}, {"d", "d2"}, {"name", "移动端重构 mobile-rewrite"}},
                                          QJsonObject{{"id", "p3"}, {"d", "d1"}, {"name", "empty-playground"}},
                                          QJsonObject{{"id", "p4"}, {"d", "d1"}, {"name", "infra"}}});
        doc.insert("threads",
                   QJsonArray{chat("t1", "p2", "修复登录页在 iPad 上的布局错位问题，并补上回归测试 🔧", "opencode", "Qwen3 Coder", 120),
                              chat("t2", "p1", "Make the header sticky and keep its shadow soft", "codex", "GPT-5 Codex", 3600),
                              chat("t3", "p4", "Upgrade the build to Node 22 👩🏽‍💻", "codebuddy", "", 86400 * 3),
                              chat("t4", "p1", "旧的原型 sketch", "codex", "GPT-5 Codex", 86400 * 40)});
    }
    return doc;
}

// The union of the scene rectangles of every visible item under `item`; a clipping item
// counts with its own rectangle only.
QRectF drawnBounds(QQuickItem *item)
{
    QRectF bounds;
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0 || child->width() <= 0 || child->height() <= 0)
            continue;
        bounds |= child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
        if (!child->clip())
            bounds |= drawnBounds(child);
    }
    return bounds;
}

} // namespace

class TestHomeShots : public QObject
{
    Q_OBJECT

    Session *s = nullptr;

private slots:
    void initTestCase()
    {
        s = new Session(this);
        Session::setInstance(s);
        initQmlModules();
    }

    void cleanupTestCase() { Session::setInstance(nullptr); }

    // A binding loop means a size settled by chance.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop"))); }

    void page_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("lang");
        // The window at its usual size; at 1000 wide the page is below 840 (the narrower
        // spacing); at the window's narrowest (830) and below 715 high the page is compact.
        const QList<QPair<const char *, QSize>> sizes{
            {"wide", {1360, 872}}, {"medium", {1000, 820}}, {"narrow", {830, 700}}};
        for (const char *content : {"projects", "recent", "empty"})
            for (const auto &[sizeName, size] : sizes)
                for (const char *theme : {"dark", "light"})
                    for (const char *lang : {"zh", "en"})
                        QTest::addRow("%s-%s-%s-%s", content, sizeName, theme, lang)
                            << QString::fromLatin1(content) << size << QString::fromLatin1(theme)
                            << QString::fromLatin1(lang);
    }

    void page()
    {
        QFETCH(QString, content);
        QFETCH(QSize, size);
        QFETCH(QString, theme);
        QFETCH(QString, lang);
        const bool empty = content == QLatin1String("empty");
        s->setLang(lang);
        s->setPrefs(Item(QJsonObject{{"theme", theme}, {"recent", content == QLatin1String("recent")}}));
        s->setState(Item(document(!empty)));
        s->setSpace(QStringLiteral("s1"));
        s->show(QStringLiteral("library"));

        ShotWindow w(QString::fromUtf8(rootView), size);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *home = nullptr;
        QTRY_VERIFY((home = visibleNamed(w.root(), QStringLiteral("home"))));
        QVERIFY(visibleNamed(home, QStringLiteral("greeting")));
        QCOMPARE(visibleNamed(home, QStringLiteral("homeStart")) != nullptr, empty);
        QCOMPARE(visibleNamed(home, QStringLiteral("composer")) != nullptr, !empty);
        QCOMPARE(visibleNamed(home, QStringLiteral("quotaCard")) != nullptr, !empty);
        const QString name = QStringLiteral("home-%1-%2x%3-%4-%5")
                                 .arg(content)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(theme, lang);
        QVERIFY(!w.grab(name).isEmpty());

        // Nothing of the column spills past the page's sides (the scroll view only scrolls
        // down), the column stands in the middle of the page, and the greeting keeps to one line.
        const QRectF page = home->mapRectToScene(QRectF(0, 0, home->width(), home->height()));
        QQuickItem *column = visibleNamed(home, QStringLiteral("greeting"))->parentItem();
        const auto span = [&page](const QRectF &r) {
            return QStringLiteral("%1..%2 in page %3..%4").arg(r.left()).arg(r.right()).arg(page.left()).arg(page.right());
        };
        const QRectF drawn = drawnBounds(column);
        QVERIFY2(drawn.left() >= page.left() - 0.5 && drawn.right() <= page.right() + 0.5, qPrintable(span(drawn)));
        const QRectF placed = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
        QVERIFY2(qAbs((placed.left() - page.left()) - (page.right() - placed.right())) <= 1, qPrintable(span(placed)));
        QQuickItem *greeting = visibleNamed(home, QStringLiteral("greeting"));
        QVERIFY(greeting->property("lineCount").toInt() == 1);
        if (empty)
            return;
        // The composer's insets are the box's, above it and below it.
        const auto layout = home->property("layout").value<HomeLayout>();
        const auto sceneY = [home](const char *name, bool bottom) {
            QQuickItem *item = visibleNamed(home, QString::fromLatin1(name));
            return item ? item->mapToScene(QPointF(0, bottom ? item->height() : 0)).y() : -1e9;
        };
        QCOMPARE(sceneY("composerBox", false) - sceneY("question", true), layout.composerTop);
        QCOMPARE(sceneY("lowerRow", false) - sceneY("composerBox", true), layout.lowerTop);
    }
};

QTEST_MAIN(TestHomeShots)
#include "tst_homeshots.moc"
