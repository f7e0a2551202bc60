// The new-project and binding sheets in the workspace: the scan's mark turns only while
// allowed and shown, focus and Return, ticking an agent, the review alert's Allow, Try again,
// and a running request that keeps the sheet open.
#include "sheetfixture.h"
#include "design/motion.h"
#include "design/theme.h"
#include "sheets/bindmacform.h"
#include "sheets/newprojectform.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {
const char kAgents[] = R"({"agents":[{"id":"codex","status":"ready","count":3},{"id":"codebuddy","status":"needs_login","count":0}],"ids":["d1"],"name":"Ada’s Mac"})";
} // namespace

class TestProjectBindViews : public QObject, SheetWorkspace
{
    Q_OBJECT

    std::unique_ptr<ScriptedHost> host;

    template<typename Form>
    Form *open(const QString &key, const char *name)
    {
        s->setSheet(key);
        QQuickItem *panel = nullptr;
        if (!QTest::qWaitFor([&] { return (panel = shown(window(), name)) != nullptr; }, 3000))
            return nullptr;
        return qobject_cast<Form *>(panel->property("form").value<QObject *>());
    }

    QObject *review() const
    {
        QQuickItem *panel = shown(window(), "bindMac");
        return panel ? panel->property("review").value<QObject *>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        initSheetApp("tst_projectbindviews");
        host = std::make_unique<ScriptedHost>(kAgents);
        QVERIFY(host->ok());
    }

    void cleanupTestCase() { host.reset(); }

    void init() { activeWorkspace({"project", "bind"}); }

    void cleanup()
    {
        Theme::instance()->setQuiet(false);
        Motion::instance()->setReduced(false);
        Theme::instance()->setReducedMotion(false);
        closeWorkspace();
    }

    void indicatorTurnsOnlyWhenAllowed_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("turning");
        QTest::newRow("motion on") << false << false << true;
        QTest::newRow("quiet") << true << false << false;
        QTest::newRow("reduced motion") << false << true << false;
    }
    void indicatorTurnsOnlyWhenAllowed()
    {
        QFETCH(bool, quiet);
        QFETCH(bool, reduced);
        QFETCH(bool, turning);
        Theme::instance()->setQuiet(quiet);
        Theme::instance()->setReducedMotion(reduced);
        QVERIFY(host->does("wait"));
        QVERIFY(open<BindMacForm>("bind", "bindMac"));
        QQuickItem *mark = nullptr;
        QTRY_VERIFY((mark = shown(window(), "agentScanIndicator")) != nullptr);
        QTRY_COMPARE(mark->property("turning").toBool(), turning);
        // Once hidden it stops: the form shows when the scan answers.
        if (turning) {
            QVERIFY(host->does("agents"));
            s->startScan();
            QTRY_VERIFY(!mark->isVisible());
            QVERIFY(!mark->property("turning").toBool());
        }
    }

    // The form takes the scan's name into the focused field; Return reviews only a valid
    // form; Allow binds with the name and the space.
    void returnReviewsAndAllowBinds()
    {
        QVERIFY(host->does("agents"));
        BindMacForm *form = open<BindMacForm>("bind", "bindMac");
        QVERIFY(form);
        QTRY_COMPARE(form->phase(), QStringLiteral("form"));
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = shown(window(), "macName")) && field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QStringLiteral("Ada’s Mac"));
        // No agent ticked yet: Return does nothing.
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::qWait(50);
        QVERIFY(!review()->property("visible").toBool());
        // The unselectable agent cannot be ticked, the ready one can.
        const QList<QQuickItem *> ticks = named(window()->contentItem(), "agentTick");
        QCOMPARE(ticks.size(), 2);
        QVERIFY(!ticks[1]->isEnabled());
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(ticks[1]));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(ticks[0]));
        QTRY_COMPARE(form->chosen(), QStringList{"codex"});
        field->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(review()->property("visible").toBool());
        QCOMPARE(review()->property("title").toString(), QStringLiteral("Allow access for Studio"));
        QQuickItem *allow = shown(window(), "alertConfirm");
        QVERIFY(allow);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(allow));
        QTRY_COMPARE(server->count("bind"), 1);
        const QJsonObject body = server->requests("bind").first().json();
        QCOMPARE(body.value("name").toString(), QStringLiteral("Ada’s Mac"));
        QCOMPARE(body.value("s").toString(), QStringLiteral("sp1"));
        QVERIFY(form->working());
        // Running: Escape keeps the sheet.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTest::qWait(50);
        QCOMPARE(s->sheet(), QStringLiteral("bind"));
        QCOMPARE(shown(window(), "panelMain")->property("enabled").toBool(), false);
    }

    // A failed scan offers Try again, which scans anew; Return does the same.
    void tryAgainScansAgain()
    {
        QVERIFY(host->does("fail"));
        BindMacForm *form = open<BindMacForm>("bind", "bindMac");
        QVERIFY(form);
        QTRY_COMPARE(form->phase(), QStringLiteral("failure"));
        QQuickItem *text = shown(window(), "scanFailureText");
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), QStringLiteral("Couldn’t check local agents. Try again."));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(form->phase(), QStringLiteral("failure")); // failed again
        QVERIFY(host->does("agents"));
        QQuickItem *retry = nullptr;
        QTRY_VERIFY((retry = shown(window(), "retryButtons")) != nullptr);
        QQuickItem *button = named(retry, "panelMain").value(0);
        QVERIFY(button);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(button));
        QTRY_COMPARE(form->phase(), QStringLiteral("form"));
    }

    // The name field has the focus; Return creates; the running request keeps the sheet.
    void newProjectReturnCreates()
    {
        NewProjectForm *form = open<NewProjectForm>("project", "newProject");
        QVERIFY(form);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = shown(window(), "projectName")) && field->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_Return); // nothing typed: nothing posted
        QTest::qWait(50);
        QCOMPARE(server->count("project"), 0);
        type(".x");
        QCOMPARE(shown(window(), "projectIssue")->property("text").toString(), QStringLiteral("Avoid a leading dot, /, \\ or :"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(server->count("project"), 0);
        QTest::keyClick(window(), Qt::Key_Home);
        QTest::keyClick(window(), Qt::Key_Delete); // the dot goes; typing goes before the x
        type("Notes");
        QVERIFY(!shown(window(), "projectIssue"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("project"), 1);
        const QJsonObject body = server->requests("project").first().json();
        QCOMPARE(body.value("name").toString(), QStringLiteral("Notesx"));
        QCOMPARE(body.value("d").toString(), QStringLiteral("d1"));
        QCOMPARE(body.value("temporary").toBool(), false);
        QVERIFY(form->working());
        QTest::keyClick(window(), Qt::Key_Escape);
        QTest::qWait(50);
        QCOMPARE(s->sheet(), QStringLiteral("project"));
    }

    // A temporary chat has no name field; Return starts it at once. The device menu lists
    // the creatable Macs only.
    void temporaryStartsAtOnce()
    {
        NewProjectForm *form = open<NewProjectForm>("temporary", "newProject");
        QVERIFY(form);
        QVERIFY(!shown(window(), "projectName"));
        QQuickItem *menu = shown(window(), "deviceMenu");
        QVERIFY(menu);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(menu));
        QTRY_COMPARE(named(window()->contentItem(), "deviceRow").size(), 1);
        QTRY_VERIFY(window()->activeFocusItem() && window()->activeFocusItem()->objectName() == "deviceRow");
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(named(window()->contentItem(), "deviceRow").size(), 0);
        QCOMPARE(s->sheet(), QStringLiteral("temporary")); // Escape closed the menu only
        QQuickItem *panel = shown(window(), "newProject");
        panel->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("project"), 1);
        const QJsonObject body = server->requests("project").first().json();
        QCOMPARE(body.value("temporary").toBool(), true);
        QCOMPARE(body.value("name").toString(), QString());
        QVERIFY(form->working());
    }
};

QTEST_MAIN(TestProjectBindViews)
#include "tst_projectbindviews.moc"
