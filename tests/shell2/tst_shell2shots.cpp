/*
 * Renders the sidebar, its space menu and quick search into image files, one for each combination
 * of scene, theme and language. One Session is shared by all tests: prepare() fills it from the
 * JSON fixture, then a QML scene is put together as text and loaded into a ShotWindow. Real mouse
 * and key events bring the scene into the state to be shown before it is grabbed. The session has
 * to be registered as the instance before the first scene loads.
 */
#include "app/themefeed.h"
#include "core/session.h"
#include "quickitems.h"
#include "shots.h"

#include <QFile>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace quickitems;

namespace {

// Gives an empty object if the file cannot be opened or parsed. initTestCase() checks for that
// once, so the tests can use the result unchecked.
QJsonObject fixture()
{
    QFile file(qEnvironmentVariable("LV_TEST_DATA") + QStringLiteral("/space.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Text that is not valid JSON gives an empty object without any error, and the shot would then
// show default preferences.
QJsonObject prefs(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The root view's palette around `body`, on the window colour.
QString scene(const QString &body, bool dark)
{
    // The colours carry their own quotes because they are pasted in as QML string literals. All
    // five values go in with a single arg() call, so a percent sign in the body is not taken for a
    // placeholder.
    return QStringLiteral(R"(import QtQuick
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
Rectangle {
    color: %1
    palette.window: %1
    palette.windowText: %2
    palette.text: %2
    palette.buttonText: %2
    palette.base: %3
    palette.button: %4
    %5
})")
        .arg(dark ? "\"#0E0E12\"" : "\"#F7F7FA\"", dark ? "\"#FFFFFF\"" : "\"#000000\"",
             dark ? "\"#1B1B21\"" : "\"#FFFFFF\"", dark ? "\"#26262D\"" : "\"#E9E9EE\"", body);
}

QString sidebarBody(bool dark)
{
    // The background comes first and the one pixel line last, since later siblings are drawn over
    // earlier ones. The placeholder is filled in here, before scene() embeds the text.
    return QStringLiteral(R"(
    Rectangle { width: 275; height: parent.height; color: %1 }
    DesktopSidebar { objectName: "sidebar"; width: 275; height: parent.height }
    Rectangle { x: 275; width: 1; height: parent.height; color: Color.fade(palette.windowText, 0.1) })")
        .arg(dark ? "\"#141419\"" : "\"#EEEEF3\"");
}

} // namespace

// Screenshots of the sidebar and quick search, dark and light, Chinese and English, under
// build/shots/. They are looked at, not compared: each test only checks that its scene
// loaded and shows what it is about.
class TestShell2Shots : public QObject
{
    Q_OBJECT

    Session *s = nullptr;

    // The session outlives each test, so language, space, preferences and state are all set again
    // every time. The chat is opened last, when the state that contains it is in place.
    void prepare(const QString &lang, const QJsonObject &p)
    {
        s->setLang(lang);
        s->setSpace("team1");
        s->setPrefs(Item(p));
        s->setState(Item(fixture()));
        s->open("billing", "t3");
    }

private slots:
    void initTestCase()
    {
        s = new Session(this);
        Session::setInstance(s);
        new ThemeFeed(s, s);
        // Without data the scenes could still load and be grabbed, so an unreadable fixture has to
        // stop the run here.
        QVERIFY(!fixture().isEmpty());
    }

    void sidebar_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        // Three modes, two themes and two languages make twelve shots. The row's name is also the
        // name its image is grabbed under.
        for (const QString mode : {"tree", "recent", "drag"})
            for (const bool dark : {true, false})
                for (const QString lang : {"en", "zh"}) {
                    const QString name = QStringLiteral("sidebar-%1-%2-%3").arg(mode, dark ? "dark" : "light", lang);
                    QTest::newRow(qPrintable(name)) << mode << dark << lang;
                }
    }
    void sidebar()
    {
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        const bool recent = mode == QLatin1String("recent");
        prepare(lang, recent ? prefs(R"({"recent":true,"pins":["t6","t3"]})")
                             : prefs(R"({"folded":["pipeline"],"pins":["t6"],"color":2})"));
        // Wider than the 275 of the sidebar, which leaves an empty strip on the right where the
        // pointer can rest without touching a row.
        ShotWindow w(scene(sidebarBody(dark), dark), QSize(420, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QTest::qWait(50);
        QQuickWindow *window = w.window();
        const QString name = QStringLiteral("sidebar-%1-%2-%3").arg(mode, dark ? "dark" : "light", lang);
        if (mode == QLatin1String("drag")) {
            // Drag "Dark mode contrast pass" up over the upper half of "Landing page hero copy".
            QQuickItem *source = findItem(w.root(), "chat-t2");
            QQuickItem *target = findItem(w.root(), "chat-t1");
            QVERIFY(source && target);
            const QPoint from = centerOf(source);
            // Eight pixels below the target's top edge, which puts the pointer in its upper half.
            const QPoint to = target->mapToScene(QPointF(target->width() / 2, 8)).toPoint();
            QTest::mouseMove(window, from);
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            // A drag starts only after the pointer has moved some distance with the button down,
            // so it travels in six steps; the last one lands exactly on the destination.
            for (int i = 1; i <= 6; ++i)
                QTest::mouseMove(window, from + (to - from) * i / 6);
            QVERIFY(!w.grab(name).isEmpty());
            // The shot was taken with the button still down. It is released at x 410, beyond the
            // sidebar, and the hover steps below are skipped.
            QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(410, 5));
            return;
        }
        // Hover a project row to show its grip.
        if (!recent) {
            QQuickItem *row = findItem(w.root(), "project-billing");
            QVERIFY(row);
            // Starts outside the sidebar so that the next move really enters the row.
            QTest::mouseMove(window, QPoint(400, 860));
            QTest::mouseMove(window, centerOf(row));
            // Waits until the chevron has faded out completely; a shot taken earlier could catch
            // it halfway.
            QTRY_VERIFY(findItem(row, "chevron")->opacity() == 0);
        }
        QVERIFY(!w.grab(name).isEmpty());
    }

    // The space menu, open over the sidebar.
    void spaceMenu_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        for (const bool dark : {true, false})
            for (const QString lang : {"en", "zh"})
                QTest::newRow(qPrintable(QStringLiteral("spaces-%1-%2").arg(dark ? "dark" : "light", lang))) << dark << lang;
    }
    void spaceMenu()
    {
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        prepare(lang, prefs(R"({"folded":["pipeline"]})"));
        ShotWindow w(scene(sidebarBody(dark), dark), QSize(420, 600));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *button = findItem(w.root(), "spaceMenu");
        QVERIFY(button);
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centerOf(button));
        // Looked up as a QObject below the button and not with findItem(), because a Qt Quick
        // popup is not itself an item.
        QObject *menu = button->findChild<QObject *>("spaceMenuPopup");
        QVERIFY(menu);
        // A popup counts as opened only when its enter transition has ended, so the shot does not
        // show it half open.
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(!w.grab(QStringLiteral("sidebar-spaces-%1-%2").arg(dark ? "dark" : "light", lang)).isEmpty());
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("lang");
        for (const QString query : {"", "bug", "zzz"})
            for (const bool dark : {true, false})
                for (const QString lang : {"en", "zh"}) {
                    const QString name = QStringLiteral("search-%1-%2-%3")
                                             .arg(query.isEmpty() ? "all" : query == "zzz" ? "none" : "query",
                                                  dark ? "dark" : "light", lang);
                    QTest::newRow(qPrintable(name)) << query << dark << lang;
                }
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(bool, dark);
        QFETCH(QString, lang);
        prepare(lang, prefs(R"({"folded":["pipeline"],"pins":["t6"]})"));
        // Set before the window is created, so the overlay is already open when the scene loads.
        s->setFinding(true);
        ShotWindow w(scene(sidebarBody(dark) + QStringLiteral(R"(
    QuickSearch { objectName: "overlay"; anchors.fill: parent; rowHeight: 54 })"), dark), QSize(1100, 760));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *field = findItem(w.root(), "searchField");
        QVERIFY(field);
        // Keys go to whichever item has the focus, so typing has to wait until the field has it.
        QTRY_VERIFY(field->hasActiveFocus());
        // toLatin1() is enough because the queries are plain ASCII; a character outside Latin-1
        // would become 0.
        for (const QChar c : query)
            QTest::keyClick(w.window(), c.toLatin1());
        // Moves on from the first hit, so the highlight is seen on a chosen row. For "zzz" there
        // is nothing to move to.
        QTest::keyClick(w.window(), Qt::Key_Down);
        const QString name = QStringLiteral("search-%1-%2-%3")
                                 .arg(query.isEmpty() ? "all" : query == "zzz" ? "none" : "query",
                                      dark ? "dark" : "light", lang);
        QVERIFY(!w.grab(name).isEmpty());
    }
};

// Loading QML into windows needs a GUI application, which this macro creates before running the
// tests.
QTEST_MAIN(TestShell2Shots)
#include "tst_shell2shots.moc"
