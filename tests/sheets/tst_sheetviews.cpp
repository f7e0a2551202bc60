// The sheet in the workspace: which view each key shows, focus and Return, the scope menu,
// and a form that refuses Escape, Return and clicks outside while its request runs.
#include "sheetfixture.h"
#include "design/popupcount.h"
#include "sheets/sheetform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>


// Drives a workspace window with keys and clicks and checks the outcome in three places: the items
// on screen, the sheet key held by the session, and the requests counted by the scripted server. A
// test sets a sheet key, usually through openForm(), which also hands back the form behind the
// panel so that its value can be compared with what is shown. The window follows the key with a
// delay, so positive checks wait for a condition, while checks that nothing happened first let a
// short fixed time pass.
class TestSheetViews : public QObject, SheetWorkspace
{
    Q_OBJECT

    // Opens `key` and waits for its form; null when the key shows no form.
    SheetForm *openForm(const QString &key)
    {
        s->setSheet(key);
        QQuickItem *panel = nullptr;
        // The lambda stores what it finds in panel, so the item that ended the wait is the one
        // read below.
        if (!QTest::qWaitFor([&] { return (panel = shown(window(), "formPanel")) != nullptr; }, 3000))
            return nullptr;
        // The property holds a plain QObject pointer; the cast gives null for another type, which
        // is why callers verify the form before using it.
        return qobject_cast<SheetForm *>(panel->property("form").value<QObject *>());
    }

private slots:
    void initTestCase() { initSheetApp("tst_sheetviews"); }

    // Qt Test runs this before each test function and again before each data row, so every route
    // starts in a workspace of its own.
    void init() { activeWorkspace(); }

    void cleanup() { closeWorkspace(); }

    // A key may carry an argument after a colon. It can change the title within the same view:
    // "bind" is headed "Connect Mac", "bind:d1" is headed "Agents & folders".
    void routes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qreal>("width");
        QTest::newRow("project") << "project" << "newProject" << "New project" << 424.0;
        QTest::newRow("temporary") << "temporary" << "newProject" << "Temporary chat" << 424.0;
        QTest::newRow("promote") << "promote:p4" << "newProject" << "Create project from chat" << 424.0;
        QTest::newRow("bind") << "bind" << "bindMac" << "Connect Mac" << 448.0;
        QTest::newRow("bind device") << "bind:d1" << "bindMac" << "Agents & folders" << 448.0;
        QTest::newRow("folder") << "folder" << "bindMac" << "Connect a local folder" << 448.0;
        QTest::newRow("create") << "create" << "formPanel" << "Create team" << 424.0;
        QTest::newRow("grant") << "grant:u7" << "formPanel" << "Replace all access" << 424.0;
    }

    void routes()
    {
        QFETCH(QString, key);
        QFETCH(QString, view);
        QFETCH(QString, title);
        QFETCH(qreal, width);
        s->setSheet(key);
        QTRY_VERIFY(shown(window(), view));
        QQuickItem *heading = shown(window(), "panelTitle");
        QVERIFY(heading);
        QCOMPARE(heading->property("text").toString(), title);
        // The sheet is as wide as the form.
        QCOMPARE(shown(window(), view)->width(), width);
        // The close button closes it.
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(shown(window(), "panelClose")));
        // An empty key means that no sheet is open.
        QTRY_COMPARE(s->sheet(), QString());
    }

    void fieldTakesFocusAndReturnSubmits()
    {
        // The answer is set before the form opens, so it is ready when Return sends the request.
        server->answer("team", ScriptedServer::json(200, "{}"));
        SheetForm *form = openForm("create");
        QVERIFY(form);
        QQuickItem *field = shown(window(), "panelField");
        QVERIFY(field);
        // Keys go to the item with focus, which arrives some time after the panel, so typing has
        // to wait for it.
        QTRY_VERIFY(field->hasActiveFocus());
        // Return with nothing typed does nothing; Escape would still close.
        QTest::keyClick(window(), Qt::Key_Return);
        // A request that should not be sent gives nothing to wait for; the pause gives a wrong one
        // time to reach the server.
        QTest::qWait(30);
        QCOMPARE(server->count("team"), 0);
        type("  Night shift ");
        // The form keeps the spaces as typed. They are trimmed only for the request, which carries
        // "Night shift".
        QCOMPARE(form->value(), QStringLiteral("  Night shift "));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("team"), 1);
        QCOMPARE(server->requests("team").first().json().value("name").toString(), QStringLiteral("Night shift"));
        QTRY_COMPARE(s->sheet(), QString());
    }

    // Idle, Escape closes the sheet even from the focused field, typed text and all.
    void escapeClosesWhenIdle()
    {
        SheetForm *form = openForm("join");
        QVERIFY(form);
        QTRY_VERIFY(shown(window(), "panelField")->hasActiveFocus());
        type("ABC");
        QCOMPARE(form->value(), QStringLiteral("ABC"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(s->sheet(), QString());
        QCOMPARE(server->count("join"), 0);
    }

    void tooLongShowsTheLimit()
    {
        SheetForm *form = openForm("create");
        QVERIFY(form);
        // The field is looked up twice because the condition is retried while the panel may still
        // lack it; the first lookup guards the second against null.
        QTRY_VERIFY(shown(window(), "panelField") && shown(window(), "panelField")->hasActiveFocus());
        QVERIFY(!shown(window(), "limitLine"));
        // One character over the limit of 48, so the single Backspace below brings the text back
        // to an allowed length.
        type(QString(49, 'x'));
        QTRY_VERIFY(shown(window(), "limitLine"));
        QCOMPARE(shown(window(), "limitLine")->property("text").toString(), QStringLiteral("Use up to 48 characters"));
        QQuickItem *main = shown(window(), "panelMain");
        QVERIFY(main && !main->isEnabled());
        QTest::keyClick(window(), Qt::Key_Backspace);
        QTRY_VERIFY(!shown(window(), "limitLine"));
        QVERIFY(main->isEnabled());
    }

    void formWithoutFieldTakesReturn()
    {
        server->answer("decide", ScriptedServer::json(200, "{}"));
        SheetForm *form = openForm("decide:u7");
        QVERIFY(form);
        QVERIFY(!shown(window(), "panelField"));
        // With no field to take it, focus rests on the panel itself, and that is how Return
        // reaches the form.
        QTRY_VERIFY(shown(window(), "formPanel")->hasActiveFocus());
        QCOMPARE(shown(window(), "scopeLabel")->property("text").toString(), QStringLiteral("Entire space"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("decide"), 1);
        // The part of the key after the colon travels as u: "decide:u7" sends "u7".
        QCOMPARE(server->requests("decide").first().json().value("u").toString(), QStringLiteral("u7"));
    }

    void workingRefusesEscapeReturnAndClickOutside()
    {
        // The request gets no answer during the test, so the form stays in its working state for
        // every attempt below.
        server->answer("team", hanging());
        SheetForm *form = openForm("create");
        QVERIFY(form);
        QTRY_VERIFY(shown(window(), "panelField")->hasActiveFocus());
        type("Night shift");
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("team"), 1);
        QVERIFY(form->working());
        QTRY_VERIFY(shown(window(), "panelProgress"));
        QVERIFY(!shown(window(), "formPanel")->isEnabled());

        // Each way out is tried in turn: both keys, a click outside, the close button and Cancel.
        // One that worked would clear the key or raise the request count.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(8, 8)); // outside the sheet
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(shown(window(), "panelClose")));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(shown(window(), "panelCancel")));
        QTest::qWait(50);
        QCOMPARE(s->sheet(), QStringLiteral("create"));
        QCOMPARE(server->count("team"), 1);
        QVERIFY(shown(window(), "formPanel"));
    }

    void inviteCodeShownAndReturnCopies()
    {
        server->answer("invite", ScriptedServer::json(200, R"({"code":"K7Q-22F-9ZD"})"));
        SheetForm *form = openForm("invite");
        QVERIFY(form);
        QTRY_VERIFY(shown(window(), "panelField")->hasActiveFocus());
        type("bo@example.com");
        QTest::keyClick(window(), Qt::Key_Return);
        // Unlike "create", a successful invite keeps its sheet open and swaps the field for the
        // code.
        QTRY_VERIFY(shown(window(), "codeView"));
        QVERIFY(!shown(window(), "panelField"));
        QCOMPARE(shown(window(), "codeText")->property("text").toString(), QStringLiteral("K7Q-22F-9ZD"));
        QVERIFY(shown(window(), "codeText")->property("selectByMouse").toBool());
        // Emptied first, so text left on the clipboard cannot satisfy the check below.
        QGuiApplication::clipboard()->clear();
        // Return is refused while the form works, so the key press has to wait for the request to
        // end.
        QTRY_VERIFY(!form->working());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7Q-22F-9ZD"));
        QCOMPARE(s->notice(), QStringLiteral("Copied"));
        // With the code on show Return copies instead of submitting, so there is still one
        // request.
        QCOMPARE(server->count("invite"), 1);
        QCOMPARE(s->sheet(), QStringLiteral("invite"));
        // The copy button does the same, and no Cancel stands beside it.
        QGuiApplication::clipboard()->clear();
        QQuickItem *copyRow = shown(window(), "copyButtons");
        // Searched within the copy row only, because the form's own main button has the same name.
        const QList<QQuickItem *> mains = named(copyRow, "panelMain");
        QCOMPARE(mains.size(), 1);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(mains.first()));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7Q-22F-9ZD"));
        QVERIFY(named(copyRow, "panelCancel").isEmpty());
    }

    void scopeMenuPicks()
    {
        SheetForm *form = openForm("grant:u7");
        QVERIFY(form);
        QQuickItem *menu = shown(window(), "scopeMenu");
        QVERIFY(menu);
        // The open sheet already counts, so the menu is measured against this number and not
        // against zero.
        const int popups = PopupCount::instance()->count(); // the sheet's own
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(menu));
        QTRY_VERIFY(shown(window(), "scopeRows"));
        QCOMPARE(PopupCount::instance()->count(), popups + 1); // window shortcuts wait
        QList<QQuickItem *> rows;
        QTRY_VERIFY((rows = named(window()->contentItem(), "scopeRow")).size() == 7);
        QQuickItem *web = nullptr;
        // Rows are matched by the scope they stand for, not by their label or position.
        for (QQuickItem *row : rows)
            if (row->property("value").toString() == QLatin1String("p1"))
                web = row;
        QVERIFY(web);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(web));
        QTRY_COMPARE(form->scope(), QStringLiteral("p1"));
        QTRY_VERIFY(!shown(window(), "scopeRows"));
        QTRY_COMPARE(PopupCount::instance()->count(), popups);
        QCOMPARE(shown(window(), "scopeLabel")->property("text").toString(), QStringLiteral("Studio Mac · Web"));
        // Escape closes the list first, then the sheet.
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(menu));
        QTRY_VERIFY(shown(window(), "scopeRows"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(window(), "scopeRows"));
        QCOMPARE(s->sheet(), QStringLiteral("grant:u7"));
    }

    // A new key builds a fresh form: nothing typed survives closing and reopening.
    void reopenStartsEmpty()
    {
        SheetForm *form = openForm("invite");
        QVERIFY(form);
        form->setValue("typed");
        form->setScope("d1");
        s->setSheet(QString());
        // The old panel must be gone before the key is set again; otherwise openForm() could find
        // it and return the old form.
        QTRY_VERIFY(!shown(window(), "formPanel"));
        form = openForm("invite");
        QVERIFY(form);
        QCOMPARE(form->value(), QString());
        // "*" is the scope a fresh form starts with; the earlier "d1" is gone.
        QCOMPARE(form->scope(), QStringLiteral("*"));
    }
};

QTEST_MAIN(TestSheetViews)
#include "tst_sheetviews.moc"
