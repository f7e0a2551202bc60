// The composer view where a key, a binding or the focus is the point: Return and its
// modifiers, the skill menu's keys and pointer, the focus rules, drops, the options sheet and
// the model menu.
#include "composerdata.h"
#include "conversation/composer.h"
#include "core/chatdraft.h"
#include "scriptedserver.h"
#include "shots.h"

#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using composerdata::document;
using composerdata::place;
using composerdata::setIn;

namespace {

// The composer at the bottom of a window painted like the app's; a button above it counts
// the clicks that reach it, and a field stands for quick search taking the focus.
QString scene(bool inlineHost, bool skillsBelow)
{
    // The markers are filled in one pass: %1 is inline, %2 skillsBelow and %3 the y expression.
    // With the menu below, the composer sits at y 120 so that there is room under it; otherwise y
    // is a binding that keeps it 30 pixels above the bottom edge even as its height changes, which
    // leaves the room above.
    return QStringLiteral(R"(import QtQuick
import Lumvark.Core
import Lumvark.Conversation
Rectangle {
    id: root
    color: "#0E0E12"
    palette.window: "#0E0E12"
    palette.windowText: "#FFFFFF"
    property int clicks: 0
    Rectangle {
        objectName: "elsewhere"
        x: 20; y: 20; width: 120; height: 40
        color: "grey"
        MouseArea { anchors.fill: parent; onClicked: root.clicks++ }
    }
    TextInput { objectName: "search"; x: 200; y: 20; width: 100; height: 20 }
    Chat {
        objectName: "chat"
        x: 60
        width: parent.width - 120
        y: %3
        inline: %1
        skillsBelow: %2
    }
})")
        .arg(inlineHost ? "true" : "false", skillsBelow ? "true" : "false",
             skillsBelow ? QStringLiteral("120") : QStringLiteral("parent.height - height - 30"));
}

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    return visibleNamed(root, name);
}

QColor borderColor(QQuickItem *item)
{
    // A Rectangle's border is a grouped property whose C++ type is private to Qt Quick, so the
    // colour is read through the meta-object. An item without a border gives an invalid colour.
    const QObject *pen = item->property("border").value<QObject *>();
    return pen ? pen->property("color").value<QColor>() : QColor();
}

QPoint centre(QQuickItem *item)
{
    // Scene coordinates equal window coordinates here, which is what the mouse and drag events
    // take.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// One composer on screen, its draft given once (as its host gives it).
struct View
{
    // The draft is handed over once and not bound to the session, so opening another chat later
    // leaves this composer with its old draft; focusAfterQuickSearch() relies on that. The result
    // of the activation wait is dropped on purpose: the focus checks of each test decide whether
    // the window is usable.
    explicit View(Session *s, bool inlineHost = false, bool skillsBelow = false, QSize size = QSize(1000, 640))
        : window(scene(inlineHost, skillsBelow), size)
    {
        chat = window.find(QStringLiteral("chat"));
        if (chat) {
            chat->setProperty("draft", QVariant::fromValue(s->composer()));
            field = chat->property("field").value<QQuickItem *>();
            logic = chat->property("logic").value<Composer *>();
        }
        window.window()->requestActivate();
        (void)QTest::qWaitForWindowActive(window.window());
    }
    // To be checked before the pointers below are used: they stay null when the scene fails to
    // load or lacks the expected objects.
    bool ok() const { return window.ok() && chat && field && logic; }

    // Owns the scene that the three pointers below point into, so none of them may be used after
    // the View is gone.
    ShotWindow window;
    QQuickItem *chat = nullptr;
    QQuickItem *field = nullptr;
    Composer *logic = nullptr;
};

void press(QQuickWindow *window, const QString &keys)
{
    // Takes names such as "Ctrl+Return", which becomes the Return key with the Control modifier.
    // Only the first chord of a sequence is pressed.
    const QKeyCombination key = QKeySequence::fromString(keys)[0];
    QTest::keyClick(window, key.key(), key.keyboardModifiers());
}

} // namespace

// Drives a single composer with key, mouse, drag and input method events and reads the outcome
// from the ChatDraft, the Composer behind the view and the session's notice. Each test calls
// reset() first, adjusts the draft or the session, then builds a View, which hands that draft to
// the QML composer. The Session is shared by all tests, so anything a row changes must be undone
// by the next reset() or by the row itself. Where focus must not arrive, a test waits a little
// before checking, since focus may be given late.
class TestComposerView : public QObject
{
    Q_OBJECT

    Session *s = nullptr;
    ScriptedServer loopback;

    // Returns the draft of the chat just placed, so it has to be fetched after place(). The
    // preferences are replaced as a whole, which also drops a "key" preference left by an earlier
    // row. The sending flag is not touched, so a test that may send has to wait for the send to
    // end before it returns.
    ChatDraft *reset(const QJsonObject &doc = document(), const QString &thread = {},
                     const QString &screen = QStringLiteral("chat"))
    {
        s->setFinding(false);
        s->setSheet({});
        s->setNotice({});
        s->setPrefs(Item(QJsonObject{{"theme", "dark"}}));
        place(*s, doc, QStringLiteral("p1"), thread, screen);
        ChatDraft *d = s->composer();
        d->setText({});
        d->setSkill({});
        d->setModelID({});
        d->setFiles({});
        d->setRequestID({});
        return d;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loopback.listen());
        // Has to come before the Session is made, so that the origin is in place for anything its
        // constructor reads.
        qputenv("LUMVARK_ORIGIN", loopback.origin().toUtf8());
        s = new Session(this);
        // The notices are compared with their English wording.
        s->setLang(QStringLiteral("en"));
        Session::setInstance(s);
        initQmlModules();
    }

    void keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectFrom");   // -1: the caret at the end
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<QString>("key");      // prefs "key"
        QTest::addColumn<QString>("block");    // "composing", "finding", "sheet" or ""
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after");    // the text afterwards; "*" when the text field decides
        QTest::addColumn<QString>("skill");
        QTest::addColumn<int>("matches");
        QTest::addColumn<bool>("sends");
        // The document offers three skills, in the order skills/review/SKILL.md, notes.MD,
        // codex:plan, and the highlight starts on the first. The rows that move through the menu
        // are worked out from this order.
        const QString first = QStringLiteral("skills/review/SKILL.md");
        const QStringList ret{"Return"};

        // The text is expected to remain after the send; no answer that would empty the draft is
        // scripted here.
        QTest::newRow("Return sends") << "hello" << -1 << -1 << "" << "" << ret << "hello" << "" << 0 << true;
        // Blanks and line feeds alone do not count as something to send, and Return does not add a
        // line feed either.
        QTest::newRow("Return with only blanks does nothing") << "  \n " << -1 << -1 << "" << "" << ret << "  \n "
                                                             << "" << 0 << false;
        // With the "mod" preference a plain Return belongs to the text. The caret at 5 splits
        // "hello world" after "hello", so the line feed comes before the space.
        QTest::newRow("mod: Return inserts at the caret") << "hello world" << 5 << 5 << "mod" << "" << ret
                                                         << "hello\n world" << "" << 0 << false;
        // Positions 6 to 11 cover "world", which the line feed replaces, leaving "hello " with its
        // blank.
        QTest::newRow("mod: Return replaces the selection") << "hello world" << 6 << 11 << "mod" << "" << ret
                                                           << "hello \n" << "" << 0 << false;
        QTest::newRow("mod: Return on an empty text") << "" << -1 << -1 << "mod" << "" << ret << "\n" << "" << 0 << false;
        QTest::newRow("Shift+Return inserts a line feed") << "hello" << -1 << -1 << "" << ""
                                                         << QStringList{"Shift+Return"} << "hello\n" << "" << 0 << false;
        QTest::newRow("Ctrl+Return sends whatever the key pref") << "hello" << -1 << -1 << "mod" << ""
                                                                << QStringList{"Ctrl+Return"} << "hello" << "" << 0 << true;
        QTest::newRow("Ctrl+Return with nothing to send") << "" << -1 << -1 << "" << ""
                                                         << QStringList{"Ctrl+Return"} << "" << "" << 0 << false;
        // The open menu comes before the key preference: even with "mod", Return chooses a skill
        // and inserts no line feed. Choosing also removes the slash text.
        QTest::newRow("Return chooses the first match") << "/" << -1 << -1 << "mod" << "" << ret << "" << first << 0 << false;
        QTest::newRow("Down then Return chooses the second") << "/" << -1 << -1 << "" << ""
                                                            << QStringList{"Down", "Return"} << "" << "notes.MD" << 0 << false;
        // From index 0, Up wraps to index 2, which is codex:plan.
        QTest::newRow("Up wraps to the last, Tab chooses") << "/" << -1 << -1 << "" << "" << QStringList{"Up", "Tab"}
                                                          << "" << "codex:plan" << 0 << false;
        // Three steps down go 0, 1, 2 and back to 0.
        QTest::newRow("Down past the last wraps to the first") << "/" << -1 << -1 << "" << ""
                                                              << QStringList{"Down", "Down", "Down", "Tab"} << "" << first
                                                              << 0 << false;
        // The match count of 0 is what shows the dismissal, since "/no" would otherwise match
        // notes.MD.
        QTest::newRow("Escape dismisses and keeps the text") << "/no" << -1 << -1 << "" << "" << QStringList{"Escape"}
                                                            << "/no" << "" << 0 << false;
        // Down puts the highlight on notes.MD. If the menu took Shift+Up as well, it would go back
        // to the first skill and Tab would choose that one.
        QTest::newRow("Shift+Up goes to the text") << "/" << -1 << -1 << "" << "" << QStringList{"Down", "Shift+Up", "Tab"}
                                                  << "*" << "notes.MD" << 0 << false;
        // The same idea the other way round: had the menu taken Ctrl+Down, Tab would choose
        // codex:plan.
        QTest::newRow("Ctrl+Down goes to the text") << "/" << -1 << -1 << "" << ""
                                                   << QStringList{"Down", "Ctrl+Down", "Tab"} << "*" << "notes.MD" << 0
                                                   << false;
        // With a modifier Escape is not the menu's key, so all three matches stay.
        QTest::newRow("Alt+Escape goes to the text") << "/" << -1 << -1 << "" << "" << QStringList{"Alt+Escape"} << "/"
                                                    << "" << 3 << false;
        QTest::newRow("no matches: the arrows move no highlight") << "/zzz" << -1 << -1 << "" << ""
                                                                 << QStringList{"Down", "Up"} << "/zzz" << "" << 0 << false;
        // While text is being composed, Tab must choose nothing. The text and the match count are
        // left unchecked, because the field and the input method decide them.
        QTest::newRow("an input method composing keeps the keys") << "/" << -1 << -1 << "" << "composing"
                                                                 << QStringList{"Tab", "Escape"} << "*" << "" << -1 << false;
        // Had Escape been taken, the menu would be dismissed and the count would be 0 instead of
        // 3.
        QTest::newRow("quick search open: no key taken") << "/" << -1 << -1 << "" << "finding"
                                                        << QStringList{"Escape", "Down"} << "/" << "" << 3 << false;
        QTest::newRow("a sheet open: no key taken") << "/" << -1 << -1 << "" << "sheet" << QStringList{"Escape", "Down"}
                                                   << "/" << "" << 3 << false;
    }

    void keys()
    {
        QFETCH(QString, text);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(QString, key);
        QFETCH(QString, block);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);
        QFETCH(QString, skill);
        QFETCH(int, matches);
        QFETCH(bool, sends);
        ChatDraft *d = reset();
        // Has to follow reset(), which replaces all preferences.
        s->setPrefs(Item(QJsonObject{{"key", key}}));
        d->setText(text);
        View v(s);
        QVERIFY2(v.ok(), qPrintable(v.window.errors()));
        v.field->forceActiveFocus();
        QVERIFY(v.field->hasActiveFocus());
        // The field is a QML item, so its select() is called by name. Equal start and end give a
        // bare caret with nothing selected.
        if (selectFrom < 0)
            QMetaObject::invokeMethod(v.field, "select", Q_ARG(int, text.size()), Q_ARG(int, text.size()));
        else
            QMetaObject::invokeMethod(v.field, "select", Q_ARG(int, selectFrom), Q_ARG(int, selectTo));
        if (block == QLatin1String("composing")) {
            // Preedit text with no commit leaves the composition open. The check after it makes
            // sure the field really is composing, or the row would prove nothing.
            QInputMethodEvent compose(QStringLiteral("ni"), {});
            QCoreApplication::sendEvent(v.field, &compose);
            QCOMPARE(v.field->property("preeditText").toString(), QStringLiteral("ni"));
        }
        if (block == QLatin1String("finding"))
            s->setFinding(true);
        if (block == QLatin1String("sheet"))
            s->setSheet(QStringLiteral("bind"));

        // Created after the set-up so that only changes caused by the keys count. A send may start
        // and end before the check runs, so the test counts changes instead of reading the flag.
        QSignalSpy sending(d, &ChatDraft::sendingChanged);
        for (const QString &k : keys)
            press(v.window.window(), k);
        QCOMPARE(sending.count() > 0, sends);
        if (after != QLatin1String("*"))
            QCOMPARE(d->text(), after);
        QCOMPARE(d->skill(), skill);
        if (matches >= 0)
            QCOMPARE(v.logic->skillMatches().size(), matches);
        if (!skill.isEmpty())
            QVERIFY(v.field->hasActiveFocus());   // choosing a skill keeps typing on
        if (sends)
            QVERIFY(!v.field->hasActiveFocus());   // a send takes the focus away
        // The next row uses the same session and perhaps the same draft, so a send must not still
        // be under way when it starts.
        QTRY_VERIFY(!d->sending());
    }

    void ctrlReturnAnywhereInTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("sends");
        QTest::newRow("sends from elsewhere in the window") << "hello" << false << true;
        QTest::newRow("nothing to send") << "" << false << false;
        // A queued reply already counts as under way, so the stop button stands in place of send.
        QTest::newRow("not while the stop button shows") << "hello" << true << false;
    }

    void ctrlReturnAnywhereInTheWindow()
    {
        QFETCH(QString, text);
        QFETCH(bool, running);
        QFETCH(bool, sends);
        QJsonObject doc = document();
        if (running)
            setIn(doc, "threads", 0, "status", "queued");
        // The running row has to open t13c, the chat whose status was just set; with no chat open
        // there would be no reply to stop.
        ChatDraft *d = reset(doc, running ? QStringLiteral("t13c") : QString());
        d->setText(text);
        View v(s);
        QVERIFY(v.ok());
        // With the focus in another field the key press does not go to the composer's text field,
        // so a send can only come from handling that covers the whole window.
        v.window.find(QStringLiteral("search"))->forceActiveFocus();
        QVERIFY(!v.field->hasActiveFocus());
        QSignalSpy sending(d, &ChatDraft::sendingChanged);
        press(v.window.window(), QStringLiteral("Ctrl+Return"));
        QCOMPARE(sending.count() > 0, sends);
        // Neither a send nor a refused one changes the text, and Ctrl+Return adds no line feed.
        QCOMPARE(d->text(), text);
        QTRY_VERIFY(!d->sending());
    }

    void dismissedMenuComesBackAfterAnEdit()
    {
        ChatDraft *d = reset();
        View v(s);
        QVERIFY(v.ok());
        v.field->forceActiveFocus();
        // Typed as keys, not set on the draft, so that the edits arrive the way a user's do.
        for (const char c : {'/', 'n', 'o'})
            QTest::keyClick(v.window.window(), c);
        QCOMPARE(v.logic->skillMatches(), QStringList{"notes.MD"});
        press(v.window.window(), QStringLiteral("Escape"));
        QVERIFY(v.logic->skillMatches().isEmpty());
        // The text is now "/not", which still matches. Any edit ends the dismissal.
        QTest::keyClick(v.window.window(), Qt::Key_T);
        QCOMPARE(v.logic->skillMatches(), QStringList{"notes.MD"});
        // The dismissal is not remembered by its text: returning to the very text that was
        // dismissed shows the menu again.
        press(v.window.window(), QStringLiteral("Backspace"));   // back to the dismissed text
        QCOMPARE(d->text(), QStringLiteral("/no"));
        QCOMPARE(v.logic->skillMatches(), QStringList{"notes.MD"});
    }

    void skillMenuPlacement_data()
    {
        QTest::addColumn<bool>("below");
        QTest::addColumn<int>("skills");
        // The number of rows the menu has room to show. One match comes on top of the project's
        // own skills, so 2 skills fill 3 rows, while 6 skills make 7 matches, cut to 5 rows above
        // the box or 4 below it.
        QTest::addColumn<int>("rows");
        QTest::newRow("above, fewer matches than rows") << false << 2 << 3;
        QTest::newRow("above, five rows") << false << 6 << 5;
        QTest::newRow("below on the home page, four rows") << true << 6 << 4;
    }

    void skillMenuPlacement()
    {
        QFETCH(bool, below);
        QFETCH(int, skills);
        QFETCH(int, rows);
        QJsonObject doc = document();
        QJsonArray projectSkills;
        for (int i = 0; i < skills; ++i)
            projectSkills.append(QStringLiteral("skills/s%1/SKILL.md").arg(i));
        // Replaces the project's whole skill list, so the number of matches follows from the row's
        // count.
        setIn(doc, "projects", 0, "meta", QJsonObject{{"skills", projectSkills}});
        ChatDraft *d = reset(doc, {}, below ? QStringLiteral("library") : QStringLiteral("chat"));
        // On the home page the composer is inline and its menu opens downwards, so both flags
        // change together.
        View v(s, below, below);
        QVERIFY(v.ok());
        d->setText(QStringLiteral("/"));
        QQuickItem *menu = findItem(v.chat, QStringLiteral("skillMenu"));
        QQuickItem *box = findItem(v.chat, QStringLiteral("composerBox"));
        QVERIFY(menu && box);
        // Each row is 40 pixels high and 14 more go to the margins, 7 at the top and 7 at the
        // bottom: 3 rows make 134, 4 make 174 and 5 make 214.
        QCOMPARE(menu->height(), rows * 40.0 + 14);
        // In either direction a gap of 8 pixels separates the menu from the box.
        if (below)
            QCOMPARE(menu->y(), box->y() + box->height() + 8);
        else
            QCOMPARE(menu->y() + menu->height() + 8, box->y());
        QCOMPARE(menu->x(), box->x());
        QVERIFY(menu->width() <= 420);

        // Down on the last visible row scrolls the list to show the next.
        auto *list = findItem(menu, QStringLiteral("skillList"));
        QVERIFY(list);
        // The highlight starts at index 0, so this many steps bring it to index rows, the first
        // match out of view. With only 3 matches the third step wraps to the top instead, and no
        // scrolling is expected.
        for (int i = 0; i < rows; ++i)
            v.logic->moveSkill(1);
        if (skills + 1 > rows)
            QTRY_VERIFY(list->property("contentY").toReal() > 0);
    }

    void pressOutsideDismissesAndGoesOn_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("skill");
        QTest::addColumn<int>("matches");
        QTest::addColumn<int>("clicks");
        QTest::newRow("a row chooses it") << "row" << "notes.MD" << 0 << 0;
        QTest::newRow("the popup's margin dismisses") << "margin" << "" << 0 << 0;
        QTest::newRow("elsewhere dismisses and still clicks") << "elsewhere" << "" << 0 << 1;
    }

    void pressOutsideDismissesAndGoesOn()
    {
        QFETCH(QString, where);
        QFETCH(QString, skill);
        QFETCH(int, matches);
        QFETCH(int, clicks);
        ChatDraft *d = reset();
        View v(s);
        QVERIFY(v.ok());
        v.field->forceActiveFocus();
        d->setText(QStringLiteral("/"));
        QQuickItem *menu = findItem(v.chat, QStringLiteral("skillMenu"));
        QVERIFY(menu);
        // Gives the menu a moment to lay out its rows before a click is aimed at one.
        QTest::qWait(20);
        QPoint at;
        // The row's point is the 7 pixel margin, one full row of 40 and half of the next, y 67 in
        // the menu. The margin's point, at y 3, lies inside the popup but above the first row.
        if (where == QLatin1String("row"))
            at = menu->mapToScene(QPointF(60, 7 + 40 + 20)).toPoint();   // the second row
        else if (where == QLatin1String("margin"))
            at = menu->mapToScene(QPointF(menu->width() / 2, 3)).toPoint();
        else
            at = centre(v.window.find(QStringLiteral("elsewhere")));
        QTest::mouseClick(v.window.window(), Qt::LeftButton, {}, at);
        // Choosing and dismissing both leave no matches, so it is the skill that tells them apart.
        QCOMPARE(d->skill(), skill);
        QCOMPARE(v.logic->skillMatches().size(), matches);
        // Counts what reached the button behind the composer: the press that dismisses the menu
        // must not be swallowed.
        QCOMPARE(v.window.root()->property("clicks").toInt(), clicks);
    }

    void hoverFollowsARealPointerMove()
    {
        ChatDraft *d = reset();
        View v(s);
        QVERIFY(v.ok());
        v.field->forceActiveFocus();
        d->setText(QStringLiteral("/"));
        QQuickItem *menu = visibleNamed(v.chat, QStringLiteral("skillMenu"));
        QVERIFY(menu);
        QTest::qWait(20);
        const QPoint second = menu->mapToScene(QPointF(60, 7 + 40 + 14)).toPoint();
        // Several small moves, since a pointer that merely rests over a row is not meant to take
        // the highlight. They go from y 61 to y 64 in the menu, well within the second row, which
        // spans 47 to 87.
        for (int step = 0; step < 4; ++step) {
            QTest::mouseMove(v.window.window(), second + QPoint(4 * step, step));
            QTest::qWait(10);
        }
        QTRY_COMPARE(v.logic->currentSkill(), QStringLiteral("notes.MD"));
        // The keys move the highlight away; the resting pointer does not take it back.
        press(v.window.window(), QStringLiteral("Down"));
        QCOMPARE(v.logic->currentSkill(), QStringLiteral("codex:plan"));
        // Leaves time for a late hover event, which would put the highlight back on notes.MD.
        QTest::qWait(50);
        QCOMPARE(v.logic->currentSkill(), QStringLiteral("codex:plan"));
        // Shows that Return takes the row highlighted by the keys and not the one under the
        // pointer.
        press(v.window.window(), QStringLiteral("Return"));
        QCOMPARE(d->skill(), QStringLiteral("codex:plan"));
    }

    void focusOnAppearance_data()
    {
        QTest::addColumn<bool>("inlineHost");
        QTest::addColumn<QString>("thread");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("focused");
        // An empty thread means a chat not yet begun.
        QTest::newRow("a new chat takes it") << false << "" << "" << true;
        QTest::newRow("an existing chat does not") << false << "t13c" << "" << false;
        QTest::newRow("the home page never does") << true << "" << "" << false;
        QTest::newRow("not under a sheet") << false << "" << "bind" << false;
    }

    void focusOnAppearance()
    {
        QFETCH(bool, inlineHost);
        QFETCH(QString, thread);
        QFETCH(QString, sheet);
        QFETCH(bool, focused);
        reset(document(), thread, inlineHost ? QStringLiteral("library") : QStringLiteral("chat"));
        // Set before the View is built, so that the sheet is already open when the composer
        // appears.
        s->setSheet(sheet);
        View v(s, inlineHost);
        QVERIFY(v.ok());
        if (focused)
            QTRY_VERIFY(v.field->hasActiveFocus());
        // The wait matters most in the rows that expect no focus: an immediate check would pass
        // even if the composer took the focus a moment later.
        QTest::qWait(30);
        QCOMPARE(v.field->hasActiveFocus(), focused);
    }

    void focusAfterQuickSearch_data()
    {
        QTest::addColumn<bool>("typing");
        // What happens while quick search is open; empty when nothing does.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("focused");
        QTest::newRow("typing gets it back") << true << "" << true;
        QTest::newRow("no focus before, none after") << false << "" << false;
        QTest::newRow("another chat opened") << true << "chat" << false;
        QTest::newRow("a sheet opened") << true << "sheet" << false;
    }

    void focusAfterQuickSearch()
    {
        QFETCH(bool, typing);
        QFETCH(QString, meanwhile);
        QFETCH(bool, focused);
        // An existing chat, because its composer takes no focus by itself on appearing. Focus at
        // the end can then only come from being given back.
        reset(document(), QStringLiteral("t13c"));
        View v(s);
        QVERIFY(v.ok());
        if (typing)
            v.field->forceActiveFocus();
        // Comes before the focus moves, as the field must still have it when quick search opens;
        // in the other order there would be nothing to give back.
        s->setFinding(true);
        v.window.find(QStringLiteral("search"))->forceActiveFocus();   // quick search takes it
        QVERIFY(!v.field->hasActiveFocus());
        if (meanwhile == QLatin1String("chat"))
            s->setThread({});   // its draft is not this composer's
        if (meanwhile == QLatin1String("sheet"))
            s->setSheet(QStringLiteral("join"));
        // Closing quick search is the moment at which the focus is given back or not.
        s->setFinding(false);
        if (focused)
            QTRY_VERIFY(v.field->hasActiveFocus());
        // Also catches focus that is given back first and lost again right after.
        QTest::qWait(30);
        QCOMPARE(v.field->hasActiveFocus(), focused);
    }

    void drops_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("accepted");
        // Model m1 has no vision and m2 has it. The folder and the remote address use m2, so their
        // refusal cannot come from the model.
        QTest::newRow("a text file") << "notes.txt" << "m1" << true;
        QTest::newRow("a PNG with vision") << "shot.png" << "m2" << true;
        QTest::newRow("a PNG without vision") << "shot.png" << "m1" << false;
        QTest::newRow("a folder") << "folder" << "m2" << false;
        QTest::newRow("a remote address") << "https" << "m2" << false;
    }

    void drops()
    {
        QFETCH(QString, what);
        QFETCH(QString, model);
        QFETCH(bool, accepted);
        // The drop carries only an address, so real files must exist for the composer to read. The
        // directory removes them when the row ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray("plain notes, enough of them to read\n").repeated(40));
        notes.close();
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("shot.png"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // The row's value doubles as the file name and is compared later with the name of the
        // attachment.
        const QUrl url = what == QLatin1String("https") ? QUrl(QStringLiteral("https://example.com/a.txt"))
                                                         : QUrl::fromLocalFile(dir.filePath(what));

        ChatDraft *d = reset();
        d->setModelID(model);
        View v(s);
        QVERIFY(v.ok());
        QQuickItem *box = findItem(v.chat, QStringLiteral("composerBox"));
        QQuickItem *border = findItem(v.chat, QStringLiteral("composerBorder"));
        QVERIFY(box && border);
        // Taken before the drag begins, to check afterwards that the border returns to it.
        const QColor resting = borderColor(border);
        QMimeData mime;
        mime.setUrls({url});
        const QPoint at = centre(box);

        // Sent to the window and not to an item, so that Qt Quick finds the drop target under the
        // point by itself.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.window.window(), &enter);
        // Lights up in every row, even for files that will be refused: the content is judged only
        // on the drop.
        QVERIFY(v.chat->property("dropReady").toBool());
        QTRY_COMPARE(borderColor(border), s->accent());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(v.window.window(), &leave);
        QVERIFY(!v.chat->property("dropReady").toBool());
        QTRY_COMPARE(borderColor(border), resting);

        // The leave ended the first drag, and a drop needs an entered target, so the drag has to
        // enter again.
        QCoreApplication::sendEvent(v.window.window(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v.window.window(), &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        QVERIFY(!v.chat->property("dropReady").toBool());
        if (accepted) {
            // Retried, since the attachment need not be on the draft as soon as the drop returns.
            QTRY_COMPARE(d->files().size(), 1);
            QCOMPARE(d->files().first()[QStringLiteral("name")], what);
            QVERIFY(s->notice().isEmpty());
        } else {
            // The same notice covers each refused case: no vision, a folder and a remote address.
            QCOMPARE(s->notice(), QStringLiteral("Up to 5 images or text files • 6 MB total"));
            QVERIFY(d->files().isEmpty());
        }
    }

    void optionsSheet_data()
    {
        QTest::addColumn<QString>("thread");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<bool>("canEdit");
        QTest::addColumn<QString>("model");
        // Object names to be found, or not found, inside the open sheet.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("team space, new chat, edits allowed")
            << "" << false << true << "m2" << QStringList{"filePicker", "effortPicker", "editSwitch", "shareSwitch"}
            << QStringList{"readOnly"};
        QTest::newRow("personal space: no sharing") << "" << true << true << "m2"
                                                    << QStringList{"editSwitch"} << QStringList{"shareSwitch"};
        QTest::newRow("open chat: no sharing, no efforts") << "t13c" << false << true << "o1"
                                                           << QStringList{"filePicker"}
                                                           << QStringList{"shareSwitch", "effortPicker"};
        QTest::newRow("no edit right: Read only") << "" << false << false << "m1" << QStringList{"readOnly"}
                                                  << QStringList{"editSwitch", "effortPicker"};
    }

    void optionsSheet()
    {
        QFETCH(QString, thread);
        QFETCH(bool, personal);
        QFETCH(bool, canEdit);
        QFETCH(QString, model);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QJsonObject doc = document();
        // The sharing switch depends on the kind of space, and the right to edit comes from the
        // document's "owner" value.
        setIn(doc, "spaces", 0, "personal", personal);
        doc.insert("owner", canEdit);
        ChatDraft *d = reset(doc, thread);
        // Set after reset(), which clears the chosen model.
        d->setModelID(model);
        View v(s);
        QVERIFY(v.ok());
        // The options button opens the sheet.
        QQuickItem *button = findItem(v.chat, QStringLiteral("optionsButton"));
        QVERIFY(button);
        QTest::mouseClick(v.window.window(), Qt::LeftButton, {}, centre(button));
        QTRY_VERIFY(v.chat->property("options").toBool());
        QQuickItem *sheet = nullptr;
        // Looked up from the window's content item, because the sheet is shown over the window and
        // not inside the composer.
        QTRY_VERIFY((sheet = findItem(v.window.window()->contentItem(), QStringLiteral("optionsContent"))));
        for (const QString &name : shown)
            QVERIFY2(findItem(sheet, name), qPrintable(name));
        // Checked without a retry, which means something only because the sheet's content is
        // already on screen and the expected controls were found first.
        for (const QString &name : hidden)
            QVERIFY2(!findItem(sheet, name), qPrintable(name));
        // Done has to write the closed state back to the composer's own property, or the options
        // button could not open the sheet again.
        QQuickItem *done = findItem(sheet, QStringLiteral("optionsDone"));
        QVERIFY(done);
        QTest::mouseClick(v.window.window(), Qt::LeftButton, {}, centre(done));
        QTRY_VERIFY(!v.chat->property("options").toBool());
    }

    void modelMenuChoice()
    {
        ChatDraft *d = reset();
        // Effort, skill and the edit switch are all set first, so the checks at the end can tell
        // being cleared from never having been set.
        d->setEffort(QStringLiteral("high"));
        d->setSkill(QStringLiteral("codex:plan"));
        View v(s);
        QVERIFY(v.ok());
        // The switch belongs to the Composer and not to the draft, so it can be set only once the
        // View exists.
        v.logic->setEdit(true);
        QQuickItem *button = findItem(v.chat, QStringLiteral("modelMenuButton"));
        QVERIFY(button);
        QTest::mouseClick(v.window.window(), Qt::LeftButton, {}, centre(button));
        QQuickItem *row = nullptr;
        // The rows are named by agent and model. Choosing o1 of opencode changes the agent as
        // well, which was codex.
        QTRY_VERIFY((row = findItem(v.window.window()->contentItem(), QStringLiteral("choice:opencode/o1"))));
        QTest::mouseClick(v.window.window(), Qt::LeftButton, {}, centre(row));
        QTRY_COMPARE(d->modelID(), QStringLiteral("o1"));
        QCOMPARE(d->agentID(), QStringLiteral("opencode"));
        QVERIFY(d->effort().isEmpty());
        QVERIFY(d->skill().isEmpty());   // an agent skill goes with its agent
        // Permission to edit does not carry over to another agent; it has to be switched on again.
        QVERIFY(!v.logic->edit());
        // The Composer works out its agent from the draft, so it must follow the choice without
        // being told.
        QCOMPARE(v.logic->agent().id(), QStringLiteral("opencode"));
    }
};

// The class is declared in a .cpp, so the meta-object code that the macro's test run needs comes
// from the .moc included after it.
QTEST_MAIN(TestComposerView)
#include "tst_composerview.moc"
