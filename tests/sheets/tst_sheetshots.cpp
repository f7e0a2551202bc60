// Screenshots of every small form in the workspace (empty, invalid, working, and the invite
// code shown), in both themes and both languages, written to build/shots/.
#include "sheetfixture.h"
#include "sheets/sheetform.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// The shown form panel of `key` (a closing sheet's panel may linger for a moment).
QQuickItem *formPanel(QQuickWindow *window, const QString &key)
{
    // The key tells the wanted panel from one that is still closing, and the height check passes
    // over panels that take up no room yet.
    for (QQuickItem *item : named(window->contentItem(), QStringLiteral("formPanel")))
        if (item->height() > 0 && item->property("key").toString() == key)
            return item;
    // Null is an ordinary result here: open() waits for it to know that the old panel is gone.
    return nullptr;
}

} // namespace

// One workspace serves all rows, unlike a fresh one per test, so anything left over would show in
// the next picture. open() therefore clears the sheet and the notice first, then hands back the
// new panel, whose form the test fills and submits before view->grab() writes the image.
class TestSheetShots : public QObject, SheetWorkspace
{
    Q_OBJECT

    // A fresh sheet for `key` in the given look; its form panel.
    QQuickItem *open(const QString &key, const QString &theme, const QString &lang)
    {
        // The theme and language are set before the sheet opens, so the panel is built in the look
        // it is pictured in.
        rig.look(theme, lang);
        s->setSheet(QString());
        s->setNotice(QString());
        // The last sheet's panel goes first, so it is never taken for the new one.
        if (!QTest::qWaitFor([&] { return !formPanel(view->window(), key); }, 3000))
            return nullptr;
        // Setting the key after the old panel has gone gives a new form, even when the same key is
        // opened four times in a row, so no typed text or shown code carries over.
        s->setSheet(key);
        QQuickItem *panel = nullptr;
        // Gives null if the panel has not appeared within three seconds, which the caller's
        // QVERIFY turns into a failure.
        return QTest::qWaitFor([&] { return (panel = formPanel(view->window(), key)) != nullptr; }, 3000)
            ? panel : nullptr;
    }

private slots:
    void initTestCase()
    {
        initSheetApp("tst_sheetshots");
        // Requests never answer, so a submitted form stays working; the invite code view
        // gets its answer queued.
        showWorkspace({"team", "join", "invite", "request", "decide", "grant"});
    }

    void cleanupTestCase() { closeWorkspace(); }

    // The state column decides what forms() does and expects. Each invalid row must exceed its
    // form's limit: the long name has 62 characters against 48, the join code 121 against 120, the
    // address 190 + 12 = 202 against 200, and the repeated request text well over 300. Empty rows
    // cannot be sent either, but are not too long.
    void forms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("scope");
        const QString longName = QStringLiteral("夜班团队 Night shift crew for the 3.0 release 🚀 and the whole team");
        QTest::newRow("create empty") << "create" << "empty" << "" << "";
        QTest::newRow("create invalid") << "create" << "invalid" << longName << "";
        QTest::newRow("create working") << "create" << "working" << "Night shift 夜班" << "";
        QTest::newRow("join empty") << "join" << "empty" << "" << "";
        QTest::newRow("join invalid") << "join" << "invalid" << QString(121, 'K') << "";
        QTest::newRow("join working") << "join" << "working" << "K7Q2-9ZDX-3MFA" << "";
        QTest::newRow("invite empty") << "invite" << "empty" << "" << "";
        QTest::newRow("invite invalid") << "invite" << "invalid" << QString(190, 'a') + "@example.com" << "p1";
        QTest::newRow("invite working") << "invite" << "working" << "bo@example.com" << "d1";
        QTest::newRow("invite code") << "invite" << "code" << "bo@example.com" << "p2";
        QTest::newRow("request empty") << "request" << "empty" << "" << "";
        QTest::newRow("request invalid") << "request" << "invalid" << QStringLiteral("需要访问 design-system 项目 ").repeated(20) << "";
        QTest::newRow("request working") << "request" << "working" << "design-system, for the token review" << "";
        QTest::newRow("decide empty") << "decide:u7" << "empty" << "" << "";
        QTest::newRow("decide working") << "decide:u7" << "working" << "" << "p1";
        // This scope has no label, so the picture shows the form with a scope that cannot be
        // named.
        QTest::newRow("grant empty") << "grant:u7" << "empty" << "" << "d404";
        QTest::newRow("grant working") << "grant:u7" << "working" << "" << "p2";
    }

    // Each row is pictured in two themes and two languages, so it yields four images, plus four
    // more of the copied notice in the code row.
    void forms()
    {
        QFETCH(QString, key);
        QFETCH(QString, state);
        QFETCH(QString, value);
        QFETCH(QString, scope);
        for (const QString theme : {"dark", "light"}) {
            for (const QString lang : {"zh", "en"}) {
                QQuickItem *panel = open(key, theme, lang);
                QVERIFY(panel);
                auto *form = qobject_cast<SheetForm *>(panel->property("form").value<QObject *>());
                QVERIFY(form);
                form->setValue(value);
                // An empty column keeps the form's default scope.
                if (!scope.isEmpty())
                    form->setScope(scope);
                // Both states submit the form. Only "code" gets an answer, queued before submit()
                // so that the request finds it; "working" stays unanswered and is pictured
                // mid-request.
                if (state == "working" || state == "code") {
                    if (state == "code")
                        server->answer("invite", ScriptedServer::json(200, R"({"code":"K7Q2-9ZDX-3MFA"})"));
                    form->submit();
                    if (state == "working")
                        QVERIFY(form->working());
                    else
                        QTRY_VERIFY(!form->code().isEmpty() && !form->working());
                    // The refresh took the fixture's preferences; the look is the test's.
                    rig.look(theme, lang);
                }
                // Only the invalid rows are too long. The empty ones must not show the limit
                // warning.
                QCOMPARE(form->tooLong(), state == "invalid");
                // Drops the target, so `decide:u7` gives file names such as
                // `sheet-decide-empty-dark-zh` without a colon in them.
                const QString action = key.section(':', 0, 0);
                const QString name = QStringLiteral("sheet-%1-%2-%3-%4").arg(action, state, theme, lang);
                const QString path = view->grab(name, 200);
                QVERIFY(QFileInfo::exists(path));
                // The sheet's background sits where the panel is: 0x1A1A21 dark, white light.
                const QImage shot(path);
                // A point just inside the panel's lower left corner, where the background should
                // show without any text or control over it.
                const QPointF corner = panel->mapToScene(QPointF(6, panel->height() - 6));
                const qreal ratio = shot.width() / view->window()->width();
                const QColor under = shot.pixelColor((corner * ratio).toPoint());
                // QColor::name() gives lowercase hex without alpha, hence the lowercase strings.
                QCOMPARE(under.name(), theme == "dark" ? QStringLiteral("#1a1a21") : QStringLiteral("#ffffff"));
                if (state == "code") {
                    // Copying raises the notice over the sheet, above the window's dimming.
                    form->copyCode();
                    QVERIFY(QFileInfo::exists(view->grab(QStringLiteral("sheet-invite-copied-%1-%2").arg(theme, lang), 200)));
                    // The notice lies over the sheet, so the search starts three parents above the
                    // form panel. This depends on how the panel is nested: changing the levels
                    // between them changes what is searched.
                    const QList<QQuickItem *> notices = named(panel->parentItem()->parentItem()->parentItem(), "notice");
                    QCOMPARE(notices.size(), 1);
                    QCOMPARE(notices.first()->property("text").toString(), lang == "zh" ? QStringLiteral("已复制") : QStringLiteral("Copied"));
                }
            }
        }
        // Leaves no sheet open for the test function that runs next.
        s->setSheet(QString());
    }

    // The scope menu open over the invite form.
    void scopeList()
    {
        for (const QString theme : {"dark", "light"}) {
            for (const QString lang : {"zh", "en"}) {
                QQuickItem *panel = open("invite", theme, lang);
                QVERIFY(panel);
                auto *form = qobject_cast<SheetForm *>(panel->property("form").value<QObject *>());
                // A project is chosen so that the open list is pictured with a selection other
                // than the default whole space.
                form->setScope("p2");
                const QList<QQuickItem *> menus = named(panel, "scopeMenu");
                QCOMPARE(menus.size(), 1);
                QTest::mouseClick(view->window(), Qt::LeftButton, {}, centre(menus.first()));
                // Rows are looked up in the whole window because the open menu is not confined to
                // the form panel. Seven are expected: the whole space, two devices and four
                // projects.
                QTRY_COMPARE(named(view->window()->contentItem(), "scopeRow").size(), 7);
                QVERIFY(QFileInfo::exists(view->grab(QStringLiteral("sheet-invite-scopes-%1-%2").arg(theme, lang), 200)));
                // Closes the menu before the next look is set, so it does not linger into the
                // following picture.
                QTest::keyClick(view->window(), Qt::Key_Escape);
            }
        }
        s->setSheet(QString());
    }
};

// The test needs a GUI application for its window, which QTEST_MAIN sets up before running the
// slots.
QTEST_MAIN(TestSheetShots)
#include "tst_sheetshots.moc"
