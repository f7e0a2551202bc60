// The shell walked with the keyboard: a menu fires only the rows it shows, and the window's
// shortcuts do nothing while a menu, popover or alert is open.
#include "core/session.h"
#include "fixture.h"
#include "shell/sidebarmodel.h"
#include "shots.h"
#include "workspaceview.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

namespace {

// Walks the item tree depth first and appends a parent before its children, so `out` is in tree
// order. It is not cleared first, hidden items are included, and the walk goes on below a match.
void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    if (root->objectName() == name)
        out.append(root);
    for (QQuickItem *child : root->childItems())
        collect(child, name, out);
}

// The first match in tree order that is shown; isVisible() is also false when an ancestor is
// hidden. Null means none yet, so tests that wait for the view to load call it inside QTRY_VERIFY.
QQuickItem *findVisible(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> all;
    collect(window->contentItem(), name, all);
    for (QQuickItem *item : all)
        if (item->isVisible())
            return item;
    return nullptr;
}

// The sidebar's chat row of `id`: the ChatRow whose record has that id.
QQuickItem *chatRow(QQuickWindow *window, const QString &id)
{
    // Starts from the menu buttons and climbs from each to the nearest ancestor that declares both
    // `rename` and `chat`; property() gives an invalid QVariant for a property that is not
    // declared.
    QList<QQuickItem *> buttons;
    collect(window->contentItem(), QStringLiteral("chatMenu"), buttons);
    for (QQuickItem *button : buttons)
        for (QQuickItem *up = button; up; up = up->parentItem())
            if (up->property("rename").isValid() && up->property("chat").isValid()) {
                if (up->property("chat").value<Item>().id() == id && up->isVisible())
                    return up;
                // That ancestor is the button's own row, so a different id or a hidden row ends
                // the climb and the next button is tried.
                break;
            }
    return nullptr;
}

// In scene coordinates, which QTest's mouse functions take as window positions, rounded to whole
// pixels.
QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// Drives the root view with synthetic mouse and key events, then reads the outcome from the
// Session or from QML properties. init() and cleanup() run around each data row, so a row starts
// with empty settings and a new session and need not tidy up after itself.
class TestShellKeys : public QObject
{
    Q_OBJECT

    Session *s = nullptr;

    // Fills the session from one document: `s` names the current space and `user.prefs` holds the
    // preferences. Ready is set last, when the rest is in place, and the tests call this before
    // they build the window.
    void signIn(const QJsonObject &doc)
    {
        s->setState(Item(doc));
        s->setSpace(doc.value("s").toString());
        s->setPrefs(Item(doc.value("user").toObject().value("prefs").toObject()));
        s->setReady(true);
    }

private slots:
    void initTestCase()
    {
        // These names choose the store that a default QSettings opens, so they must be set before
        // init() clears it, or another store would be emptied.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_shellkeys");
        qputenv("LUMVARK_ORIGIN", "http://127.0.0.1:19");
        initQmlModules();
    }

    void init()
    {
        QSettings().clear();
        s = new Session;
        Session::setInstance(s);
        s->setLang("en");
    }

    void cleanup()
    {
        // Cleared before the delete so that the instance does not point at a destroyed session.
        // The window is a local of the test function and is already gone by now.
        Session::setInstance(nullptr);
        delete s;
        s = nullptr;
    }

    // Each menu walked with Down until it wraps, Return on every reachable row: only the
    // rows the menu shows can act.
    void hiddenRowsNeverFire_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("another user's chat") << "row" << false << "c3" << QStringList{"pin"};
        QTest::newRow("own chat, personal space") << "row" << true << "c1" << QStringList{"pin", "rename"};
        QTest::newRow("own chat, temporary project") << "row" << false << "c4" << QStringList{"pin", "rename"};
        QTest::newRow("own shareable chat") << "row" << false << "c1" << QStringList{"pin", "rename", "share"};
        QTest::newRow("top bar, temporary project") << "bar" << false << "c4" << QStringList{"open c4"};
    }
    // Opens the menu five times, with one more Down each time before Return, and names the action
    // by its effect. A hidden row that fired would add a name that `fired` lacks.
    void hiddenRowsNeverFire()
    {
        QFETCH(QString, owner);
        QFETCH(bool, personal);
        QFETCH(QString, chat);
        QFETCH(QStringList, fired);
        QJsonObject doc = teamDocument();
        if (personal)
            setIn(doc, "spaces", doc.value("s").toString(), "personal", true);
        signIn(doc);
        const QString project = [&] {
            for (const Item &c : s->chats())
                if (c.id() == chat)
                    return c["p"];
            return QString();
        }();
        s->open(project, chat);

        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickWindow *window = view.window();
        window->requestActivate();

        QQuickItem *button = nullptr;
        QQuickItem *row = nullptr;
        if (owner == "bar") {
            // The assignment sits inside the macro so that each retry searches the tree again.
            QTRY_VERIFY((button = findVisible(window, "barChatMenu")));
        } else {
            QTRY_VERIFY((row = chatRow(window, chat)));
            QList<QQuickItem *> buttons;
            collect(row, QStringLiteral("chatMenu"), buttons);
            QVERIFY(!buttons.isEmpty());
            button = buttons.first();
        }
        QObject *menu = button->findChild<QObject *>(owner == "bar" ? "barChats" : "chatActionsMenu");
        QVERIFY(menu);

        QStringList seen;
        // Five rounds are more than the three actions of the longest expected list, so the last
        // ones come back to rows already seen.
        for (int downs = 1; downs <= 5; ++downs) {
            // Read before the menu acts, because pinning is a toggle: the change shows that it
            // fired, not the value.
            const bool pinned = s->prefs().labels("pins").contains(chat);
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(button));
            QTRY_VERIFY(menu->property("opened").toBool());
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(window, Qt::Key_Down);
            QTest::keyClick(window, Qt::Key_Return);
            // A popup stays visible until its closing transition ends; waiting for that keeps the
            // next click from meeting a menu that is still closing.
            QTRY_VERIFY(!menu->property("visible").toBool());
            QTest::qWait(20);

            QString what;
            // Each effect is undone once it is named. A `rename` left true, for example, would be
            // counted again in the next round even if that round fired nothing.
            if (s->prefs().labels("pins").contains(chat) != pinned) {
                what = "pin";
                s->pin(chat); // back as it was
            } else if (row && row->property("rename").toBool()) {
                what = "rename";
                row->setProperty("rename", false);
            } else if (row && row->property("confirm").toBool()) {
                what = "share";
                row->setProperty("confirm", false);
            } else if (owner == "bar") {
                what = "open " + s->thread();
                s->open(project, chat);
            }
            if (!what.isEmpty() && !seen.contains(what))
                seen << what;
            QTest::qWait(20);
        }
        // Sorted on both sides, so the comparison is about which actions fired and not about their
        // order.
        seen.sort();
        fired.sort();
        QCOMPARE(seen, fired);
    }

    // Quick search's backdrop takes the pointer: moving over the sidebar's rows under it
    // highlights none and shows no grip; without the overlay the same move does.
    void searchBackdropTakesThePointer_data()
    {
        QTest::addColumn<bool>("finding");
        QTest::newRow("overlay open") << true;
        QTest::newRow("overlay closed") << false;
    }
    void searchBackdropTakesThePointer()
    {
        QFETCH(bool, finding);
        signIn(teamDocument());
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickWindow *window = view.window();
        QQuickItem *sidebar = nullptr;
        QTRY_VERIFY((sidebar = findVisible(window, "sidebar")));
        auto *model = sidebar->property("model").value<SidebarModel *>();
        QVERIFY(model);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = chatRow(window, "c1")));
        s->setFinding(finding);
        // The backdrop must be up before the pointer moves, or the row could still take the hover.
        if (finding)
            QTRY_VERIFY(findVisible(window, "backdrop"));
        // Two moves, the first 40 pixels to the left, so that the pointer is seen travelling to
        // the centre.
        QTest::mouseMove(window, centre(row) - QPoint(40, 0));
        QTest::mouseMove(window, centre(row));
        // The absence of a highlight cannot be polled for, so a hover gets 50 ms to arrive. The
        // closed case can poll.
        QTest::qWait(50);
        if (finding)
            QCOMPARE(model->hoveredRow(), QString());
        else
            QTRY_COMPARE(model->hoveredRow(), QStringLiteral("c1"));
    }

    // Tooltips are the app's own: plain text on the theme's base colour, and the bell's gives
    // way to its popover.
    void bellTooltip_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void bellTooltip()
    {
        QFETCH(QString, theme);
        QJsonObject doc = teamDocument();
        // QJsonObject values are copies, so the change is written back from the inside out: theme
        // into prefs, prefs into user, user into the document.
        QJsonObject user = doc.value("user").toObject();
        QJsonObject prefs = user.value("prefs").toObject();
        prefs.insert("theme", theme);
        user.insert("prefs", prefs);
        doc.insert("user", user);
        signIn(doc);
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickWindow *window = view.window();
        QQuickItem *bell = nullptr;
        QTRY_VERIFY((bell = findVisible(window, "barBell")));
        QObject *tip = nullptr;
        // The class name of a QML type carries a generated suffix, so the tooltip is matched by
        // prefix among the bell's direct children.
        for (QObject *child : bell->children())
            if (QByteArray(child->metaObject()->className()).startsWith("Tip"))
                tip = child;
        QVERIFY(tip);
        // Starts 200 pixels below the bell so that the next move enters it and sets off the hover.
        QTest::mouseMove(window, centre(bell) + QPoint(0, 200));
        QTest::mouseMove(window, centre(bell));
        QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), 3000);
        QCOMPARE(tip->property("text").toString(), QStringLiteral("Notifications"));
        // The root view's base colour of the theme.
        QCOMPARE(tip->property("fill").value<QColor>(), QColor(theme == "dark" ? "#1B1B21" : "#FFFFFF"));
        view.grab("shell-tooltip-" + theme);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(bell));
        QTRY_VERIFY(!tip->property("visible").toBool());
        QVERIFY(bell->findChild<QObject *>("barNotifications")->property("visible").toBool());
    }

    // With a menu, popover or alert open, none of the window's shortcuts acts behind it;
    // with none open (the first row) each does.
    void shortcutsWaitForPopups_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("key");
        // Seven popup states times three keys give 21 rows. "none" is the control: without it, a
        // key that did nothing at all would pass the other rows.
        for (const char *popup : {"none", "create popover", "notifications", "chat row menu",
                                  "space menu", "top bar chat menu", "rename alert"})
            for (const char *key : {"find", "sidebar", "settings"})
                QTest::addRow("%s, %s", popup, key) << QString(popup) << QString(key);
    }
    void shortcutsWaitForPopups()
    {
        QFETCH(QString, popup);
        QFETCH(QString, key);
        signIn(teamDocument());
        s->open("p1", "c1");

        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QQuickWindow *window = view.window();
        window->requestActivate();
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = chatRow(window, "c1")));

        // Stays null for "none"; it is used further down only when a popup was asked for.
        QObject *open = nullptr;
        if (popup == "create popover") {
            QQuickItem *icon = findVisible(window, "createIcon");
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(icon));
            open = icon->parentItem()->findChild<QObject *>("createPopover");
            if (!open)
                open = findVisible(window, "createButton")->findChild<QObject *>("createPopover");
        } else if (popup == "notifications") {
            QQuickItem *bell = findVisible(window, "barBell");
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(bell));
            open = bell->findChild<QObject *>("barNotifications");
        } else if (popup == "chat row menu") {
            QList<QQuickItem *> buttons;
            collect(row, QStringLiteral("chatMenu"), buttons);
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(buttons.first()));
            open = buttons.first()->findChild<QObject *>("chatActionsMenu");
        } else if (popup == "space menu") {
            QQuickItem *button = findVisible(window, "spaceMenu");
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(button));
            open = button->findChild<QObject *>("spaceMenuPopup");
        } else if (popup == "top bar chat menu") {
            QQuickItem *button = findVisible(window, "barChatMenu");
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(button));
            open = button->findChild<QObject *>("barChats");
        } else if (popup == "rename alert") {
            // Calls the row's own function instead of going through its menu, so the alert is
            // tested without a menu having been opened.
            QMetaObject::invokeMethod(row, "openRename");
            open = row->findChild<QObject *>("renameAlert");
        }
        // `opened` turns true when the opening transition is done, so the key is not sent while
        // the popup is still on its way.
        if (popup != "none") {
            QVERIFY(open);
            QTRY_VERIFY(open->property("opened").toBool());
        }

        // Looked up while the pane is still shown: findVisible() skips hidden items, so it could
        // not find the pane after the shortcut hid it.
        QQuickItem *pane = findVisible(window, "sidebarPane");
        QVERIFY(pane);
        // On macOS Qt reports Command as ControlModifier and Control as MetaModifier, so these are
        // Command+K, Control+Command+S and Command+comma there.
        if (key == "find")
            QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        else if (key == "sidebar")
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
        else
            QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);

        const bool acts = popup == "none";
        if (acts) {
            QTRY_VERIFY(s->finding() || !pane->isVisible() || s->screen() == "account");
        } else {
            // Gives a shortcut that did get through 250 ms to show its effect before the state is
            // checked for being unchanged.
            QTest::qWait(250);
            QVERIFY(!s->finding());
            QVERIFY(pane->isVisible());
            QCOMPARE(s->screen(), QStringLiteral("chat"));
            QVERIFY(open->property("visible").toBool());
        }
    }
};

QTEST_MAIN(TestShellKeys)
#include "tst_shellkeys.moc"
