/*
 * Runs a PreferencesModel over a plain Session: stored preferences are read back through its
 * getters, writes through its setters are looked up in the session, and the settings page is drawn
 * to an image for each theme and language row. Model and test share one Session by pointer, so it
 * is declared first and outlives the model. The image test also installs its session as the
 * application's instance, and takes it out again once the window is gone.
 */
#include "core/session.h"
#include "pages/preferencesmodel.h"
#include "shots.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void readBack_data()
    {
        QTest::addColumn<QJsonObject>("prefs");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("color");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hint");
        QTest::newRow("nothing stored") << QJsonObject{} << "dark" << 0 << "enter" << "Shift + Return inserts a new line";
        // An empty string counts as no theme, so the getter falls back to "dark" just as for a
        // missing field.
        QTest::newRow("empty theme") << QJsonObject{{"theme", ""}} << "dark" << 0 << "enter" << "Shift + Return inserts a new line";
        QTest::newRow("system") << QJsonObject{{"theme", "auto"}, {"color", 3}} << "auto" << 3 << "enter"
                                << "Shift + Return inserts a new line";
        QTest::newRow("unknown theme selects no tile") << QJsonObject{{"theme", "sepia"}} << "sepia" << 0 << "enter"
                                                      << "Shift + Return inserts a new line";
        // A stored 9 reads as -1, meaning no colour is selected, while a missing colour reads as
        // 0, a real choice.
        QTest::newRow("colour out of range") << QJsonObject{{"color", 9}} << "dark" << -1 << "enter"
                                             << "Shift + Return inserts a new line";
        QTest::newRow("negative colour") << QJsonObject{{"color", -1}} << "dark" << -1 << "enter"
                                         << "Shift + Return inserts a new line";
        QTest::newRow("mod key") << QJsonObject{{"key", "mod"}} << "dark" << 0 << "mod" << "Return inserts a new line";
        // The match is case-sensitive: only the exact "mod" is kept, and "Mod" reads as "enter",
        // hint included.
        QTest::newRow("other key") << QJsonObject{{"key", "Mod"}} << "dark" << 0 << "enter" << "Shift + Return inserts a new line";
    }

    void readBack()
    {
        QFETCH(QJsonObject, prefs);
        QFETCH(QString, theme);
        QFETCH(int, color);
        QFETCH(QString, key);
        QFETCH(QString, hint);
        Session s;
        // The expected hints are English texts, so the language is fixed here instead of being
        // left to the session's default.
        s.setLang(QStringLiteral("en"));
        s.setPrefs(Item(prefs));
        PreferencesModel m(&s, nullptr);
        QCOMPARE(m.theme(), theme);
        QCOMPARE(m.color(), color);
        QCOMPARE(m.sendKey(), key);
        QCOMPARE(m.sendHint(), hint);
    }

    void writesAndFollowsLanguage()
    {
        Session s;
        s.setLang(QStringLiteral("en"));
        PreferencesModel m(&s, nullptr);
        QSignalSpy changed(&m, &PreferencesModel::changed);
        m.setTheme(QStringLiteral("light"));
        m.setColor(4);
        m.setQuiet(true);
        m.setSendKey(QStringLiteral("mod"));
        m.setAlerts(true);
        QCOMPARE(s.prefs()[QStringLiteral("theme")], QStringLiteral("light"));
        QCOMPARE(s.prefs().num(QStringLiteral("color")), 4);
        QVERIFY(m.quiet() && m.alerts());
        QCOMPARE(m.sendKey(), QStringLiteral("mod"));
        // Five setters ran, but only one signal is required, so merging several notifications into
        // one would still pass.
        QVERIFY(changed.count() >= 1);

        m.setLanguage(QStringLiteral("zh"));
        QCOMPARE(s.lang(), QStringLiteral("zh"));
        // The send key is still "mod" from above, so this is the short hint in Chinese, without
        // the Shift part.
        QCOMPARE(m.sendHint(), QStringLiteral("回车换行"));
        QCOMPARE(QUrlQuery(m.updateLink()).queryItemValue(QStringLiteral("lang")), QStringLiteral("zh"));
        QCOMPARE(m.updateLink().adjusted(QUrl::RemoveQuery), s.serviceURL());
    }

    void shots_data() { addLooks(); }

    void shots()
    {
        QFETCH(QString, theme);
        QFETCH(QString, lang);
        initQmlModules();
        Session s;
        Session::setInstance(&s);
        s.setState(Item(QJsonObject{{"s", "s1"}, {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}}}}));
        s.setSpace(QStringLiteral("s1"));
        s.setPrefs(Item(QJsonObject{{"theme", theme}, {"color", 1}, {"alerts", true}}));
        // State, preferences and language are all in place before the window loads the page, which
        // finds this session through setInstance().
        s.setLang(lang);
        {
            ShotWindow view(themedPage(QStringLiteral("import Lumvark.Pages"),
                                       QStringLiteral("DesktopPreferences { x: 38; y: 40; width: Math.min(760, parent.width - 76) }")),
                            QSize(900, 900));
            QVERIFY2(view.ok(), qPrintable(view.errors()));
            // The row's values go into the image name, as in preferences-dark-en; an empty path
            // means that no image was made.
            QVERIFY(!view.grab(QStringLiteral("preferences-%1-%2").arg(theme, lang)).isEmpty());
        }
        Session::setInstance(nullptr);
    }
};

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
