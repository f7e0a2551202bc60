/*
 * Checks how the workspace window behaves for a fixed team document, with no relay behind it. Each
 * test gets a new Session, installed as the instance that the QML reads, and shows either the
 * whole workspace or a few lines of inline QML in a ShotWindow. It then drives the session, the
 * settings, item properties or real key and mouse events, and reads the result from items looked
 * up by objectName. Bindings, loaders and popups may need the event loop, so the first check after
 * a change usually polls and those after it compare at once. Settings and documents that a window
 * should start with have to be in place before it is built.
 */
#include "sessiontesting.h"
#include "app/themefeed.h"
#include "core/itemlistmodel.h"
#include "core/session.h"
#include "fixture.h"
#include "shots.h"
#include "workspaceview.h"

#include <algorithm>
#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QFontMetricsF>
#include <QTest>

namespace {


// Every item under `root` in the visual tree (loaders, repeaters and popups included).
void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    // Visibility plays no part here, and the walk goes on below a match, so same-named items
    // inside one another are listed as well, the outer one first.
    if (root->objectName() == name)
        out.append(root);
    for (QQuickItem *child : root->childItems())
        collect(child, name, out);
}

// Returns the first match in tree order, or null. isVisible() is the effective state, so an item
// inside a hidden parent counts as hidden even if its own flag is set.
QQuickItem *findIn(QQuickItem *root, const QString &name, bool visibleOnly)
{
    QList<QQuickItem *> all;
    collect(root, name, all);
    for (QQuickItem *item : all)
        if (!visibleOnly || item->isVisible())
            return item;
    return nullptr;
}

// A visible item with that name anywhere in the window (hidden twins are skipped).
QQuickItem *findVisible(QQuickItem *root, const QString &name)
{
    // The search starts from the window's content item and not from `root`, because popups live in
    // an overlay beside the root item. `root` itself is searched only when it is in no window.
    return findIn(root->window() ? root->window()->contentItem() : root, name, true);
}
QQuickItem *findVisible(QQuickWindow *window, const QString &name)
{
    return findIn(window->contentItem(), name, true);
}
// Finds hidden items too, for tests that hold on to an item before it appears or assert that it is
// hidden. With several items of one name, the first in tree order is returned even if a later one
// is the visible one.
QQuickItem *findAny(ShotWindow &view, const QString &name)
{
    return findIn(view.window()->contentItem(), name, false);
}

} // namespace

// The session is rebuilt around every test function and data row, so a test may change its state,
// language or document without undoing it. Views are locals of the test functions and are
// therefore gone before cleanup() deletes the session they read.
class TestShellViews : public QObject
{
    Q_OBJECT

    Session *s = nullptr;

    // Puts a document into the session the way a loaded one would be: the state, the current space
    // from "s" and the preferences from user.prefs, with ready set last when the rest is in place.
    // A test may call it again with its own document, which replaces the one from init().
    void signIn(const QJsonObject &doc = teamDocument())
    {
        s->setState(Item(doc));
        s->setSpace(doc.value("s").toString());
        s->setPrefs(Item(doc.value("user").toObject().value("prefs").toObject()));
        s->setReady(true);
    }

private slots:
    void initTestCase()
    {
        // As QSettings() finds its store by these names, they come before any use of it, including
        // the clear() in init().
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_shellviews");
        QSettings().clear();
        initQmlModules();
    }

    void init()
    {
        // Runs before each data row too. Several tests store hideRail, and a leftover value would
        // change the layout that the next one measures.
        QSettings().clear();
        // Requests go to a closed loopback port, never outside.
        s = new Session(testOptions(QStringLiteral("http://127.0.0.1:19")));
        // The instance has to be set before a test builds its view, since the QML reaches the
        // session through it. The language is fixed afterwards because many checks compare English
        // texts.
        Session::setInstance(s);
        new ThemeFeed(s, s);
        s->setLang("en");
        signIn();
    }

    // Also runs after a failed test. The instance is cleared before the delete so that it never
    // points to a destroyed session.
    void cleanup()
    {
        Session::setInstance(nullptr);
        delete s;
        s = nullptr;
    }

    // Goes through the kinds of content in one window: home, the directory, the inspector pages
    // and a chat.
    void contentFollowsScreen()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QVERIFY(findAny(view, "workspace"));
        QTRY_VERIFY(findVisible(view.root(), "home"));

        s->show("projects");
        QTRY_VERIFY(findVisible(view.root(), "directory"));
        // No polling here: by the time the directory is visible, home must already be out of
        // sight.
        QVERIFY(!findVisible(view.root(), "home"));

        s->show("devices");
        QTRY_VERIFY(findVisible(view.root(), "inspect"));
        // The devices and usage pages share the name "inspect", so the name alone cannot show that
        // the page was replaced. The QPointer turns null when the old page is destroyed, which is
        // the proof.
        QPointer<QQuickItem> devicesPage = findVisible(view.root(), "inspect");
        // Another inspector key builds a fresh page.
        s->show("usage");
        QTRY_VERIFY(devicesPage.isNull());
        QVERIFY(findVisible(view.root(), "inspect"));

        s->open("p1", "c1");
        QTRY_VERIFY(findVisible(view.root(), "chatScreen"));
        QVERIFY(findVisible(view.root(), "transcript"));
        QVERIFY(findVisible(view.root(), "composer"));
    }

    // The expected widths agree with 20.2 % of the window held between 234 and 292: 1360 x 0.202 =
    // 274.72, while 1000 would give 202 and is raised to 234, and 1600 would give 323.2 and is cut
    // to 292.
    void sidebarWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("sidebar");
        QTest::newRow("1000") << 1000 << 234.0;
        QTest::newRow("1360") << 1360 << 274.72;
        QTest::newRow("1600") << 1600 << 292.0;
    }

    void sidebarWidths()
    {
        QFETCH(int, width);
        QFETCH(double, sidebar);
        ShotWindow view(rootView, QSize(width, 872));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *pane = findAny(view, "sidebarPane");
        QQuickItem *column = findAny(view, "column");
        QVERIFY(pane && column);
        // The width is polled until the layout has settled; the content column must then start
        // exactly where the sidebar ends and take the rest, for example 1360 - 274.72 = 1085.28.
        QTRY_COMPARE(pane->width(), sidebar);
        QVERIFY(pane->isVisible());
        QCOMPARE(column->x(), sidebar);
        QCOMPARE(column->width(), width - sidebar);
    }

    void hiddenSidebar()
    {
        // Has to be stored before the view is built, because this test is about a window that
        // starts without the sidebar. The column then begins at 0 and covers the default window
        // width of 1360.
        QSettings().setValue("hideRail", true);
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *pane = findAny(view, "sidebarPane");
        QQuickItem *column = findAny(view, "column");
        QVERIFY(!pane->isVisible());
        QCOMPARE(column->x(), 0.0);
        QCOMPARE(column->width(), 1360.0);
    }

    // With the reader open, the composer is hidden at a column of 820 and shown from 821. There it
    // leaves 821 x 0.43 = 353.03 free beside it. Without the reader it takes the full width, and
    // zooming hides it even at 1200.
    void composerBreakpoints_data()
    {
        QTest::addColumn<bool>("reader");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<double>("column"); // the content column's width C
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("trailing");
        QTest::newRow("820, reader") << true << false << 820.0 << 0.0 << 0.0;
        QTest::newRow("821, reader") << true << false << 821.0 << 1.0 << 353.03;
        QTest::newRow("821, no reader") << false << false << 821.0 << 1.0 << 0.0;
        QTest::newRow("zoomed") << false << true << 1200.0 << 0.0 << 0.0;
    }

    void composerBreakpoints()
    {
        QFETCH(bool, reader);
        QFETCH(bool, zoomed);
        QFETCH(double, column);
        QFETCH(double, opacity);
        QFETCH(double, trailing);
        QSettings().setValue("hideRail", true); // C is then the window's width
        // With the sidebar hidden, the window width is the column width, so a row can hit the
        // breakpoint to the pixel. The comparison of "column" below confirms that premise.
        ShotWindow view(rootView, QSize(int(column), 700));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        s->open("p1", "c1");
        s->setReaderOpen(reader);
        QQuickItem *desk = findAny(view, "desktopWorkspace");
        desk->setProperty("zoomed", zoomed);
        QQuickItem *composer = nullptr;
        // The composer appears only after the chat has opened, so the lookup is repeated inside
        // the macro and its last result is kept for the checks below.
        QTRY_VERIFY((composer = findAny(view, "composerColumn")));
        QCOMPARE(findAny(view, "column")->width(), column);
        QCOMPARE(composer->opacity(), opacity);
        // An item with opacity 0 still receives input in Qt Quick, so the hidden composer has to
        // be disabled as well.
        QCOMPARE(composer->isEnabled(), opacity > 0);
        // Trailing is the part of the column the composer leaves free: at 821 with the reader it
        // is 467.97 wide, and 353.03 remain.
        QCOMPARE(column - composer->width(), trailing);
        // The transcript keeps the composer column's height free.
        QTRY_COMPARE(desk->property("composerHeight").toDouble(), composer->height());
    }

    // The zoomed flag sits on the workspace item, which outlives the chat screen. If leaving the
    // chat did not reset it, the next chat would open with its composer hidden.
    void zoomClearsWhenLeavingChat()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        s->open("p1", "c1");
        QQuickItem *desk = findAny(view, "desktopWorkspace");
        QTRY_VERIFY(findAny(view, "chatScreen"));
        desk->setProperty("zoomed", true);
        QTRY_COMPARE(findAny(view, "composerColumn")->opacity(), 0.0);
        s->show("library");
        QTRY_COMPARE(desk->property("zoomed").toBool(), false);
        // The same chat is opened again on purpose: even then the composer has to come back at
        // full opacity.
        s->open("p1", "c1");
        QTRY_VERIFY(findAny(view, "composerColumn"));
        QCOMPARE(findAny(view, "composerColumn")->opacity(), 1.0);
    }

    void newComposerPerChat()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        s->open("p1", "c1");
        QTRY_VERIFY(findVisible(view.root(), "composer"));
        // The QPointer tells a kept composer from a new one of the same name, as it turns null
        // once the first is destroyed.
        QPointer<QQuickItem> first = findVisible(view.root(), "composer");
        s->open("p1", "c1"); // the same chat keeps its composer
        // That nothing happens cannot be polled for. The short wait gives a pending deletion the
        // chance to run before the pointer is checked.
        QTest::qWait(20);
        QVERIFY(!first.isNull());
        s->open("p1", "c3");
        QTRY_VERIFY(first.isNull());
        QVERIFY(findVisible(view.root(), "composer"));
    }

    // Each row names one part of the location that changes while quick search is open; the test
    // closes the search through that change alone.
    void quickSearchClosesOnNavigation_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("screen") << "screen";
        QTest::newRow("chat") << "chat";
        QTest::newRow("space") << "space";
    }

    // Opens quick search over a chat, moves elsewhere through the session and expects the search
    // to close by itself.
    void quickSearchClosesOnNavigation()
    {
        QFETCH(QString, change);
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        s->open("p1", "c1");
        s->setFinding(true);
        QTRY_VERIFY(findVisible(view.root(), "quickSearch"));
        QQuickItem *frame = findAny(view, "frame");
        QVERIFY(!frame->isEnabled()); // the window content ignores input meanwhile
        // The chat and space rows use the bare setters instead of open(), so closing must follow
        // from the changed value and not from one particular navigation call.
        if (change == "screen")
            s->show("projects");
        else if (change == "chat")
            s->setThread("c3");
        else
            s->setSpace("home1");
        // The session's flag drops first and the panel goes after it; once the panel is out of
        // sight, the window content must take input again at once.
        QTRY_VERIFY(!s->finding());
        QTRY_VERIFY(!findVisible(view.root(), "quickSearch"));
        QVERIFY(frame->isEnabled());
    }

    // Sends real key events to the window, first with quick search closed and then with it open,
    // when the other shortcuts must be dead.
    void shortcuts()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickWindow *window = view.window();
        // Shortcuts need an active window. On macOS, Qt reports the Command key as ControlModifier
        // and the Control key as MetaModifier, so there the chords below are Command ones.
        window->requestActivate();

        // Settings.
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_COMPARE(s->screen(), QStringLiteral("account"));

        // Sidebar toggle, kept in the setting.
        QQuickItem *pane = findAny(view, "sidebarPane");
        // The same chord hides the sidebar and brings it back, and both directions must reach the
        // stored setting, not just the item on screen.
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
        QTRY_VERIFY(!pane->isVisible());
        QCOMPARE(QSettings().value("hideRail").toBool(), true);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
        QTRY_VERIFY(pane->isVisible());
        QCOMPARE(QSettings().value("hideRail").toBool(), false);

        // Find, while quick search is open: nothing else works.
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(s->finding());
        // The window is still on "account" from the first shortcut. Going to the library closes
        // the search and gives a known screen, so that a Ctrl+comma that got through below would
        // show as a change to "account".
        s->show("library");
        QTRY_VERIFY(!s->finding());
        s->setFinding(true);
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
        // Leaves a wrongly handled shortcut enough time to take effect, since the checks that
        // follow expect no change.
        QTest::qWait(250);
        QCOMPARE(s->screen(), QStringLiteral("library"));
        QVERIFY(pane->isVisible());
        QVERIFY(s->finding());
    }

    void findFromAFocusedTextField()
    {
        // A text field of the window has the focus: Ctrl+K still opens quick search, and
        // the field keeps its text (Ctrl+K would delete to the end of the line).
        ShotWindow view(QStringLiteral(
            "import QtQuick\nimport QtQuick.Controls\nimport Lumvark.Shell\n"
            "Item { Workspace { anchors.fill: parent }\n"
            "  TextField { objectName: 'field'; x: 400; y: 300; width: 200; text: 'keep this' } }\n"));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *field = findAny(view, "field");
        field->forceActiveFocus();
        // The key has to arrive while the field really holds the focus, otherwise the test would
        // only repeat the plain shortcut.
        QTRY_VERIFY(field->hasActiveFocus());
        // With the cursor after "ke", a Ctrl+K handled by the field would cut the text down to
        // "ke", so the comparison at the end shows which of the two took the key.
        field->setProperty("cursorPosition", 2);
        QTest::keyClick(view.window(), Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(s->finding());
        QCOMPARE(field->property("text").toString(), QStringLiteral("keep this"));
    }

    // The session's sheet key decides which sheet is shown, and an empty key means none. The test
    // replaces one sheet by another, dismisses it by keyboard and then looks at the notice with
    // and without a sheet.
    void sheetHost()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        view.window()->requestActivate();
        // The Escape key further down is delivered to the popup only if the window is active, so
        // the test waits for that instead of just asking for it.
        QVERIFY(QTest::qWaitForWindowActive(view.window()));
        s->setSheet("promote:p3");
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = findVisible(view.window(), "panel")));
        // Both sheets have an item called "panel", so destruction of the first one is what proves
        // that the second was built anew.
        QPointer<QQuickItem> first = panel;
        // Another key builds the sheet afresh.
        s->setSheet("project");
        QTRY_VERIFY(first.isNull());
        QTRY_VERIFY(findVisible(view.window(), "panel"));
        // Closing the old sheet's popup does not empty the new key.
        QTest::qWait(50);
        QCOMPARE(s->sheet(), QStringLiteral("project"));
        // Escape (the platform's dismissal) empties the key.
        QTest::keyClick(view.window(), Qt::Key_Escape);
        // The key must be emptied along with the popup. If it stayed at "project", the session
        // would still name a sheet that is no longer on screen.
        QTRY_COMPARE(s->sheet(), QString());
        QTRY_VERIFY(!findVisible(view.window(), "panel"));
        // The notice shows above the sheet too.
        s->setSheet("request");
        QTRY_VERIFY(findVisible(view.window(), "panel"));
        s->flash("Saved");
        // Counts the notices a user can see. Opacity is tested besides visibility because
        // isVisible() stays true for an item that is fully transparent.
        auto shownNotices = [&view] {
            QList<QQuickItem *> notices;
            collect(view.window()->contentItem(), "notice", notices);
            int shown = 0;
            for (QQuickItem *n : notices)
                shown += n->isVisible() && n->opacity() > 0 ? 1 : 0;
            return shown;
        };
        // Only the sheet's own: the window's would sit dimmed behind the sheet.
        QTRY_COMPARE(shownNotices(), 1);
        // Closing the sheet takes its notice away, and the window's own has to take over, so the
        // count is one again and not zero.
        s->setSheet(QString());
        QTRY_COMPARE(shownNotices(), 1);
    }

    // Switches the offline flag by hand and follows the retry button through its texts, the shift
    // of the workspace, a press that fails and the return of the connection.
    void offlineRetry()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        // The button exists from the start and is merely hidden, so it is looked up regardless of
        // visibility and the same pointer is used throughout.
        QQuickItem *retry = findAny(view, "offlineRetry");
        QVERIFY(retry && !retry->isVisible());
        s->setOffline(true);
        QTRY_VERIFY(retry->isVisible());
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Offline · Retry"));
        s->setLang("zh");
        QCOMPARE(retry->property("text").toString(), QStringLiteral("连接中断 · 重试"));
        QTRY_VERIFY(findAny(view, "desktopWorkspace")->y() > 0);
        view.grab("shell-offline-retry");
        // Pressing it refreshes; the service is unreachable here, so a notice says so and
        // the button stays.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, retry->mapToScene(QPointF(10, 10)).toPoint());
        // The notice is in Chinese because the language was switched above. The request fails for
        // certain here, as init() points the session at a closed port.
        QTRY_COMPARE(s->notice(), QStringLiteral("暂时无法连接"));
        QVERIFY(retry->isVisible());
        s->setOffline(false);
        QTRY_VERIFY(!retry->isVisible());
        // While offline the workspace is pushed down; it has to return to exactly 0, which is
        // polled since the layout may need a moment.
        QTRY_COMPARE(findAny(view, "desktopWorkspace")->y(), 0.0);
    }

    // Measures where the sidebar toggle starts in the bar: 26 from the left with the sidebar
    // shown, 91 with it hidden.
    void barPadding()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *toggle = findAny(view, "sidebarToggle");
        QQuickItem *bar = findAny(view, "bar");
        // Mapped into the bar's own coordinates, so the sidebar's width does not enter the result.
        auto leading = [&] { return toggle->mapToItem(bar, QPointF(0, 0)).x(); };
        QCOMPARE(leading(), 26.0);
        // Stores the shown state explicitly, so the toggle that follows goes from shown to hidden.
        QSettings().setValue("hideRail", false);
        QMetaObject::invokeMethod(findAny(view, "bar"), "toggleSidebar");
        QTRY_COMPARE(leading(), 91.0);
    }

    void renameAlertSurvivesRefresh()
    {
        // Compact rows of the chats, in a list keyed by id, as the sidebar shows them.
        ShotWindow view(QStringLiteral(
            "import QtQuick\nimport Lumvark.Core\nimport Lumvark.Shell\n"
            "Item { palette.windowText: 'white'; palette.window: '#0E0E12'\n"
            "  ListView { objectName: 'list'; anchors.fill: parent; interactive: false\n"
            "    model: ItemListModel { items: Session.chats }\n"
            "    delegate: ChatRow { required property var item; objectName: 'row_' + item.id;"
            " width: ListView.view.width; chat: item } } }\n"),
            QSize(420, 700));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *row = nullptr;
        // The delegates are named after the chat id, so the row can be found again after the list
        // has been reordered.
        QTRY_VERIFY((row = findAny(view, "row_c1")));
        QMetaObject::invokeMethod(row, "openRename");
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = findVisible(view.window(), "renameField")));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Fix the login redirect loop"));
        QTRY_VERIFY(field->hasActiveFocus());
        // End puts the cursor behind the last character and drops any selection, so the typed
        // characters are appended to the title instead of replacing it.
        QTest::keyClick(view.window(), Qt::Key_End);
        for (const char c : QByteArray(" now"))
            QTest::keyClick(view.window(), c);

        // A poll brings a new document: rows reordered, this chat's status changed, one
        // chat gone and one new.
        QJsonObject doc = teamDocument();
        // Index 2 is counted after the first removal, so it removes what was at index 3. With c1
        // appended and c9 put in front, c1 moves from the first place to the last and its status
        // is changed as well.
        QJsonArray threads = doc.value("threads").toArray();
        QJsonObject c1 = threads[0].toObject();
        c1.insert("status", "done");
        threads.removeAt(0);
        threads.removeAt(2);
        threads.append(c1);
        threads.prepend(QJsonObject{{"id", "c9"}, {"title", "New one"}, {"p", "p1"}, {"u", "u1"}});
        doc.insert("threads", threads);
        // Watches the list's model from before the new document. A reset would rebuild the
        // delegates, and with them the open alert and the typed text would be lost.
        QSignalSpy resets(findAny(view, "list")->property("model").value<QObject *>(), SIGNAL(modelReset()));
        s->setState(Item(doc));
        // The list gets time to apply the moves, as the checks below expect things to have stayed
        // the same.
        QTest::qWait(50);

        QCOMPARE(resets.count(), 0);
        QCOMPARE(findAny(view, "row_c1"), row);                  // the same row
        QVERIFY(row->property("rename").toBool());            // the alert is still open
        QVERIFY(field->isVisible());
        QVERIFY(field->hasActiveFocus());
        // The document still carries the old title, so both the field and the row's draft must
        // keep the typed text rather than be filled from the new record.
        QCOMPARE(field->property("text").toString(), QStringLiteral("Fix the login redirect loop now"));
        QCOMPARE(row->property("title").toString(), QStringLiteral("Fix the login redirect loop now"));
    }

    // A list that reuses its rows hands a row another chat: an alert opened for the last one
    // must not act on the new one. A new record of the same chat keeps it open.
    void reusedRowClosesItsAlert()
    {
        // A single row stands in for a reusing list: the test assigns its chat property directly,
        // as such a list would do.
        ShotWindow view(QStringLiteral(
            "import QtQuick\nimport Lumvark.Core\nimport Lumvark.Shell\n"
            "Item { palette.windowText: 'white'; palette.window: '#0E0E12'\n"
            "  ChatRow { objectName: 'row'; width: 400; chat: Session.chats[0] } }\n"),
            QSize(420, 400));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = findAny(view, "row")));
        QMetaObject::invokeMethod(row, "openRename");
        QTRY_VERIFY(findVisible(view.window(), "renameField"));

        // A copy of the same record with another status: the id is unchanged, so the open alert
        // has to stay.
        QJsonObject same = s->chats().at(0).fields();
        same.insert("status", "done");
        row->setProperty("chat", QVariant::fromValue(Item(same)));
        QVERIFY(row->property("rename").toBool());

        // A chat with another id. The rename flag must fall at once, before anything could be
        // confirmed for the wrong chat, while the popup may take a moment to disappear.
        row->setProperty("chat", QVariant::fromValue(s->chats().at(1)));
        QVERIFY(!row->property("rename").toBool());
        QTRY_VERIFY(!findVisible(view.window(), "renameField"));
    }

    // Shows one chat in both forms of the row, compares which parts are visible and then narrows
    // the window to see which parts give way.
    void chatRowVariants()
    {
        ShotWindow view(QStringLiteral(
            "import QtQuick\nimport QtQuick.Layouts\nimport Lumvark.Core\nimport Lumvark.Shell\n"
            "Rectangle { color: '#0E0E12'; palette.windowText: 'white'; palette.window: '#0E0E12'\n"
            "  ColumnLayout { width: parent.width\n"
            "    ChatRow { objectName: 'compact'; Layout.fillWidth: true; chat: Session.chats[1] }\n"
            "    ChatRow { objectName: 'detailed'; Layout.fillWidth: true; chat: Session.chats[1]; detailed: true; recent: true } } }\n"),
            QSize(640, 200));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *compact = findAny(view, "compact");
        QQuickItem *detailed = findAny(view, "detailed");
        // Gives false both for a part that was never created and for one that is hidden, so the
        // checks do not depend on how a row leaves a part out.
        auto visibleIn = [](QQuickItem *row, const char *name) {
            QQuickItem *item = findIn(row, name, false);
            return item && item->isVisible();
        };
        // c2 is pinned and shared: the compact row marks its title; the detailed one does not,
        // it shows the age, the project chip and its own pin button.
        QVERIFY(visibleIn(compact, "titlePin"));
        QVERIFY(visibleIn(compact, "titleShared"));
        QVERIFY(!visibleIn(compact, "chatAge"));
        QVERIFY(!visibleIn(compact, "projectChip"));
        QVERIFY(!visibleIn(detailed, "titlePin"));
        QVERIFY(!visibleIn(detailed, "titleShared"));
        QVERIFY(visibleIn(detailed, "chatAge"));
        QVERIFY(visibleIn(detailed, "projectChip"));
        QVERIFY(visibleIn(detailed, "pinButton"));
        QVERIFY(visibleIn(detailed, "renameButton"));
        // The menu button is 24 wide in the compact row and 31 in the detailed one; the same
        // numbers are checked again after the window has been narrowed.
        QCOMPARE(findIn(compact, "chatMenu", false)->width(), 24.0);
        QCOMPARE(findIn(detailed, "chatMenu", false)->width(), 31.0);
        QVERIFY(!visibleIn(compact, "chatSpinner"));
        view.grab("chatrow-variants");

        // Narrow: the title gives way; the age, the menu and the two buttons keep their size.
        view.window()->resize(220, 200);
        // At 220 the three 31 px buttons alone take 93, which leaves little for the texts. The age
        // must still have its implicit width, so that it is not shortened.
        QQuickItem *age = findIn(detailed, "chatAge", false);
        QTRY_COMPARE(detailed->width(), 220.0);
        QVERIFY(age->width() >= age->implicitWidth());
        QCOMPARE(findIn(detailed, "chatMenu", false)->width(), 31.0);
        QCOMPARE(findIn(detailed, "pinButton", false)->width(), 31.0);
        QCOMPARE(findIn(detailed, "renameButton", false)->width(), 31.0);
        QCOMPARE(findIn(compact, "chatMenu", false)->width(), 24.0);
    }

    // Detailed rows keep their columns: the age, the menu and the pin button of a row
    // without a rename button or with a short project line up with those of a row with both.
    void detailedRowsLineUp()
    {
        // The longer name for p1 makes the project names differ clearly in length, which is what
        // could push the columns apart. Signing in again replaces the document from init() before
        // the rows are built.
        QJsonObject doc = teamDocument();
        setIn(doc, "projects", "p1", "name", QStringLiteral("a-much-longer-project-name"));
        signIn(doc);
        ShotWindow view(QStringLiteral(
            "import QtQuick\nimport QtQuick.Layouts\nimport Lumvark.Core\nimport Lumvark.Shell\n"
            "Rectangle { color: '#0E0E12'; palette.windowText: 'white'; palette.window: '#0E0E12'\n"
            "  ColumnLayout { width: parent.width\n"
            "    ChatRow { objectName: 'own'; Layout.fillWidth: true; chat: Session.chats[1]; detailed: true; recent: true }\n"
            "    ChatRow { objectName: 'other'; Layout.fillWidth: true; chat: Session.chats[2]; detailed: true; recent: true } } }\n"),
            QSize(700, 200));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *own = findAny(view, "own");
        QQuickItem *other = findAny(view, "other");
        // Confirms the premise of the comparison: one row has a rename button and the other has
        // none.
        QVERIFY(findIn(own, "renameButton", true));
        QVERIFY(!findIn(other, "renameButton", true));
        // Scene coordinates make the edges of the two rows comparable. -1 stands for a part that
        // is not visible, which lies outside the window and so cannot be mistaken for a real
        // position.
        const auto right = [](QQuickItem *row, const char *name) {
            QQuickItem *item = findIn(row, name, true);
            return item ? item->mapToScene(QPointF(item->width(), 0)).x() : -1.0;
        };
        const auto left = [](QQuickItem *row, const char *name) {
            QQuickItem *item = findIn(row, name, true);
            return item ? item->mapToScene(QPointF(0, 0)).x() : -1.0;
        };
        QTRY_VERIFY(right(own, "chatAge") > 0);
        // Ages differ in text length, so they are compared by their right edge; the project chip
        // and the buttons are compared by their left edge.
        QCOMPARE(left(own, "projectChip"), left(other, "projectChip"));
        QCOMPARE(right(own, "chatAge"), right(other, "chatAge"));
        QCOMPARE(left(own, "chatMenu"), left(other, "chatMenu"));
        QCOMPARE(left(own, "pinButton"), left(other, "pinButton"));
        view.grab("chatrow-detailed-columns");
    }

    // The tabs reflect the preference "recent", where a missing value counts as false. The test
    // covers the default, a tap on each tab and the translated titles.
    void viewModes()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *projects = findVisible(view.root(), "projectsTab");
        QQuickItem *recent = findVisible(view.root(), "recentTab");
        QVERIFY(projects && recent);
        // "recent" missing: the projects tab is the selected one.
        QVERIFY(!s->prefs().fields().contains("recent"));
        QVERIFY(projects->property("selected").toBool());
        QVERIFY(!recent->property("selected").toBool());
        // A tap writes the preference, also on the tab already selected.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, projects->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_VERIFY(s->prefs().fields().contains("recent"));
        // fields().value() gives an undefined value for a missing key, which is not equal to
        // false. The comparison therefore proves that the tap stored false explicitly.
        QCOMPARE(s->prefs().fields().value("recent"), QJsonValue(false));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, recent->mapToScene(QPointF(10, 10)).toPoint());
        QTRY_VERIFY(s->prefs().yes("recent"));
        QVERIFY(recent->property("selected").toBool());
        QCOMPARE(projects->width(), recent->width()); // the tabs share the width
        s->setLang("zh");
        // The tabs are looked up again after the language switch, so the check does not rely on
        // the old items having been kept. The title is read from the model entry behind the tab.
        QTRY_COMPARE(findVisible(view.root(), "projectsTab")->property("modelData").toMap().value("title").toString(),
                     QStringLiteral("项目"));
        QCOMPARE(findVisible(view.root(), "recentTab")->property("modelData").toMap().value("title").toString(),
                 QStringLiteral("最近会话"));
    }

    // Works the create menu by mouse, from the icon to an option, and checks the order of the two
    // effects.
    void createMenuClosesBeforeActing()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *create = findVisible(view.root(), "createButton");
        QVERIFY(create);
        QQuickItem *icon = findVisible(view.root(), "createIcon");
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, icon->mapToScene(QPointF(15, 15)).toPoint());
        QTRY_VERIFY(create->property("showing").toBool());
        QQuickItem *option = nullptr;
        // The options live in a popup, so they are searched in the whole window and only exist to
        // be clicked once it is open.
        QTRY_VERIFY((option = findVisible(view.window(), "option_temporary")));
        QVERIFY(findVisible(view.window(), "option_chat"));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, option->mapToScene(QPointF(20, 10)).toPoint());
        QTRY_COMPARE(s->sheet(), QStringLiteral("temporary"));
        // Not polled on purpose: when the sheet's key is set, the menu must already be closed, so
        // that menu and sheet are not open together.
        QVERIFY(!create->property("showing").toBool());
    }

    // Walks one window through home, a shared chat, a temporary project and a new chat, and checks
    // which members the bar shows for each.
    void barMembers()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        auto shown = [&](const char *name) { return findVisible(view.window(), name) != nullptr; };
        // Home: the screen's title and the online Macs; the bell's dot for two notices.
        QVERIFY(shown("barTitle") && shown("barOnline") && shown("barBellDot"));
        QVERIFY(!shown("barPin") && !shown("barProject"));
        QCOMPARE(findVisible(view.window(), "barOnlineText")->property("text").toString(), QStringLiteral("2 online"));

        // A chat: project, chat menu, pin, new chat, shared mark, preview.
        s->open("p2", "c2");
        // Only the first member is polled. Once it is there, the bar has switched over and the
        // others must be right without further waiting.
        QTRY_VERIFY(shown("barProject"));
        QVERIFY(shown("barChatMenu") && shown("barPin") && shown("barNewChatIcon") && shown("barShared") && shown("barPreview"));
        QVERIFY(!shown("barOnline") && !shown("barTitle") && !shown("barPromote"));
        QCOMPARE(findVisible(view.window(), "barChatTitle")->property("text").toString(), QStringLiteral("Refactor invoice export"));

        // A temporary chat: "Create project" instead of the new-chat symbol.
        s->open("p3", QString());
        // Opened without a chat id, so the project alone has to decide that the bar offers to
        // create a project.
        QTRY_VERIFY(shown("barPromote"));
        QVERIFY(!shown("barNewChatIcon"));

        // A new chat: no pin.
        s->open("p1", QString());
        QTRY_VERIFY(!shown("barPin"));
        QCOMPARE(findVisible(view.window(), "barChatTitle")->property("text").toString(), QStringLiteral("New chat"));

        // No notices: no dot.
        QJsonObject doc = teamDocument();
        // The dot depends on alerts and requests together, so both lists are emptied.
        doc.insert("alerts", QJsonArray());
        doc.insert("requests", QJsonArray());
        s->setState(Item(doc));
        QTRY_VERIFY(!shown("barBellDot"));
    }

    // At every width down to the window's minimum, with long names and every mix of chat
    // tools, the fixed buttons stay inside the bar (26 from the window's edge) and the chat
    // title keeps about 80 px: the texts shorten instead.
    void barFitsEveryWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("longNames");
        // Gives 4 widths x 2 languages x 5 mixes x 2 name lengths = 80 rows.
        const QList<int> widths{830, 900, 1000, 1360};
        // An empty project means the row shows the devices screen instead of a chat; a project
        // with an empty chat id opens a new chat.
        const struct { const char *name; const char *project; const char *chat; } mixes[] = {
            {"own chat", "p1", "c1"},            // pin, new chat, preview
            {"shared chat", "p2", "c2"},         // pin, new chat, shared, preview
            {"temporary shared chat", "p3", "c4"}, // pin, create project, shared, preview
            {"new temporary chat", "p3", ""},    // create project, preview
            {"devices screen", "", ""},          // title, online Macs
        };
        for (int width : widths)
            for (const QString lang : {"zh", "en"})
                for (const auto &mix : mixes)
                    for (bool longNames : {true, false})
                        QTest::addRow("%d %s %s%s", width, qPrintable(lang), mix.name, longNames ? "" : ", short names")
                            << width << lang << QString(mix.project) << QString(mix.chat) << longNames;
    }
    // Builds a document with long or short names, sends the bar through a detour of screens and
    // languages, and then measures its visible members at the final place.
    void barFitsEveryWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, lang);
        QFETCH(QString, project);
        QFETCH(QString, chat);
        QFETCH(bool, longNames);
        QJsonObject doc = teamDocument();
        const QString longName = QStringLiteral("customer-onboarding-dashboard-2026-migration");
        // All projects and chats used by the mixes get names of the same kind, so a row tests
        // purely long or purely short texts.
        for (const char *id : {"p1", "p2", "p3"})
            setIn(doc, "projects", id, "name", longNames ? longName : QStringLiteral("web"));
        for (const char *id : {"c1", "c2", "c4"})
            setIn(doc, "threads", id, "title", longNames ? QStringLiteral("在 830 像素的窗口里检查顶栏 and a very long English title too")
                                                          : QStringLiteral("修复 login"));
        // Needed for the temporary shared chat, which should show "Create project" and the shared
        // mark together.
        setIn(doc, "threads", "c4", "shared", true);
        signIn(doc);
        s->setLang(lang);

        // The screen changes once the bar is up, as it does in use: the texts' widths change
        // under a laid-out row.
        ShotWindow view(rootView, QSize(width, 580));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *bar = nullptr;
        QTRY_VERIFY((bar = findVisible(view.window(), "bar")));
        // The bar's texts change width while they are hidden (another screen, another
        // language) and must be measured afresh when they show again.
        s->setLang(lang == "zh" ? "en" : "zh");
        // The target is first opened in the other language and then left for the library, so its
        // texts are hidden when the language changes back. The short waits let the layout run
        // between the steps.
        if (!project.isEmpty()) {
            s->open(project, chat);
            QTest::qWait(30);
        }
        s->show("library");
        QTest::qWait(30);
        s->setLang(lang);
        QTest::qWait(30);
        if (project.isEmpty())
            s->show("devices");
        else
            s->open(project, chat);
        QTest::qWait(30);
        // Only the narrowest width is kept as a picture. The file name drops width and language
        // from the row's tag and turns spaces and commas into dashes: "830 zh own chat, short
        // names" gives bar-830-zh-own-chat-short-names.
        if (width == 830)
            view.grab(QStringLiteral("bar-830-%1-%2").arg(lang, QString(QTest::currentDataTag()).section(' ', 2).replace(QRegularExpression("[ ,]+"), "-")));
        // The bar's content must end 26 before the window's edge, with half a pixel allowed for
        // rounding: 804.5 at a width of 830.
        const qreal right = width - 26 + 0.5;
        int fixed = 0;
        for (const char *name : {"sidebarToggle", "barPin", "barNewChatIcon", "barPreview", "barOnline",
                                 "barFind", "barBell", "barSettings"}) {
            QQuickItem *item = findVisible(view.window(), name);
            if (!item)
                continue;
            // Members that do not belong to the current mix are skipped above, so the visible ones
            // are counted to make sure that something was measured.
            ++fixed;
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(r.left() >= -0.5 && r.right() <= right,
                     qPrintable(QStringLiteral("%1 at %2..%3 of %4").arg(name).arg(r.left()).arg(r.right()).arg(width)));
            // Being inside the bar is not enough: a fixed button that was squeezed to fit would
            // pass the position check but fail this one.
            QVERIFY2(item->width() >= item->implicitWidth() - 0.5, name);
        }
        // Five is what the smallest mixes show: on the devices screen these are the sidebar
        // toggle, the online Macs, find, the bell and the settings.
        QVERIFY(fixed >= 5);
        if (!project.isEmpty()) {
            // A short title may need less than 85 in the first place, so the smaller of 85 and its
            // own implicit width is required: a menu that needs 60 has to get 59.5.
            QQuickItem *menu = findVisible(view.window(), "barChatMenu");
            QVERIFY(menu);
            // About 80 px with its chevron, most of it for the title.
            QVERIFY2(menu->width() >= qMin(85.0, menu->implicitWidth() - 0.5), qPrintable(QString::number(menu->width())));
            // The members keep their order: nothing overlaps the chat title.
            QQuickItem *projectButton = findVisible(view.window(), "barProject");
            QVERIFY(projectButton);
            QVERIFY(projectButton->mapToScene({projectButton->width(), 0}).x() <= menu->mapToScene({0, 0}).x());
            // Short names never shorten where the row has room.
            if (!longNames && width >= 1360) {
                // Which of these are visible depends on the mix, so absent ones are passed over.
                // At 1360 with short names, those present must have their full width.
                QStringList texts{"barProject", "barChatMenu", "barPromote", "barShared"};
                for (const QString &name : texts)
                    if (QQuickItem *item = findVisible(view.window(), name))
                        QVERIFY2(item->width() >= item->implicitWidth() - 0.01, // a fraction short elides
                                 qPrintable(QStringLiteral("%1 %2 of %3").arg(name).arg(item->width()).arg(item->implicitWidth())));
            }
        }
    }

    // Compares the rows of the bar's chat menu with the document, first when it opens, then when a
    // new document arrives while it is open, and last for a temporary project.
    void barChatMenuFollowsDocument()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        s->open("p1", "c1");
        QObject *menu = nullptr;
        QTRY_VERIFY(findAny(view, "barChatMenu"));
        // A popup is a QObject but not an item, so it does not turn up in the visual tree; it is
        // found as a child object of its button.
        QVERIFY((menu = findAny(view, "barChatMenu")->findChild<QObject *>("barChats")));
        // Closed, the menu holds no rows, whatever the project holds.
        const auto rowCount = [menu] {
            // -1 keeps a missing list apart from an empty one, so the check for 0 rows cannot pass
            // by accident.
            auto *list = menu->findChild<QQuickItem *>("menuList");
            return list ? list->property("count").toInt() : -1;
        };
        QCOMPARE(rowCount(), 0);
        QMetaObject::invokeMethod(menu, "open");
        QTRY_VERIFY(menu->property("opened").toBool());
        // Of the document's chats, c1 and c3 belong to p1.
        QCOMPARE(rowCount(), 2);
        // The chats are rows of a list inside the menu, then "New chat".
        auto texts = [menu] {
            QStringList out;
            auto *list = menu->findChild<QQuickItem *>("menuList");
            if (!list)
                return QStringLiteral("<no list>");
            // The list's content item may hold more than delegates, so children that are hidden or
            // have no text are dropped.
            QList<QQuickItem *> rows = list->property("contentItem").value<QQuickItem *>()->childItems();
            rows.removeIf([](QQuickItem *row) { return !row->isVisible() || row->property("text").isNull(); });
            // Child order need not match the order on screen once rows have moved, so the rows are
            // sorted by their position before their texts are joined.
            std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
            for (QQuickItem *row : rows)
                out.append(row->property("text").toString());
            // "New chat" is an item of its own below the list. It is added only when visible,
            // which is how its absence in a temporary project shows up in the text.
            auto *newChat = menu->findChild<QQuickItem *>("menuLast");
            if (newChat && newChat->isVisible())
                out.append(newChat->property("text").toString());
            return out.join('|');
        };
        QTRY_COMPARE(texts(), QStringLiteral("Fix the login redirect loop|Explain the caching layer|New chat"));

        // The next document lists the project's chats the other way round, and adds one.
        QJsonObject doc = teamDocument();
        QJsonArray threads = doc.value("threads").toArray();
        // Has to be a QJsonValue, not auto: indexing the array gives a reference into it, which
        // would follow the next assignment and lose the first chat.
        const QJsonValue first = threads[0];
        threads[0] = threads[2];
        threads[2] = first;
        threads.append(QJsonObject{{"id", "c7"}, {"title", "Newest"}, {"p", "p1"}, {"u", "u1"}});
        doc.insert("threads", threads);
        // The menu is still open, so the visible rows have to be reordered and extended in place.
        s->setState(Item(doc));
        QTRY_COMPARE(texts(), QStringLiteral("Explain the caching layer|Fix the login redirect loop|Newest|New chat"));
        QMetaObject::invokeMethod(menu, "close");
        // Closing empties the list again, so a closed menu does not keep delegates for the
        // project's chats.
        QTRY_COMPARE(rowCount(), 0);

        // A temporary project's menu has no "New chat".
        s->open("p3", QString());
        QMetaObject::invokeMethod(menu, "open");
        QTRY_COMPARE(texts(), QStringLiteral("Quick question about regex"));
    }

    // The chat menu by keyboard: Down and Return open the next chat; Down past the last chat
    // reaches "New chat".
    void barChatMenuKeys()
    {
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        s->open("p1", "c1");
        QTRY_VERIFY(findAny(view, "barChatMenu"));
        QObject *menu = findAny(view, "barChatMenu")->findChild<QObject *>("barChats");
        QVERIFY(menu);
        QMetaObject::invokeMethod(menu, "open");
        QTRY_VERIFY(menu->property("opened").toBool());
        auto *list = menu->findChild<QQuickItem *>("menuList");
        QVERIFY(list);
        // Opening the menu has to hand the keyboard to the list; without the focus the keys below
        // would go elsewhere.
        QTRY_VERIFY(list->hasActiveFocus());
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        QTest::keyClick(view.window(), Qt::Key_Down);
        // From c1 at index 0, Down goes to c3 at index 1, which is the chat that Return then
        // opens.
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        view.grab("shell-bar-chat-menu");
        QTest::keyClick(view.window(), Qt::Key_Return);
        // Waits for "visible" to drop, which for a popup happens when closing is complete. Only
        // then is the menu opened a second time.
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(s->thread(), QStringLiteral("c3"));

        QMetaObject::invokeMethod(menu, "open");
        QTRY_VERIFY(list->hasActiveFocus());
        QTest::keyClick(view.window(), Qt::Key_Down);
        QTest::keyClick(view.window(), Qt::Key_Down); // past the last chat
        // The focus leaves the list here, since the last entry is a separate item and not one of
        // its rows.
        QTRY_VERIFY(menu->findChild<QQuickItem *>("menuLast")->hasActiveFocus());
        QTest::keyClick(view.window(), Qt::Key_Return);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(s->project(), QStringLiteral("p1"));
        // An empty thread in the same project is how the session represents a new chat.
        QVERIFY(s->thread().isEmpty());
    }

    // The chat menu is as wide as its titles need, within the bounds of every menu.
    void barChatMenuFitsItsTitles()
    {
        // Measures the titles independently of the QML and compares them with the list's width,
        // then checks the upper bound with a title that cannot fit.
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        s->open("p1", "c1");
        QTRY_VERIFY(findAny(view, "barChatMenu"));
        QObject *menu = findAny(view, "barChatMenu")->findChild<QObject *>("barChats");
        QMetaObject::invokeMethod(menu, "open");
        auto *list = menu->findChild<QQuickItem *>("menuList");
        // The width is there only after the opened menu has been laid out, so the measuring waits
        // for it.
        QTRY_VERIFY(list && list->width() > 0);
        QFont font;
        font.setPixelSize(13);
        const QFontMetricsF metrics(font);
        // Only chats of the open project are rows of this menu. Each title needs its text width
        // plus 24 px, with 1 px allowed for rounding.
        for (const Item &chat : s->chats())
            if (chat["p"] == QLatin1String("p1"))
                QVERIFY2(metrics.horizontalAdvance(chat["title"]) + 24 <= list->width() + 1, qPrintable(chat["title"]));
        // Staying below 360 shows that the width follows the titles and is not simply the maximum.
        QVERIFY(list->width() < 360);

        QJsonObject doc = s->state().fields();
        // 300 wide letters at 13 px go far beyond the limit, so the menu has to stop at exactly
        // 360.
        setIn(doc, "threads", "c3", "title", QString(300, QChar('w')));
        s->setState(Item(doc));
        QTRY_COMPARE(list->width(), 360.0);
    }

    // The document's owner flag decides whether the button for connecting a Mac is offered;
    // joining a team is open to both rows.
    void startHere_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::newRow("owner") << true;
        QTest::newRow("member") << false;
    }

    void startHere()
    {
        QFETCH(bool, owner);
        QJsonObject doc = teamDocument();
        doc.insert("owner", owner);
        // Replaces the document from init() before the view is built, so the card starts with the
        // right role.
        signIn(doc);
        ShotWindow view(QStringLiteral("import QtQuick\nimport Lumvark.Shell\n"
                                       "Item { palette.windowText: 'white'; StartHere { width: 420 } }\n"),
                        QSize(480, 320));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        // Compares presence with the flag, so one line covers both rows: shown to the owner,
        // missing for a member.
        QCOMPARE(findVisible(view.window(), "connectMac") != nullptr, owner);
        QQuickItem *join = findVisible(view.window(), "joinTeam");
        QVERIFY(join);
        s->setLang("zh");
        // The title is polled for the language switch, and the other texts must have changed along
        // with it.
        QTRY_COMPARE(findVisible(view.window(), "startTitle")->property("text").toString(), QStringLiteral("连接工作空间"));
        QCOMPARE(findVisible(view.window(), "startLine")->property("text").toString(),
                 QStringLiteral("在 Mac 上接入项目，或用邀请码加入团队"));
        QCOMPARE(join->property("text").toString(), QStringLiteral("加入团队"));
        if (owner)
            QCOMPARE(findVisible(view.window(), "connectMac")->property("text").toString(), QStringLiteral("接入此 Mac"));
        // The click goes just inside the button's corner, and its effect is read from the
        // session's sheet key, as no sheet host is part of this small scene.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, join->mapToScene(QPointF(5, 5)).toPoint());
        QTRY_COMPARE(s->sheet(), QStringLiteral("join"));
    }

    void hoverLine()
    {
        // A row whose button covers it: the highlight still sees the pointer.
        ShotWindow view(QStringLiteral(
            "import QtQuick\nimport QtQuick.Controls\nimport Lumvark.Shell\n"
            "Item { palette.windowText: 'white'\n"
            "  Item { objectName: 'plain'; width: 200; height: 40\n"
            "    HoverLine { objectName: 'plainLine' }\n"
            "    Button { anchors.fill: parent; hoverEnabled: true; flat: true } }\n"
            "  Item { y: 60; width: 200; height: 40\n"
            "    HoverLine { objectName: 'selectedLine'; selected: true } } }\n"),
            QSize(300, 200));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickItem *plain = view.find("plainLine");
        QQuickItem *selected = view.find("selectedLine");
        // The state of a highlight is visible only in the alpha of its colour: 0 at rest, about
        // 0.042 when hovered and about 0.068 when selected.
        auto alpha = [](QQuickItem *line) { return line->property("color").value<QColor>().alphaF(); };
        // Starts with the pointer at a spot outside both 200 px wide rows, so that neither is
        // hovered at first.
        QTest::mouseMove(view.window(), QPoint(250, 150));
        QTRY_COMPARE(alpha(plain), 0.0);
        QVERIFY(qAbs(alpha(selected) - 0.068) < 0.005);
        QTest::mouseMove(view.window(), QPoint(100, 20));
        QTRY_VERIFY(plain->property("over").toBool());
        // The tolerance of 0.005 is far smaller than the gap of 0.026 between hovered and
        // selected, so the two cannot be confused.
        QVERIFY(qAbs(alpha(plain) - 0.042) < 0.005);
        // y = 80 lies in the second row, which spans 60 to 100, so this one move leaves the plain
        // row and hovers the selected one.
        QTest::mouseMove(view.window(), QPoint(100, 80));
        QTRY_VERIFY(!plain->property("over").toBool());
        QCOMPARE(alpha(plain), 0.0);
        QVERIFY(qAbs(alpha(selected) - 0.068) < 0.005); // selection wins over hovering
    }
};

QTEST_MAIN(TestShellViews)
#include "tst_shellviews.moc"
