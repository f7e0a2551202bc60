/*
 * Checks the rules behind the shell without opening a window: which create options and chat
 * actions are offered, how ages, titles and counts are worded, which cover a project gets and how
 * the window is divided. The session tests mostly take teamDocument(), change a few fields, put it
 * into a local Session with load() and read the answers of an object built on that session. That
 * object is declared after the session, so it is destroyed first. Several tests then change the
 * language or the document and ask the same object again, which shows that it follows the session.
 * The layout tests need no session, but the sidebar's hidden state passes through QSettings.
 */
#include "core/session.h"
#include "fixture.h"
#include "listwatch.h"
#include "shell/barstate.h"
#include "shell/chatactions.h"
#include "shell/createoptions.h"
#include "shell/shell.h"
#include "shell/windowlayout.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <functional>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <limits>

namespace {

// A session showing a document, with its preferences and language.
void load(Session &s, const QJsonObject &doc, const QString &lang = QStringLiteral("en"))
{
    // Sets language, document, space and preferences in that order. The space comes from the
    // document's `s`, so a test that wants another space changes the document first. A document
    // without `user` gives empty preferences. It can be called again on the same session to move
    // it to another document.
    s.setLang(lang);
    s.setState(Item(doc));
    s.setSpace(doc.value("s").toString());
    s.setPrefs(Item(doc.value("user").toObject().value("prefs").toObject()));
}

} // namespace

// Each test builds its own sessions, so there is no init() or cleanup() between them. Two things
// outlive a test: the settings store, cleared once at the start, and the Session instance, which
// the test that sets it also resets.
class TestShellRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The names come first because a default QSettings picks its store by them; clearing
        // before that would empty a different store.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_shellrules");
        QSettings().clear();
    }

    // Create menu ----------------------------------------------------------------------

    void createOptions_data()
    {
        // The rows vary four rules: "project" and "temporary" need a device that can create,
        // "folder" needs the owner, "request" is for a member without such a device, and "chat"
        // needs the compact form and a usable project. `expected` also fixes the order of the
        // keys.
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("creatable");   // d1 may create and is online
        QTest::addColumn<QString>("projects"); // ids kept in the document
        QTest::addColumn<QString>("open");     // the open project
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("expected");

        QTest::newRow("owner, devices, open project") << true << true << "p1 p2 p3" << "p2" << true
                                                      << "project temporary chat divider folder";
        // The divider only separates: with nothing above "folder" it is left out. The next row
        // adds p1, so "chat" appears and the divider with it.
        QTest::newRow("owner, no devices, only temporary") << true << false << "p3" << "" << true << "folder";
        QTest::newRow("owner, no devices, a project") << true << false << "p1 p3" << "" << true << "chat divider folder";
        QTest::newRow("member, no devices, compact") << false << false << "p1" << "" << true << "chat request";
        QTest::newRow("member, no devices, full") << false << false << "p1" << "" << false << "request";
        QTest::newRow("member, no devices, no project") << false << false << "" << "" << true << "request";
        QTest::newRow("member, devices, compact") << false << true << "p1" << "" << true << "project temporary chat";
        QTest::newRow("member, devices, full") << false << true << "p1" << "" << false << "project temporary";
        // p1 could take a new chat, but the open project p3 is temporary and decides, so "chat" is
        // left out.
        QTest::newRow("open project temporary") << true << true << "p1 p3" << "p3" << true
                                                << "project temporary divider folder";
        QTest::newRow("owner, full form") << true << true << "p1" << "p1" << false << "project temporary divider folder";
    }

    // Builds the document for one row, opens the project and compares the option keys, joined by
    // spaces, with the expected string.
    void createOptions()
    {
        QFETCH(bool, owner);
        QFETCH(bool, creatable);
        QFETCH(QString, projects);
        QFETCH(QString, open);
        QFETCH(bool, compact);
        QFETCH(QString, expected);

        QJsonObject doc = teamDocument();
        doc.insert("owner", owner);
        // d2 can never create; d3 is offline: only d1 decides.
        setIn(doc, "devices", "d1", "canCreate", creatable);
        QJsonArray kept;
        // An empty string must give an empty list, not a list with one empty id, so empty parts
        // are skipped. The loop below keeps the projects in document order, whatever order the ids
        // are written in.
        const QStringList ids = projects.split(' ', Qt::SkipEmptyParts);
        for (const QJsonValue &p : doc.value("projects").toArray())
            if (ids.contains(p.toObject().value("id").toString()))
                kept.append(p);
        doc.insert("projects", kept);
        Session s;
        load(s, doc);
        // Set after load(), on the filtered document. An empty id means that no project is open.
        s.setProject(open);

        CreateOptions options(&s);
        options.setCompact(compact);
        QCOMPARE(options.keys().join(' '), expected);
    }

    // Checks the texts of the longest menu, the one createOptions() expects for an owner with
    // devices and p2 open: five entries, of which index 3 is the divider and is passed over here.
    void createOptionTexts()
    {
        Session s;
        load(s, teamDocument(), "zh");
        s.setProject("p2");
        CreateOptions options(&s);
        options.setCompact(true);
        const QVariantList list = options.options();
        QCOMPARE(list.size(), 5);
        QCOMPARE(list[0].toMap().value("title").toString(), QStringLiteral("新建项目"));
        QCOMPARE(list[0].toMap().value("symbol").toString(), QStringLiteral("folder"));
        QCOMPARE(list[1].toMap().value("title").toString(), QStringLiteral("临时会话"));
        QCOMPARE(list[2].toMap().value("title").toString(), QStringLiteral("新会话"));
        // New chat names its target project.
        QCOMPARE(list[2].toMap().value("subtitle").toString(), QStringLiteral("billing-service"));
        QCOMPARE(list[2].toMap().value("symbol").toString(), QStringLiteral("square.and.pencil"));
        QCOMPARE(list[4].toMap().value("title").toString(), QStringLiteral("接入本地目录"));
        // The same object is read again after the language change, so the texts must not be fixed
        // at construction.
        s.setLang("en");
        QCOMPARE(options.options()[4].toMap().value("title").toString(), QStringLiteral("Connect a local folder"));
    }

    // Runs choices through one CreateOptions object and reads their effect from the session: a
    // sheet name for "temporary", an opened project with an empty thread for "chat".
    void createOptionActions()
    {
        Session s;
        load(s, teamDocument());
        CreateOptions options(&s);
        options.setCompact(true);
        options.choose("temporary");
        QCOMPARE(s.sheet(), QStringLiteral("temporary"));
        // Emptied so that the later check for an empty sheet cannot be met or spoilt by
        // "temporary".
        s.setSheet({});
        // New chat without an open project opens a new chat in the first usable project.
        options.choose("chat");
        QCOMPARE(s.screen(), QStringLiteral("chat"));
        QCOMPARE(s.project(), QStringLiteral("p1"));
        QCOMPARE(s.thread(), QString());
        // An option the menu does not offer does nothing.
        QJsonObject doc = teamDocument();
        // A member is not offered "folder". The object is the one built for the owner, so choose()
        // has to go by the document loaded now.
        doc.insert("owner", false);
        load(s, doc);
        options.choose("folder");
        QCOMPARE(s.sheet(), QString());
    }

    // Chat row -------------------------------------------------------------------------

    void chatAge_data()
    {
        // Whole units, cut and not rounded: 3599 s is 59.98 minutes and reads "59m", 86399 s is
        // 23.99 hours and reads "23h". The rows sit on both sides of each change of unit. A
        // negative age, from a time in the future, reads "now".
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("zh");
        QTest::newRow("0 s") << qint64(0) << "now" << "刚刚";
        QTest::newRow("59 s") << qint64(59) << "now" << "刚刚";
        QTest::newRow("60 s") << qint64(60) << "1m" << "1 分钟";
        QTest::newRow("5 min") << qint64(300) << "5m" << "5 分钟";
        QTest::newRow("3599 s") << qint64(3599) << "59m" << "59 分钟";
        QTest::newRow("3600 s") << qint64(3600) << "1h" << "1 小时";
        QTest::newRow("86399 s") << qint64(86399) << "23h" << "23 小时";
        QTest::newRow("a day") << qint64(86400) << "1d" << "1 天";
        QTest::newRow("ten days") << qint64(864000 + 5) << "10d" << "10 天";
        QTest::newRow("the future") << qint64(-7200) << "now" << "刚刚";
    }

    void chatAge()
    {
        QFETCH(qint64, age);
        QFETCH(QString, en);
        QFETCH(QString, zh);
        // A fixed time makes the rows independent of the clock. `updated` is this time less the
        // age, so for an age of 300 the record holds 1699999700.
        const qint64 now = 1700000000;
        Session s;
        load(s, teamDocument());
        ChatActions row(&s);
        row.setChat(Item(QJsonObject{{"id", "c"}, {"updated", double(now - age)}}));
        row.setNow(now);
        QCOMPARE(row.age(), en);
        s.setLang("zh");
        QCOMPARE(row.age(), zh);
    }

    // 1700000000 / 86400 is 19675.9, cut to 19675 days. There is no larger unit than the day, and
    // the last argument, false, gives the English form.
    void chatAgeWithoutUpdated()
    {
        // A record without "updated" counts from 1970.
        QCOMPARE(ChatActions::ageText(0, 1700000000, false), QStringLiteral("19675d"));
    }

    // The two past rows expect the largest qint64 in days: 9223372036854775807 / 86400 is cut to
    // 106751991167300. Subtracting the lowest qint64 from the current time would pass that
    // maximum, so the age has to stop there. Doubles such as 1e300 do not fit a qint64 at all, and
    // converting one without a range check is undefined in C++.
    void chatAgeExtremes_data()
    {
        QTest::addColumn<double>("updated");
        QTest::addColumn<QString>("en");
        QTest::newRow("far past") << -1e300 << "106751991167300d";
        QTest::newRow("lowest whole number") << double(std::numeric_limits<qint64>::min()) << "106751991167300d";
        QTest::newRow("far future") << 1e300 << "now";
    }

    void chatAgeExtremes()
    {
        // Whatever "updated" holds, the stamp is a count, never an overflow.
        QFETCH(double, updated);
        QFETCH(QString, en);
        Session s;
        load(s, teamDocument());
        ChatActions row(&s);
        row.setChat(Item(QJsonObject{{"id", "c"}, {"updated", updated}}));
        row.setNow(1700000000);
        QCOMPARE(row.age(), en);
    }

    void chatMenu_data()
    {
        // A chat of another user can only be pinned. Renaming needs one's own chat, and sharing
        // also needs a team space and a project that is not temporary. The titles depend on the
        // chat's state, so c2, pinned and shared, reads "Unpin" and "Make private" under the same
        // keys.
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("titles");

        QTest::newRow("own, team, private") << "c1" << "team1" << "pin rename share" << "Pin|Rename|Share chat";
        QTest::newRow("own, team, shared, pinned") << "c2" << "team1" << "pin rename share" << "Unpin|Rename|Make private";
        QTest::newRow("someone else's") << "c3" << "team1" << "pin" << "Pin";
        QTest::newRow("own, personal space") << "c1" << "home1" << "pin rename" << "Pin|Rename";
        QTest::newRow("own, temporary project") << "c4" << "team1" << "pin rename" << "Pin|Rename";
        // A missing folder, or a project outside the space in the next row, does not take sharing
        // away; a temporary project does.
        QTest::newRow("own, missing folder") << "c5" << "team1" << "pin rename share" << "Pin|Rename|Share chat";
        QTest::newRow("own, project not in space") << "c6" << "team1" << "pin rename share" << "Pin|Rename|Share chat";
    }

    void chatMenu()
    {
        QFETCH(QString, chat);
        QFETCH(QString, space);
        QFETCH(QString, expected);
        QFETCH(QString, titles);

        QJsonObject doc = teamDocument();
        // Changed before load(), which passes the document's `s` on to the session as the current
        // space.
        doc.insert("s", space);
        Session s;
        load(s, doc);
        ChatActions row(&s);
        row.setChat(at(s.chats(), chat));
        QCOMPARE(row.menuKeys().join(' '), expected);
        // Keys and titles are compared separately: the keys say which actions are offered, the
        // titles how they read for this chat. The titles are joined with a bar because they
        // contain spaces.
        QStringList texts;
        for (const QVariant &entry : row.menu())
            texts.append(entry.toMap().value("title").toString());
        QCOMPARE(texts.join('|'), titles);
        // own() must agree with the menu: it is true in exactly the rows that offer "rename".
        QCOMPARE(row.own(), expected.contains("rename"));
    }

    // Moves one ChatActions object through three chats with setChat(), so a value kept from the
    // chat before would show up as a wrong text.
    void chatRowTexts()
    {
        Session s;
        load(s, teamDocument(), "zh");
        ChatActions row(&s);
        row.setChat(at(s.chats(), "c3"));
        // An empty model still gets the separator.
        QCOMPARE(row.detail(), QStringLiteral("OpenCode · "));
        QVERIFY(row.running());
        // shareTitle() answers from the chat alone: c3 belongs to someone else and its menu has no
        // share entry, yet the title is still given.
        QCOMPARE(row.shareTitle(), QStringLiteral("设为私有"));
        row.setChat(at(s.chats(), "c1"));
        QCOMPARE(row.shareTitle(), QStringLiteral("共享全部历史和附件"));
        QCOMPARE(row.menu()[0].toMap().value("title").toString(), QStringLiteral("置顶"));
        QCOMPARE(row.project()["name"], QStringLiteral("lumvark-web"));
        row.setChat(at(s.chats(), "c2"));
        QVERIFY(!row.running());
        QVERIFY(row.pinned());
        QCOMPARE(row.menu()[0].toMap().value("title").toString(), QStringLiteral("取消置顶"));
    }

    void chatRowFollowsSession()
    {
        Session s;
        load(s, teamDocument());
        ChatActions row(&s);
        row.setChat(at(s.chats(), "c1"));
        // Created after setChat(), so that the signals counted come from the language change. At
        // least one is required; the exact number is not part of the rule.
        QSignalSpy changed(&row, &ChatActions::changed);
        s.setLang("zh");
        QVERIFY(changed.count() >= 1);
        QCOMPARE(row.menu()[0].toMap().value("title").toString(), QStringLiteral("置顶"));
    }

    // Shared rows ----------------------------------------------------------------------

    void agents_data()
    {
        // Ids are matched exactly, case included. An unknown id is its own name and gets colour 4
        // and the glyph "code": "Codex" reads right because it is passed through, and its colour
        // shows that it was not matched. "codebuddy" is the row whose name differs from its id by
        // more than case.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("color");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("codex") << "codex" << "Codex" << 1 << "codex";
        QTest::newRow("codebuddy") << "codebuddy" << "WorkBuddy" << 2 << "codebuddy";
        QTest::newRow("opencode") << "opencode" << "OpenCode" << 4 << "code";
        QTest::newRow("capitalised") << "Codex" << "Codex" << 4 << "code";
        QTest::newRow("empty") << "" << "" << 4 << "code";
        QTest::newRow("other") << "aider" << "aider" << 4 << "code";
    }

    void agents()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(int, color);
        QFETCH(QString, glyph);
        QCOMPARE(Shell::agentName(id), name);
        QCOMPARE(Shell::agentColorIndex(id), color);
        QCOMPARE(Shell::agentGlyph(id), glyph);
    }

    // A project's cover is its position in the document modulo 4: p4 at index 3 gets cover3, p5 at
    // index 4 starts again with cover0 and the added p6 at index 5 gets cover1. An id that is not
    // in the list gets cover0.
    void covers()
    {
        Session s;
        QJsonObject doc = teamDocument();
        QJsonArray projects = doc.value("projects").toArray();
        projects.append(QJsonObject{{"id", "p6"}});
        doc.insert("projects", projects);
        load(s, doc);
        // The manual order does not change a project's picture.
        s.setPrefs(Item(QJsonObject{{"projectOrder", QJsonArray{"p6", "p5"}}}));
        const Item list = s.state();
        QCOMPARE(Shell::coverName(list, "p1"), QStringLiteral("cover0"));
        QCOMPARE(Shell::coverName(list, "p4"), QStringLiteral("cover3"));
        QCOMPARE(Shell::coverName(list, "p5"), QStringLiteral("cover0"));
        QCOMPARE(Shell::coverName(list, "p6"), QStringLiteral("cover1"));
        QCOMPARE(Shell::coverName(list, "nowhere"), QStringLiteral("cover0"));
        // The radius is 0.23 of the size, at most 10: 19 gives 4.37, 40 gives 9.2, and 50 would
        // give 11.5 but stops at 10. A size of 0 gives 7.36, the radius for a size of 32.
        QCOMPARE(Shell::coverRadius(19), 4.37);
        QCOMPARE(Shell::coverRadius(40), 9.2);
        QCOMPARE(Shell::coverRadius(50), 10.0);
        QCOMPARE(Shell::coverRadius(0), 7.36);
    }

    // What covers read in QML: the session's current document, followed from one document
    // to the next.
    void coversFollowDocuments()
    {
        Session s;
        Session::setInstance(&s);
        // Shell is built without a session argument, so the instance is set before it. A failing
        // QCOMPARE returns from the function at once; the guard resets the instance even then, and
        // before `s` is destroyed because it was declared later.
        const auto reset = qScopeGuard([] { Session::setInstance(nullptr); });
        QJsonObject doc = teamDocument();
        load(s, doc);
        Shell shell;
        // Watches from after the first load, so the count below belongs to the second document
        // alone.
        QSignalSpy changed(&shell, &Shell::coversChanged);
        // covers() is handed in as an argument so that a QML binding depends on it: when the
        // number changes, the binding calls cover() again.
        QCOMPARE(shell.cover("p1", shell.covers()), QStringLiteral("cover0"));
        QCOMPARE(shell.cover("p4", shell.covers()), QStringLiteral("cover3"));
        QCOMPARE(shell.cover("nowhere", shell.covers()), QStringLiteral("cover0"));

        // p4 moves to the front of the next document.
        QJsonArray projects = doc.value("projects").toArray();
        // Index 3 is p4. Put in front, it takes cover0, and p1 moves from index 0 to index 1 and
        // so to cover1.
        const QJsonValue p4 = projects.takeAt(3);
        projects.prepend(p4);
        doc.insert("projects", projects);
        doc.insert("revision", "r-next");
        const int before = shell.covers();
        load(s, doc);
        // load() sets the language, document, space and preferences, yet the covers may be
        // announced just once for the whole of it.
        QCOMPARE(changed.count(), 1);
        QVERIFY(shell.covers() != before);
        QCOMPARE(shell.cover("p4", shell.covers()), QStringLiteral("cover0"));
        QCOMPARE(shell.cover("p1", shell.covers()), QStringLiteral("cover1"));
    }

    // Values of the shell -----------------------------------------------------

    void handle_data()
    {
        // The handle is the text before the first @. "a@b@c" therefore gives "a" and not "a@b",
        // "@host" gives an empty handle, and an address without an @ is returned whole.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("handle");
        QTest::newRow("one at") << "ann.lee@example.com" << "ann.lee";
        QTest::newRow("two ats") << "a@b@c" << "a";
        QTest::newRow("no at") << "plainname" << "plainname";
        QTest::newRow("at first") << "@host" << "";
        QTest::newRow("none") << "" << "";
    }

    void handle()
    {
        QFETCH(QString, email);
        QFETCH(QString, handle);
        QCOMPARE(Shell::handle(Item(QJsonObject{{"id", "u1"}, {"email", email}})), handle);
    }

    // Pins the order of the sections as well as their contents. Keys and symbols must be the same
    // in both languages, and just the titles differ. These are joined with a bar because some
    // contain spaces.
    void sections()
    {
        for (const QString lang : {"zh", "en"}) {
            QStringList keys, symbols, titles;
            for (const Shell::Section &section : Shell::sections(lang)) {
                keys.append(section.key);
                symbols.append(section.symbol);
                titles.append(section.title);
            }
            QCOMPARE(keys.join(' '), QStringLiteral("library projects usage devices team"));
            QCOMPARE(symbols.join(' '), QStringLiteral("square.grid.2x2 folder chart.bar.fill desktopcomputer person.2"));
            QCOMPARE(titles.join('|'), lang == QLatin1String("zh") ? QStringLiteral("工作台|项目与会话|算力用量|设备|成员与权限")
                                                                   : QStringLiteral("Workspace|Projects & chats|Usage|Devices|Team access"));
        }
    }

    // Main window layout ------------------------------------------------------------

    void sidebarWidth_data()
    {
        // The sidebar takes 20.2 % of the window, held between 234 and 292: 1360 gives 274.72,
        // 1000 would give 202 and is raised to 234, and 1600 would give 323.2 and is cut to 292.
        // At 1160 the share is 234.32, just above the lower bound.
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("sidebar");
        QTest::newRow("minimum window") << 830.0 << 234.0;
        QTest::newRow("1000") << 1000.0 << 234.0;
        QTest::newRow("just above the floor") << 1160.0 << 234.32;
        QTest::newRow("default 1360") << 1360.0 << 274.72;
        QTest::newRow("1600") << 1600.0 << 292.0;
        QTest::newRow("very wide") << 3000.0 << 292.0;
    }

    void sidebarWidth()
    {
        QFETCH(double, window);
        QFETCH(double, sidebar);
        QCOMPARE(WindowLayout::sidebarWidthFor(window), sidebar);
        WindowLayout layout;
        // A new layout starts with the stored state, so it is shown explicitly before the width is
        // read. Hiding gives a width of 0 whatever the window measures.
        layout.setHidden(false);
        layout.setWindowWidth(window);
        QCOMPARE(layout.sidebarWidth(), sidebar);
        layout.setHidden(true);
        QCOMPARE(layout.sidebarWidth(), 0.0);
    }

    void chatBreakpoints_data()
    {
        // The chat is wide above 820, not at 820. A reader beside a wide chat takes 43 % of the
        // width from the composer: 821 gives 353.03. In a chat that is not wide, the open reader
        // hides the composer instead, and then nothing is kept free at its end.
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("reader");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<double>("trailing");
        QTest::newRow("820, reader") << 820.0 << true << false << false << true << 0.0;
        QTest::newRow("821, reader") << 821.0 << true << false << true << false << 353.03;
        QTest::newRow("820, no reader") << 820.0 << false << false << false << false << 0.0;
        QTest::newRow("1200, no reader") << 1200.0 << false << false << true << false << 0.0;
        // Zoomed hides the composer by itself, even in a wide chat with no reader open.
        QTest::newRow("zoomed wide") << 1200.0 << false << true << true << true << 0.0;
        QTest::newRow("zoomed narrow with reader") << 600.0 << true << true << false << true << 0.0;
    }

    void chatBreakpoints()
    {
        QFETCH(double, width);
        QFETCH(bool, reader);
        QFETCH(bool, zoomed);
        QFETCH(bool, wide);
        QFETCH(bool, hidden);
        QFETCH(double, trailing);
        WindowLayout layout;
        layout.setChatWidth(width);
        layout.setReaderOpen(reader);
        layout.setZoomed(zoomed);
        QCOMPARE(layout.wide(), wide);
        QCOMPARE(layout.hideComposer(), hidden);
        QCOMPARE(layout.composerTrailing(), trailing);
    }

    // The key is removed first because other tests build layouts too and the shown state is
    // expected as the default. The toggle is then followed from one layout to the next through the
    // store.
    void sidebarToggleIsKept()
    {
        QSettings().remove("hideRail");
        {
            // The inner block ends the first layout before the next one is built, so what the
            // second knows can only come from the settings. With the sidebar hidden the bar's
            // leading space grows from 26 to 91, while the trailing space stays at 26.
            WindowLayout layout;
            QVERIFY(!layout.hidden()); // default false
            QCOMPARE(layout.barLeading(), 26.0);
            layout.toggleSidebar();
            QVERIFY(layout.hidden());
            QCOMPARE(layout.barLeading(), 91.0);
            QCOMPARE(layout.barTrailing(), 26.0);
        }
        QCOMPARE(QSettings().value("hideRail").toBool(), true);
        WindowLayout next; // a later window content starts hidden
        QVERIFY(next.hidden());
        next.toggleSidebar();
        QCOMPARE(QSettings().value("hideRail").toBool(), false);
    }

    // The argument chooses between the two themes: true gives the dark colour, false the light
    // one.
    void sidebarColour()
    {
        QCOMPARE(WindowLayout::sidebarColorFor(true), QColor(0x14, 0x14, 0x19));
        QCOMPARE(WindowLayout::sidebarColorFor(false), QColor(0xEE, 0xEE, 0xF3));
    }

    // Top bar --------------------------------------------------------------------------

    void barTitles_data()
    {
        // The section screens use the same titles as Shell::sections(). "account" is not a section
        // and reads "Settings", and so does a key that is not known.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::newRow("library en") << "library" << "en" << "Workspace";
        QTest::newRow("library zh") << "library" << "zh" << "工作台";
        QTest::newRow("projects") << "projects" << "en" << "Projects & chats";
        QTest::newRow("devices zh") << "devices" << "zh" << "设备";
        QTest::newRow("usage") << "usage" << "en" << "Usage";
        QTest::newRow("team zh") << "team" << "zh" << "成员与权限";
        QTest::newRow("account en") << "account" << "en" << "Settings";
        QTest::newRow("account zh") << "account" << "zh" << "设置";
        QTest::newRow("unknown key") << "elsewhere" << "en" << "Settings";
    }

    void barTitles()
    {
        QFETCH(QString, screen);
        QFETCH(QString, lang);
        QFETCH(QString, title);
        Session s;
        load(s, teamDocument(), lang);
        s.show(screen);
        BarState bar(&s);
        QVERIFY(!bar.chatScreen());
        QCOMPARE(bar.title(), title);
    }

    // The bar is built before a chat is opened and is kept through four open() calls and a
    // language change, so each check also shows that it follows the session.
    void barChat()
    {
        Session s;
        load(s, teamDocument());
        BarState bar(&s);
        s.open("p1", "c1");
        QVERIFY(bar.chatScreen());
        QCOMPARE(bar.projectTitle(), QStringLiteral("lumvark-web"));
        QCOMPARE(bar.chatTitle(), QStringLiteral("Fix the login redirect loop"));
        QVERIFY(bar.hasChat());
        QVERIFY(!bar.pinned());
        QVERIFY(!bar.shared());
        QVERIFY(!bar.temporary());
        // The chats of the open project, in document order.
        QCOMPARE(bar.chats()->keys(), QStringList({"c1", "c3"}));

        s.open("p2", "c2");
        QCOMPARE(bar.chats()->keys(), QStringList({"c2"}));
        QVERIFY(bar.pinned());
        QVERIFY(bar.shared());

        // A new chat: no chat title of its own.
        s.open("p1", QString());
        QVERIFY(!bar.hasChat());
        QCOMPARE(bar.chatTitle(), QStringLiteral("New chat"));
        s.setLang("zh");
        QCOMPARE(bar.chatTitle(), QStringLiteral("新会话"));

        // A temporary project opens its chat and offers to become a project.
        s.open("p3", QString());
        // An empty chat id means a new chat in p1, but in the temporary project p3 it leads to the
        // existing chat c4.
        QCOMPARE(s.thread(), QStringLiteral("c4"));
        QVERIFY(bar.temporary());
        // The sheet's name carries the project id after the colon.
        bar.promote();
        QCOMPARE(s.sheet(), QStringLiteral("promote:p3"));
    }

    // The chat menu follows each document as a menu built afresh would show it, touching only
    // the rows of the open project's chats that changed.
    void barChatsFollowDocuments_data()
    {
        // `inserted` and `removed` count the model's signals and `changed` lists the keys of rows
        // whose data was reported as changed. A document that does not touch p1's chats must cause
        // none of them.
        QTest::addColumn<QJsonObject>("next");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("changed"); // keys of the rows reported changed
        const QJsonObject doc = teamDocument();
        // Both helpers copy the base document before they edit it, so one row's change does not
        // reach the next.
        const auto edited = [&doc](const char *id, const char *key, const QJsonValue &value) {
            QJsonObject out = doc;
            setIn(out, "threads", id, key, value);
            return out;
        };
        const auto withChat = [&doc](const QJsonObject &chat) {
            QJsonObject out = doc;
            QJsonArray threads = out.value("threads").toArray();
            threads.append(chat);
            out.insert("threads", threads);
            return out;
        };
        QJsonObject without = doc;
        QJsonArray threads = without.value("threads").toArray();
        // Index 2 is c3, which leaves c1 as the open project's one chat.
        threads.removeAt(2);
        without.insert("threads", threads);
        const QStringList both{"c1", "c3"};
        QTest::newRow("nothing of the menu") << edited("c4", "status", "running") << both << 0 << 0 << QStringList{};
        QTest::newRow("renamed") << edited("c3", "title", "Caching, explained") << both << 0 << 0 << QStringList{"c3"};
        QTest::newRow("renamed elsewhere") << edited("c2", "title", "Export") << both << 0 << 0 << QStringList{};
        QTest::newRow("new chat") << withChat({{"id", "c7"}, {"p", "p1"}, {"title", "New one"}})
                                  << QStringList{"c1", "c3", "c7"} << 1 << 0 << QStringList{};
        QTest::newRow("new chat elsewhere") << withChat({{"id", "c7"}, {"p", "p2"}, {"title", "New one"}}) << both
                                            << 0 << 0 << QStringList{};
        QTest::newRow("removed") << without << QStringList{"c1"} << 0 << 1 << QStringList{};
        // c2 comes between c1 and c3 because the menu keeps document order. It must arrive as one
        // insertion in the middle, with no move of c3.
        QTest::newRow("moved in") << edited("c2", "p", "p1") << QStringList{"c1", "c2", "c3"} << 1 << 0 << QStringList{};
        QTest::newRow("moved out") << edited("c1", "p", "p2") << QStringList{"c3"} << 0 << 1 << QStringList{};
        // More changed chats than the menu has rows.
        const auto everyChat = [&doc](const std::function<bool(const QString &id)> &touch) {
            QJsonObject out = doc;
            QJsonArray all = out.value("threads").toArray();
            // A QJsonValueRef writes through to the array, but toObject() returns a copy, so the
            // record is changed and then assigned back. A record without `updated` counts as 0 and
            // gets 60, so it changes too.
            for (QJsonValueRef chat : all) {
                QJsonObject record = chat.toObject();
                if (touch(record.value("id").toString()))
                    record.insert("updated", record.value("updated").toInteger() + 60);
                chat = record;
            }
            out.insert("threads", all);
            return out;
        };
        QTest::newRow("every chat changed") << everyChat([](const QString &) { return true; }) << both << 0 << 0
                                            << QStringList{"c1", "c3"};
        QTest::newRow("every other chat changed")
            << everyChat([](const QString &id) { return id != "c1" && id != "c3"; }) << both << 0 << 0 << QStringList{};
        QTest::newRow("every chat but one of the menu")
            << everyChat([](const QString &id) { return id != "c1"; }) << both << 0 << 0 << QStringList{"c3"};
    }
    // Sends one new document to a bar that already has its rows, then compares these with a bar
    // built afterwards from the same session. The result must be equal, and the recorded signals
    // must show that it was reached by the smallest change.
    void barChatsFollowDocuments()
    {
        QFETCH(QJsonObject, next);
        QFETCH(QStringList, keys);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(QStringList, changed);
        Session s;
        load(s, teamDocument());
        s.open("p1", "c1");
        BarState bar(&s);
        ItemListModel *rows = bar.chats();
        // Checks the model's own consistency at each signal, for example that the row count fits
        // an announced insertion, and reports a breach as a test failure.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Starts after the rows are filled, so the first filling is not counted.
        const ListWatch watch(rows);

        next.insert("revision", "r2");
        s.setState(Item(next));

        BarState fresh(&s);
        QCOMPARE(rows->keys(), keys);
        QCOMPARE(fresh.chats()->keys(), keys);
        // Equal keys do not prove equal contents: a renamed chat keeps its id, so the fields are
        // compared as well.
        for (int row = 0; row < rows->count(); ++row)
            QCOMPARE(rows->get(row).fields(), fresh.chats()->get(row).fields());
        QCOMPARE(int(watch.inserted.count()), inserted);
        QCOMPARE(int(watch.removed.count()), removed);
        // A reset would also lead to the right rows, but views would rebuild all their delegates,
        // so neither a reset nor a move is accepted.
        QCOMPARE(watch.moved.count() + watch.reset.count(), 0);
        QCOMPARE(watch.changedKeys(), changed);
    }

    // While the menu is closed documents leave the rows alone; shown again, they are those
    // of the document held.
    void barChatsCatchUpWhenShown()
    {
        Session s;
        load(s, teamDocument());
        s.open("p1", "c1");
        BarState bar(&s);
        // Stops the updates before the new document arrives. The rows filled until then stay as
        // they are.
        bar.setChatsShown(false);
        ItemListModel *rows = bar.chats();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList before = rows->keys();
        const ListWatch watch(rows);

        QJsonObject next = teamDocument();
        // One change to a row that exists and one new row, so that catching up has to handle both.
        setIn(next, "threads", "c3", "title", "Caching, explained");
        QJsonArray threads = next.value("threads").toArray();
        threads.append(QJsonObject{{"id", "c7"}, {"p", "p1"}, {"title", "New one"}});
        next.insert("threads", threads);
        next.insert("revision", "r2");
        s.setState(Item(next));
        // The session already holds the new document here; the old keys and the lack of signals
        // show that the hidden menu did no work for it.
        QCOMPARE(rows->keys(), before);
        QCOMPARE(watch.inserted.count() + watch.changed.count(), 0);

        // Showing the menu must be enough to bring the rows up to date, with no further document.
        bar.setChatsShown(true);
        const BarState fresh(&s);
        QCOMPARE(rows->keys(), (QStringList{"c1", "c3", "c7"}));
        QCOMPARE(rows->keys(), fresh.chats()->keys());
        for (int row = 0; row < rows->count(); ++row)
            QCOMPARE(rows->get(row).fields(), fresh.chats()->get(row).fields());
    }

    void barCounts_data()
    {
        QTest::addColumn<int>("online");
        QTest::addColumn<int>("alerts");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("onlineEn");
        QTest::addColumn<QString>("onlineZh");
        QTest::addColumn<QString>("noticeEn");
        QTest::addColumn<QString>("noticeZh");
        // The notice counts alerts and requests together, 2 and 3 giving 5, and has its own
        // sentence for 0. The English text does not change for one: "1 access notifications".
        QTest::newRow("none") << 0 << 0 << 0 << "0 online" << "0 台在线" << "You’re all caught up" << "暂无新通知";
        QTest::newRow("one each") << 1 << 1 << 0 << "1 online" << "1 台在线" << "1 access notifications" << "1 项权限通知";
        QTest::newRow("several") << 3 << 2 << 3 << "3 online" << "3 台在线" << "5 access notifications" << "5 项权限通知";
    }

    void barCounts()
    {
        QFETCH(int, online);
        QFETCH(int, alerts);
        QFETCH(int, requests);
        QFETCH(QString, onlineEn);
        QFETCH(QString, onlineZh);
        QFETCH(QString, noticeEn);
        QFETCH(QString, noticeZh);
        QJsonObject doc = teamDocument();
        QJsonArray devices, alertList, requestList;
        // Four devices in each row, the first `online` of them online. The highest value is 3, so
        // there is at least one offline device that must not be counted.
        for (int i = 0; i < 4; ++i)
            devices.append(QJsonObject{{"id", QString::number(i)}, {"online", i < online}});
        for (int i = 0; i < alerts; ++i)
            alertList.append(QJsonObject{{"id", QString::number(i)}});
        // The requests are identical and have no id, and still each one counts.
        for (int i = 0; i < requests; ++i)
            requestList.append(QJsonObject{{"email", "x@y"}});
        doc.insert("devices", devices);
        doc.insert("alerts", alertList);
        doc.insert("requests", requestList);
        Session s;
        load(s, doc);
        BarState bar(&s);
        QCOMPARE(bar.onlineCount(), online);
        QCOMPARE(bar.notificationCount(), alerts + requests);
        QCOMPARE(bar.onlineText(), onlineEn);
        QCOMPARE(bar.notificationText(), noticeEn);
        s.setLang("zh");
        QCOMPARE(bar.onlineText(), onlineZh);
        QCOMPARE(bar.notificationText(), noticeZh);
    }

    // The steps build on each other: openChat() is given no project and relies on p1 being open,
    // and newChat() must empty the thread but keep that project. togglePreview() is called twice
    // to see it both open and close the reader.
    void barActions()
    {
        Session s;
        load(s, teamDocument());
        BarState bar(&s);
        s.open("p1", "c1");
        bar.togglePreview();
        QVERIFY(s.readerOpen());
        bar.togglePreview();
        QVERIFY(!s.readerOpen());
        bar.openChat("c3");
        QCOMPARE(s.thread(), QStringLiteral("c3"));
        bar.newChat();
        QCOMPARE(s.thread(), QString());
        QCOMPARE(s.project(), QStringLiteral("p1"));
        bar.find();
        QVERIFY(s.finding());
        bar.show("account");
        QCOMPARE(s.screen(), QStringLiteral("account"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The tests must therefore not create
// windows; QColor is a plain value and works without a GUI application.
QTEST_GUILESS_MAIN(TestShellRules)
#include "tst_shellrules.moc"
