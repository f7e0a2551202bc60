// Screenshots of the directory's recent mode, with every dated section, in both themes
// and languages.
#include "core/session.h"
#include "shots.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

namespace {


// Only the id, title and age vary between chats; the rest is fixed, and "p" has to match the id of
// the project set up in recentSections().
QJsonObject chat(const QString &id, const QString &title, qint64 ageDays)
{
    // Ages count back from the present, in seconds, so the chats keep their distance from today
    // whatever day the test runs: 3 days gives now - 259200.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return {{"id", id}, {"p", "p1"}, {"title", title}, {"agent", "codex"}, {"model", "gpt-5-codex"},
            {"status", "done"}, {"updated", now - ageDays * 86400}, {"u", "u1"}};
}

} // namespace

class TestDirectoryShots : public QObject
{
    Q_OBJECT

private slots:
    // The rows must supply the "theme" and "lang" columns that recentSections() fetches.
    void recentSections_data() { addLooks(); }

    void recentSections()
    {
        QFETCH(QString, theme);
        QFETCH(QString, lang);
        initQmlModules();
        Session s;
        Session::setInstance(&s);
        // Ages 0, 1, 3 and 30 days spread the chats over different dates; "e", 12 days old, is
        // also the one listed in "pins" below.
        const QJsonArray threads{chat("a", "修复登录测试 🔧", 0), chat("b", "Add a dark mode toggle", 1),
                                 chat("c", "Upgrade the build to Node 22", 3), chat("d", "旧的原型 sketch", 30),
                                 chat("e", "Pinned: release notes for 2.4", 12)};
        const QJsonObject prefs{{"recent", true}, {"pins", QJsonArray{"e"}}, {"theme", theme}};
        s.setState(Item(QJsonObject{
            {"s", "s1"},
            {"user", QJsonObject{{"id", "u1"}, {"email", "demo@lumvark.dev"}, {"prefs", prefs}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Studio Mac"}, {"online", true}}}},
            {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"d", "d1"}, {"name", "lumvark-site"}}}},
            {"threads", threads}}));
        s.setPrefs(Item(prefs));
        s.setSpace(QStringLiteral("s1"));
        s.setLang(lang);
        {
            // The inner scope destroys the window while the session is still set as the instance.
            ShotWindow view(themedPage(QStringLiteral("import Lumvark.Pages"), QStringLiteral("DirectoryPage { anchors.fill: parent }")));
            QVERIFY2(view.ok(), qPrintable(view.errors()));
            // Theme and language are both in the name, so each combination gets its own shot.
            QVERIFY(!view.grab(QStringLiteral("directory-recent-%1-%2").arg(theme, lang)).isEmpty());
        }
        Session::setInstance(nullptr);
    }
};

QTEST_MAIN(TestDirectoryShots)
#include "tst_directoryshots.moc"
