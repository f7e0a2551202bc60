// Screenshots of the main window on every screen with the relay's demo data, in both
// themes and both languages, plus the popovers, the row menu and the alerts.
#include "app/themefeed.h"
#include "devrelayprocess.h"
#include "sessiontesting.h"
#include "shots.h"
#include "workspaceview.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

namespace {

// Walks the tree depth first and adds an item before its children, so the result follows
// childItems() order from the top. It goes on below a match, so nested matches are collected too.
void collect(QQuickItem *root, const std::function<bool(QQuickItem *)> &match, QList<QQuickItem *> &out)
{
    if (match(root))
        out.append(root);
    for (QQuickItem *child : root->childItems())
        collect(child, match, out);
}

// Gathers the matches first and then picks the earliest one that is visible, so a hidden twin
// ahead of it does not win. Returns null when nothing matches or when the matches are all hidden.
QQuickItem *first(QQuickWindow *window, const std::function<bool(QQuickItem *)> &match)
{
    QList<QQuickItem *> all;
    collect(window->contentItem(), match, all);
    for (QQuickItem *item : all)
        if (item->isVisible())
            return item;
    return nullptr;
}

QQuickItem *named(QQuickWindow *window, const QString &name)
{
    return first(window, [&](QQuickItem *i) { return i->objectName() == name; });
}

} // namespace

// One relay process and one signed-in session serve the whole run, so theme, space and screen
// carry over from one test to the next. A new test has to set what its pictures depend on, as the
// present ones do through look() and switchSpace().
class TestShellShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    // Session::setInstance() is given this raw pointer, so the instance has to be cleared before
    // the session is reset.
    std::unique_ptr<Session> s;
    QString personal, team;

    // The theme is saved like the user would save it, so the refreshes that follow (opening a
    // chat loads its messages) bring it back instead of the relay's old value.
    void look(const QString &theme, const QString &lang)
    {
        // Skipped when the preference already matches, which spares a round trip per picture.
        // Otherwise the edit has to finish before the refresh, so that the theme compared below is
        // the one the relay gave back.
        if (s->prefs()["theme"] != theme) {
            s->pref("theme", theme);
            QTRY_VERIFY(!s->editing());
            QVERIFY(!waitDone(s->refresh()).error);
        }
        QCOMPARE(s->theme(), theme);
        s->setLang(lang);
    }

    // Shows `screen` (opening a chat for "chat") and writes <space>-<screen>-<theme>-<lang>.
    void shoot(ShotWindow &view, const QString &space, const QString &screen, const QString &theme, const QString &lang)
    {
        look(theme, lang);
        if (screen == "chat") {
            Item chat;
            // Takes the first chat whose project is found and is not temporary; once chat is
            // filled, the isEmpty() test keeps later ones from replacing it.
            for (const Item &c : s->chats())
                if (chat.isEmpty() && !at(s->projects(), c["p"]).yes("temporary") && !at(s->projects(), c["p"]).isEmpty())
                    chat = c;
            s->open(chat["p"], chat.id());
            QTRY_VERIFY(s->state()["t"] == chat.id()); // its messages arrived
        } else {
            s->show(screen);
        }
        // The team space's chat in the dark theme and English gives shell-team-chat-dark-en. An
        // empty result from grab() fails the test.
        QVERIFY(!view.grab(QStringLiteral("shell-%1-%2-%3-%4").arg(space, screen, theme, lang), 250).isEmpty());
        // Still the look the picture is named after once the view settled.
        QCOMPARE(s->theme(), theme);
    }

private slots:
    void initTestCase()
    {
        // The default QSettings constructor picks its store by these two names, so they are set
        // before clear(), which then empties the test's own store.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_shellshots");
        QSettings().clear();
        initQmlModules();
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        // The origin comes from the running relay, so the session can only be built after start()
        // has succeeded.
        s = sessionAt(relay->origin());
        Session::setInstance(s.get());
        new ThemeFeed(s.get(), s.get());
        QVERIFY(waitDone(s->begin()).done);
        // The account is the relay's own demo account. done and error are checked separately: a
        // call that did not finish and a call that was refused both stop the run here.
        const auto login = waitTask(s->api("login", {{"email", relay->demoEmail()}, {"password", relay->demoPassword()}}));
        QVERIFY2(login.done && !login.error, qPrintable(errorName(login.error)));
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(s->signedIn());
        // The flag selects which of the two strings is assigned. Should there be several spaces of
        // one kind, the last in the list is kept.
        for (const Item &space : s->state().list("spaces"))
            (space.yes("personal") ? personal : team) = space.id();
        QVERIFY(!personal.isEmpty() && !team.isEmpty());
    }

    // Teardown runs against the order of setup: the instance pointer goes first, then the session
    // it pointed to, then the relay that session talks to.
    void cleanupTestCase()
    {
        Session::setInstance(nullptr);
        s.reset();
        relay.reset();
    }

    void screens_data()
    {
        QTest::addColumn<QString>("space");
        for (const char *space : {"personal", "team"})
            QTest::newRow(space) << space;
    }

    // Each row takes 2 themes x 2 languages x 7 screens = 28 pictures in one window, 56 for both
    // spaces. The theme is the outer loop, so a row saves it at most twice, while the cheaper
    // language switch happens more often.
    void screens()
    {
        QFETCH(QString, space);
        if (s->space() != (space == "team" ? team : personal))
            QVERIFY(!waitDone(s->switchSpace(space == "team" ? team : personal)).error);
        ShotWindow view(rootView);
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        for (const QString theme : {"dark", "light"})
            for (const QString lang : {"en", "zh"})
                for (const QString screen : {"library", "chat", "projects", "devices", "team", "usage", "account"})
                    shoot(view, space, screen, theme, lang);
    }

    // Opens one overlay at a time, mostly by setting the property behind it, and closes it again
    // before the next, so that no picture shows the overlay of the previous step.
    void overlays()
    {
        if (s->space() != team)
            QVERIFY(!waitDone(s->switchSpace(team)).error);
        auto view = std::make_unique<ShotWindow>(rootView);
        QVERIFY2(view->ok(), qPrintable(view->errors()));
        QQuickWindow *window = view->window();
        for (const QString theme : {"dark", "light"}) {
            look(theme, "en");
            s->show("library");

            QQuickItem *create = named(window, "createButton");
            QVERIFY(create);
            create->setProperty("showing", true);
            view->grab("shell-create-menu-" + theme, 250);
            create->setProperty("showing", false);

            QQuickItem *desk = named(window, "desktopWorkspace");
            desk->setProperty("notifications", true);
            view->grab("shell-notifications-" + theme, 250);
            desk->setProperty("notifications", false);

            // The actions menu of the first own chat (Pin, Rename, Share chat).
            QQuickItem *menu = first(window, [this](QQuickItem *i) {
                if (i->objectName() != "chatMenu")
                    return false;
                // The button sits two levels below the row that carries the chat property. When a
                // parent is missing, an empty Item is compared instead of dereferencing null.
                QObject *row = i->parentItem() ? i->parentItem()->parentItem() : nullptr;
                const Item chat = row ? row->property("chat").value<Item>() : Item();
                return chat["u"] == s->user().id();
            });
            QVERIFY(menu);
            // mouseClick() on a window wants window coordinates, so the centre of the button is
            // mapped to the scene first.
            QTest::mouseClick(window, Qt::LeftButton, {}, menu->mapToScene(QPointF(menu->width() / 2, menu->height() / 2)).toPoint());
            view->grab("shell-chat-menu-" + theme, 250);
            QTest::keyClick(window, Qt::Key_Escape);

            QQuickItem *row = first(window, [](QQuickItem *i) {
                // A type defined in QML gets a generated class name with a number at its end, so
                // only the fixed beginning is compared.
                return QByteArray(i->metaObject()->className()).startsWith("ChatRow_QMLTYPE");
            });
            QVERIFY(row);
            QMetaObject::invokeMethod(row, "openRename");
            view->grab("shell-rename-alert-" + theme, 250);
            // The rename alert is closed before the share alert opens on the same row.
            row->setProperty("rename", false);
            row->setProperty("confirm", true);
            view->grab("shell-share-alert-" + theme, 250);
            row->setProperty("confirm", false);

            s->setFinding(true);
            view->grab("shell-quick-search-" + theme, 250);
            s->setFinding(false);

            // An empty chat id opens the project without an existing chat.
            s->open(s->projects().first().id(), QString());
            s->setReaderOpen(true);
            view->grab("shell-chat-reader-" + theme, 250);
            s->setReaderOpen(false);
        }
        // The items found above belong to this window and must not be used after this point.
        view.reset(); // one window at a time
        // Stored before the next window is built, so that it starts without the sidebar, and
        // removed at the end so that the setting does not outlive this test.
        QSettings().setValue("hideRail", true);
        ShotWindow hidden(rootView);
        s->show("library");
        hidden.grab("shell-sidebar-hidden", 250);
        QSettings().remove("hideRail");
    }

    void pieces()
    {
        // The shared pieces side by side: view modes, the full create button with its
        // popover, the action styles, the empty-state card, badges, covers, detailed rows.
        for (const QString theme : {"dark", "light"}) {
            // The look is settled before the window exists, so the pieces are built in the right
            // theme. The QML below indexes Session.projects[0] and [1] and so counts on two
            // projects.
            look(theme, "en");
            ShotWindow view(QStringLiteral(R"(
import QtQuick
import QtQuick.Layouts
import Lumvark.App
import Lumvark.Core
import Lumvark.Shell
Rectangle {
    id: root
    readonly property bool dark: Appearance.dark
    palette.window: dark ? "#0E0E12" : "#F7F7FA"
    palette.windowText: dark ? "#FFFFFF" : "#000000"
    palette.base: dark ? "#1B1B21" : "#FFFFFF"
    color: palette.window
    ColumnLayout {
        x: 24; y: 24; width: 760; spacing: 18
        RowLayout {
            spacing: 12
            ViewModes { Layout.preferredWidth: 220 }
            CreateButton { compact: true }
            CreateButton { objectName: "full" }
            DeskAction { text: "Refresh"; symbol: "arrow.clockwise" }
            DeskAction { text: "Primary"; primary: true }
        }
        RowLayout {
            spacing: 10
            AgentLabel { agent: "codex" }
            AgentLabel { agent: "codebuddy" }
            AgentLabel { agent: "opencode" }
            AgentLabel { agent: "aider" }
            Cover { p: Session.projects[0] }
            Cover { p: Session.projects[1]; side: 19 }
            Cover { p: Session.projects[0]; side: 40 }
            Cover { p: Session.projects[1]; side: 50 }
        }
        StartHere { Layout.preferredWidth: 520 }
        Repeater {
            model: Session.chats
            ChatRow { Layout.fillWidth: true; chat: modelData; detailed: true; recent: true }
        }
    }
})"), QSize(820, 900));
            QVERIFY2(view.ok(), qPrintable(view.errors()));
            // The name tells this create button from the compact one beside it; its popover is
            // opened through the property, without a click.
            QQuickItem *full = named(view.window(), "full");
            full->setProperty("showing", true);
            view.grab("shell-pieces-" + theme, 250);
        }
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included below it.
QTEST_MAIN(TestShellShots)
#include "tst_shellshots.moc"
