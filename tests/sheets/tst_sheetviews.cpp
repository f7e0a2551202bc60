// The sheet in the workspace: which view each key shows, focus and Return, the scope menu,
// and a form that refuses Escape, Return and clicks outside while its request runs.
#include "sessiontesting.h"
#include "sheetfixture.h"
#include "shots.h"
#include "sheets/sheetform.h"
#include "../shell/workspaceview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

namespace {

void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    if (root->objectName() == name)
        out.append(root);
    for (QQuickItem *child : root->childItems())
        collect(child, name, out);
}

QList<QQuickItem *> allVisible(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> all, shown;
    collect(window->contentItem(), name, all);
    for (QQuickItem *item : all)
        if (item->isVisible())
            shown.append(item);
    return shown;
}

QQuickItem *visible(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> shown = allVisible(window, name);
    return shown.isEmpty() ? nullptr : shown.first();
}

QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class TestSheetViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<Session> s;
    std::unique_ptr<ShotWindow> view;

    QQuickWindow *window() const { return view->window(); }

    // Opens `key` and waits for its form; null when the key shows no form.
    SheetForm *openForm(const QString &key)
    {
        s->setSheet(key);
        QQuickItem *panel = nullptr;
        if (!QTest::qWaitFor([&] { return (panel = visible(window(), "formPanel")) != nullptr; }, 3000))
            return nullptr;
        return qobject_cast<SheetForm *>(panel->property("form").value<QObject *>());
    }

    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_sheetviews");
        QSettings().clear();
        initQmlModules();
    }

    void init()
    {
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
        s = sessionAt(server->origin());
        Session::setInstance(s.get());
        const QString failed = scriptedSignIn(*s, *server, "tok", sheetDocument());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        s->setReady(true);
        server->fallback("state", [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, QJsonDocument(sheetDocument()).toJson(QJsonDocument::Compact));
        });
        view = std::make_unique<ShotWindow>(QString::fromUtf8(rootView));
        QVERIFY2(view->ok(), qPrintable(view->errors()));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void cleanup()
    {
        view.reset();
        Session::setInstance(nullptr);
        s.reset();
        server.reset();
    }

    void routes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("title");
        QTest::newRow("project") << "project" << "sheetPlaceholder" << "New project";
        QTest::newRow("promote") << "promote:p4" << "sheetPlaceholder" << "Create project from chat";
        QTest::newRow("bind device") << "bind:d1" << "sheetPlaceholder" << "Agents & folders";
        QTest::newRow("folder") << "folder" << "sheetPlaceholder" << "Connect a local folder";
        QTest::newRow("create") << "create" << "formPanel" << "Create team";
        QTest::newRow("grant") << "grant:u7" << "formPanel" << "Replace all access";
    }

    void routes()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QFETCH(QString, title);
        s->setSheet(key);
        QTRY_VERIFY(visible(window(), shown));
        QQuickItem *heading = visible(window(), "panelTitle");
        QVERIFY(heading);
        QCOMPARE(heading->property("text").toString(), title);
        // The sheet is as wide as the form.
        QCOMPARE(visible(window(), shown)->width(), 424.0);
        // The close button closes it.
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(visible(window(), "panelClose")));
        QTRY_COMPARE(s->sheet(), QString());
    }

    void fieldTakesFocusAndReturnSubmits()
    {
        server->answer("team", ScriptedServer::json(200, "{}"));
        SheetForm *form = openForm("create");
        QVERIFY(form);
        QQuickItem *field = visible(window(), "panelField");
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Return with nothing typed does nothing; Escape would still close.
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::qWait(30);
        QCOMPARE(server->count("team"), 0);
        type("  Night shift ");
        QCOMPARE(form->value(), QStringLiteral("  Night shift "));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("team"), 1);
        QCOMPARE(server->requests("team").first().json().value("name").toString(), QStringLiteral("Night shift"));
        QTRY_COMPARE(s->sheet(), QString());
    }

    void tooLongShowsTheLimit()
    {
        SheetForm *form = openForm("create");
        QVERIFY(form);
        QTRY_VERIFY(visible(window(), "panelField") && visible(window(), "panelField")->hasActiveFocus());
        QVERIFY(!visible(window(), "limitLine"));
        type(QString(49, 'x'));
        QTRY_VERIFY(visible(window(), "limitLine"));
        QCOMPARE(visible(window(), "limitLine")->property("text").toString(), QStringLiteral("Use up to 48 characters"));
        QQuickItem *main = visible(window(), "panelMain");
        QVERIFY(main && !main->isEnabled());
        QTest::keyClick(window(), Qt::Key_Backspace);
        QTRY_VERIFY(!visible(window(), "limitLine"));
        QVERIFY(main->isEnabled());
    }

    void formWithoutFieldTakesReturn()
    {
        server->answer("decide", ScriptedServer::json(200, "{}"));
        SheetForm *form = openForm("decide:u7");
        QVERIFY(form);
        QVERIFY(!visible(window(), "panelField"));
        QTRY_VERIFY(visible(window(), "formPanel")->hasActiveFocus());
        QCOMPARE(visible(window(), "scopeLabel")->property("text").toString(), QStringLiteral("Entire space"));
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("decide"), 1);
        QCOMPARE(server->requests("decide").first().json().value("u").toString(), QStringLiteral("u7"));
    }

    void workingRefusesEscapeReturnAndClickOutside()
    {
        ScriptedServer::Response hang;
        hang.hang = true;
        server->answer("team", hang);
        SheetForm *form = openForm("create");
        QVERIFY(form);
        QTRY_VERIFY(visible(window(), "panelField")->hasActiveFocus());
        type("Night shift");
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("team"), 1);
        QVERIFY(form->working());
        QTRY_VERIFY(visible(window(), "panelProgress"));
        QVERIFY(!visible(window(), "formPanel")->isEnabled());

        QTest::keyClick(window(), Qt::Key_Escape);
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(8, 8)); // outside the sheet
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(visible(window(), "panelClose")));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(visible(window(), "panelCancel")));
        QTest::qWait(50);
        QCOMPARE(s->sheet(), QStringLiteral("create"));
        QCOMPARE(server->count("team"), 1);
        QVERIFY(visible(window(), "formPanel"));
    }

    void inviteCodeShownAndReturnCopies()
    {
        server->answer("invite", ScriptedServer::json(200, R"({"code":"K7Q-22F-9ZD"})"));
        SheetForm *form = openForm("invite");
        QVERIFY(form);
        QTRY_VERIFY(visible(window(), "panelField")->hasActiveFocus());
        type("bo@example.com");
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(visible(window(), "codeView"));
        QVERIFY(!visible(window(), "panelField"));
        QCOMPARE(visible(window(), "codeText")->property("text").toString(), QStringLiteral("K7Q-22F-9ZD"));
        QVERIFY(visible(window(), "codeText")->property("selectByMouse").toBool());
        QGuiApplication::clipboard()->clear();
        QTRY_VERIFY(!form->working());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7Q-22F-9ZD"));
        QCOMPARE(s->notice(), QStringLiteral("Copied"));
        QCOMPARE(server->count("invite"), 1);
        QCOMPARE(s->sheet(), QStringLiteral("invite"));
        // The copy button does the same, and no Cancel stands beside it.
        QGuiApplication::clipboard()->clear();
        QQuickItem *copyRow = visible(window(), "copyButtons");
        QList<QQuickItem *> mains;
        collect(copyRow, "panelMain", mains);
        QCOMPARE(mains.size(), 1);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(mains.first()));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7Q-22F-9ZD"));
        QList<QQuickItem *> cancels;
        collect(copyRow, "panelCancel", cancels);
        QVERIFY(cancels.isEmpty() || !cancels.first()->isVisible());
    }

    void scopeMenuPicks()
    {
        SheetForm *form = openForm("grant:u7");
        QVERIFY(form);
        QQuickItem *menu = visible(window(), "scopeMenu");
        QVERIFY(menu);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(menu));
        QTRY_VERIFY(visible(window(), "scopeRows"));
        QList<QQuickItem *> rows;
        QTRY_VERIFY((rows = allVisible(window(), "scopeRow")).size() == 7);
        QQuickItem *web = nullptr;
        for (QQuickItem *row : rows)
            if (row->property("value").toString() == QLatin1String("p1"))
                web = row;
        QVERIFY(web);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(web));
        QTRY_COMPARE(form->scope(), QStringLiteral("p1"));
        QTRY_VERIFY(!visible(window(), "scopeRows"));
        QCOMPARE(visible(window(), "scopeLabel")->property("text").toString(), QStringLiteral("Studio Mac · Web"));
        // Escape closes the list first, then the sheet.
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre(menu));
        QTRY_VERIFY(visible(window(), "scopeRows"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!visible(window(), "scopeRows"));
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
        QTRY_VERIFY(!visible(window(), "formPanel"));
        form = openForm("invite");
        QVERIFY(form);
        QCOMPARE(form->value(), QString());
        QCOMPARE(form->scope(), QStringLiteral("*"));
    }
};

QTEST_MAIN(TestSheetViews)
#include "tst_sheetviews.moc"
