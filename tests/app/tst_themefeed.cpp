/*
 * Checks how preferences set on a Session, together with Motion's reduced setting, reach the
 * shared Theme: first the resulting values, then the change signals. Theme and Motion are shared
 * instances that live on between tests, whereas the Session and its feed are new for each run.
 * Results are compared right after setPrefs, so the feed has to pass changes on synchronously.
 */
#include "app/themefeed.h"
#include "core/session.h"
#include "design/motion.h"
#include "design/theme.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

// The design kit reads only Theme; the app's feed fills it from the preferences and the desktop.
class TestThemeFeed : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row too. Without it the last row below would leave motion reduced, and
    // turning on quiet in the next test would then change nothing and send no signal.
    void init() { Motion::instance()->setReduced(false); }

    void feedsPreferences_data()
    {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("moving");
        QTest::newRow("empty") << QByteArray("{}") << false << 0 << QColor(0xFF, 0x79, 0x61) << true << true;
        QTest::newRow("colour 4, light") << QByteArray(R"({"color":4,"theme":"light"})") << false << 4
                                         << QColor(0x55, 0xC3, 0xA0) << false << true;
        // The index is passed on as given, 9, while the accent falls back to the colour of index
        // 0.
        QTest::newRow("out of range") << QByteArray(R"({"color":9})") << false << 9 << QColor(0xFF, 0x79, 0x61)
                                      << true << true;
        // Quiet stops movement without touching reducedMotion; either of the two is enough to make
        // moving false.
        QTest::newRow("quiet") << QByteArray(R"({"quiet":true,"theme":"dark"})") << false << 0
                               << QColor(0xFF, 0x79, 0x61) << true << false;
        QTest::newRow("reduced motion") << QByteArray(R"({"color":2})") << true << 2 << QColor(0xA5, 0x8D, 0xFF)
                                        << true << false;
    }
    void feedsPreferences()
    {
        QFETCH(QByteArray, prefs);
        QFETCH(bool, reduced);
        QFETCH(int, index);
        QFETCH(QColor, accent);
        QFETCH(bool, dark);
        QFETCH(bool, moving);
        Session s;
        ThemeFeed feed(&s);
        Motion::instance()->setReduced(reduced);
        s.setPrefs(Item(QJsonDocument::fromJson(prefs).object()));
        const Theme *theme = Theme::instance();
        QCOMPARE(theme->accentIndex(), index);
        QCOMPARE(theme->accent(), accent);
        QCOMPARE(theme->dark(), dark);
        QCOMPARE(theme->reducedMotion(), reduced);
        QCOMPARE(theme->moving(), moving);
    }

    void notifiesOnlyWhatChanged()
    {
        Session s;
        ThemeFeed feed(&s);
        // Brings the Theme to a known colour before the spies are attached, so this change is not
        // counted.
        s.setPrefs(Item(QJsonObject{{"color", 1}}));
        QSignalSpy accent(Theme::instance(), &Theme::accentChanged);
        QSignalSpy moving(Theme::instance(), &Theme::movingChanged);
        // The colour is the same and the added key does not affect accent or movement, so neither
        // signal may fire.
        s.setPrefs(Item(QJsonObject{{"color", 1}, {"recent", true}}));
        QCOMPARE(accent.count(), 0);
        QCOMPARE(moving.count(), 0);
        // One call changes both values, colour 1 to 3 and moving to not moving, and each signal
        // has to fire exactly once.
        s.setPrefs(Item(QJsonObject{{"color", 3}, {"quiet", true}}));
        QCOMPARE(accent.count(), 1);
        QCOMPARE(moving.count(), 1);
    }
};

QTEST_MAIN(TestThemeFeed)
#include "tst_themefeed.moc"
