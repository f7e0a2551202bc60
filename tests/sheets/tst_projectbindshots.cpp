// Screenshots of the new-project and binding sheets in every state (the name rules, an
// offline Mac, working; waiting for the scan, agents listed, a failed scan, a device managed
// elsewhere, a folder with its options, the review alert, a long name, syncing), in both
// themes and both languages, written to build/shots/.
#include "sheetfixture.h"
#include "sheets/bindmacform.h"
#include "sheets/newprojectform.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// The shown sheet content called `name` for `key`.
QQuickItem *content(QQuickWindow *window, const QString &name, const QString &key)
{
    // named() returns only visible items here; the height and key tests also drop a panel without
    // size and one that belongs to another sheet key.
    for (QQuickItem *item : named(window->contentItem(), name))
        if (item->height() > 0 && item->property("key").toString() == key)
            return item;
    return nullptr;
}

template<typename Form>
Form *formOf(QQuickItem *item)
{
    // Gives null for a null item, and also when the form is of another type than Form, so callers
    // check the result once.
    return item ? qobject_cast<Form *>(item->property("form").value<QObject *>()) : nullptr;
}

// ScriptedHost pastes this text between single quotes in a shell script, so an ASCII apostrophe
// would end it early; the name has a typographic one. The ids hold d1 but not d2, which goes with
// the bindMac rows where "bind:d1" reaches the form and "bind:d2" fails.
const char kAgents[] = R"({"agents":[{"id":"codex","status":"ready","count":3},{"id":"opencode","status":"catalog_ready","count":1},{"id":"codebuddy","status":"needs_login","count":0}],"ids":["d1"],"name":"Ada’s MacBook Pro 工作站"})";

} // namespace

// QObject has to be the first base for moc. One window, session and scripted host serve all rows,
// so each row starts by replacing whatever sheet the one before it left open.
class TestProjectBindShots : public QObject, SheetWorkspace
{
    Q_OBJECT

    std::unique_ptr<ScriptedHost> host;

    QQuickItem *open(const QString &name, const QString &key, const QString &theme, const QString &lang)
    {
        rig.look(theme, lang);
        s->setSheet(QString());
        s->setNotice(QString());
        // Without this wait the search below could return the panel of the previous look, which
        // has the same name and key.
        if (!QTest::qWaitFor([&] { return !content(view->window(), name, key); }, 3000))
            return nullptr;
        s->setSheet(key);
        QQuickItem *item = nullptr;
        // The lambda stores the panel it finds in item, so after a successful wait no second
        // search is needed; a timeout gives null.
        return QTest::qWaitFor([&] { return (item = content(view->window(), name, key)) != nullptr; }, 3000) ? item : nullptr;
    }

    // `dimmed`: an alert's shade lies over the sheet.
    QString grab(const QString &name, QQuickItem *panel, const QString &theme, bool dimmed = false)
    {
        const QString path = view->grab(name, 250);
        // The shade changes the colour at the corner, so for an alert only the existence of the
        // file is checked.
        if (dimmed)
            return QFileInfo::exists(path) ? path : QString();
        // The sheet's background sits under the panel's corner: 0x1A1A21 dark, white light.
        const QImage shot(path);
        const QPointF corner = panel->mapToScene(QPointF(6, panel->height() - 6));
        const qreal ratio = shot.width() / view->window()->width();
        const QString under = shot.pixelColor((corner * ratio).toPoint()).name();
        // QColor::name() gives lower-case hex, hence the lower-case literals. An image that could
        // not be loaded yields #000000, which matches neither theme, so the result is empty and
        // the caller's check fails.
        return under == (theme == "dark" ? QStringLiteral("#1a1a21") : QStringLiteral("#ffffff")) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        initSheetApp("tst_projectbindshots");
        host = std::make_unique<ScriptedHost>(kAgents);
        QVERIFY(host->ok());
        // Requests to these two paths never get an answer, which holds the forms in their working
        // state long enough to be captured.
        showWorkspace({"project", "bind"});
    }

    void cleanupTestCase()
    {
        // The window goes first, then session and server; the host is dropped last, and its
        // destructor clears the host executable.
        closeWorkspace();
        host.reset();
    }

    // An empty name or device leaves what the form chose itself. Of the states, only "working"
    // changes what the test does; the others just name the image. The issue column tells whether
    // the form must report a problem.
    void newProject_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("issue");
        // An empty name is not reported as an issue, so this row expects false.
        QTest::newRow("project empty") << "project" << "empty" << "" << "" << false;
        QTest::newRow("project ready") << "project" << "ready" << QStringLiteral("星图 Atlas v2.1") << "" << false;
        QTest::newRow("project leading dot") << "project" << "dot" << ".config" << "" << true;
        // One piece is 25 UTF-16 units, the emoji taking two, so four make 100.
        QTest::newRow("project too long") << "project" << "long"
                                          << QStringLiteral("季度报告 quarterly report 🚀 ").repeated(4) << "" << true;
        QTest::newRow("project duplicate") << "project" << "duplicate" << "WEB" << "" << true;
        QTest::newRow("project offline") << "project" << "offline" << "Docs" << "d2" << true;
        QTest::newRow("project working") << "project" << "working" << QStringLiteral("星图 Atlas") << "" << false;
        QTest::newRow("temporary") << "temporary" << "ready" << "" << "" << false;
        QTest::newRow("temporary working") << "temporary" << "working" << "" << "" << false;
        QTest::newRow("promote") << "promote:p4" << "ready" << QStringLiteral("Refactor the sign-in flow 重构登录") << "" << false;
    }
    void newProject()
    {
        QFETCH(QString, key);
        QFETCH(QString, state);
        QFETCH(QString, name);
        QFETCH(QString, device);
        QFETCH(bool, issue);
        // Each row gives four images, in the order dark-zh, dark-en, light-zh, light-en, with the
        // sheet opened anew for each.
        for (const QString theme : {"dark", "light"}) {
            for (const QString lang : {"zh", "en"}) {
                QQuickItem *panel = open("newProject", key, theme, lang);
                QVERIFY(panel);
                NewProjectForm *form = formOf<NewProjectForm>(panel);
                QVERIFY(form);
                if (!name.isEmpty())
                    form->setName(name);
                if (!device.isEmpty())
                    form->setDevice(device);
                // Checked before create(), so a working row is known to have no issue when it is
                // submitted.
                QCOMPARE(!form->issue().isEmpty(), issue);
                if (state == "working") {
                    form->create();
                    QVERIFY(form->working());
                }
                // Keeps the part before the colon: "promote:p4" gives "promote", and the image is
                // sheet-promote-ready-dark-zh.
                const QString action = key.section(':', 0, 0);
                QVERIFY(!grab(QStringLiteral("sheet-%1-%2-%3-%4").arg(action, state, theme, lang), panel, theme).isEmpty());
            }
        }
        s->setSheet(QString());
    }

    // The scan column is the mode handed to the scripted host, and phase is where the form must
    // settle. "wait" has no branch of its own in the script and falls to the sleeping default. The
    // d2 row gets a successful scan and still must end in "failure".
    void bindMac_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QByteArray>("scan");
        QTest::addColumn<QString>("phase");
        QTest::newRow("bind waiting") << "bind" << "waiting" << QByteArray("wait") << "waiting";
        QTest::newRow("bind agents") << "bind" << "agents" << QByteArray("agents") << "form";
        QTest::newRow("bind long name") << "bind" << "longname" << QByteArray("agents") << "form";
        QTest::newRow("bind review") << "bind" << "review" << QByteArray("agents") << "form";
        QTest::newRow("bind working") << "bind" << "working" << QByteArray("agents") << "form";
        QTest::newRow("bind failed") << "bind" << "failed" << QByteArray("fail") << "failure";
        QTest::newRow("device agents") << "bind:d1" << "agents" << QByteArray("agents") << "form";
        QTest::newRow("device elsewhere") << "bind:d2" << "elsewhere" << QByteArray("agents") << "failure";
        QTest::newRow("folder chosen") << "folder" << "folder" << QByteArray("agents") << "form";
    }
    void bindMac()
    {
        QFETCH(QString, key);
        QFETCH(QString, state);
        QFETCH(QByteArray, scan);
        QFETCH(QString, phase);
        // The script reads its mode when a scan runs, so the mode is written before open() shows
        // the sheet.
        QVERIFY(host->does(scan));
        const QString folder = host->filePath(QStringLiteral("work/星图 Atlas"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString theme : {"dark", "light"}) {
            for (const QString lang : {"zh", "en"}) {
                QQuickItem *panel = open("bindMac", key, theme, lang);
                QVERIFY(panel);
                BindMacForm *form = formOf<BindMacForm>(panel);
                QVERIFY(form);
                // The scan runs in a separate process, so the phase is polled; the steps below
                // need the form to have settled.
                QTRY_COMPARE(form->phase(), phase);
                // One piece is 22 characters long, so the name becomes 88.
                if (state == "longname")
                    form->setName(QStringLiteral("Ada’s MacBook Pro 工作站 ").repeated(4));
                if (state == "folder") {
                    form->chooseFolder(folder);
                    form->setHistory(true);
                }
                // Both states tick a second agent and bring up the alert. "review" leaves it open
                // for the image, while "working" closes it and connects, and the unanswered "bind"
                // request keeps the form busy.
                if (state == "review" || state == "working") {
                    form->toggleAgent("opencode", true);
                    QObject *alert = panel->property("review").value<QObject *>();
                    QVERIFY(alert);
                    QMetaObject::invokeMethod(alert, "open");
                    QTRY_VERIFY(alert->property("visible").toBool());
                    if (state == "working") {
                        QMetaObject::invokeMethod(alert, "close");
                        form->connect();
                        QVERIFY(form->working());
                    }
                }
                // "bind" and "bind:d1" both have an "agents" state; the suffix gives
                // sheet-bind-device-agents for the second, so it does not overwrite the first.
                const QString action = key.section(':', 0, 0) + (key.contains(':') ? "-device" : "");
                QVERIFY(!grab(QStringLiteral("sheet-%1-%2-%3-%4").arg(action, state, theme, lang), panel, theme, state == "review").isEmpty());
                // The alert was left open for the image, so it is closed before the next look
                // replaces the sheet.
                if (state == "review")
                    QMetaObject::invokeMethod(panel->property("review").value<QObject *>(), "close");
            }
        }
        s->setSheet(QString());
    }
};

QTEST_MAIN(TestProjectBindShots)
#include "tst_projectbindshots.moc"
