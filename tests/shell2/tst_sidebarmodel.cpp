/*
 * Drives a SidebarModel over a Session, without a window, and checks its rows, texts and actions.
 * The usual path is that a JSON document made from the fixture's space goes into the session with
 * load, setSession attaches the model, and the lists are compared by row key, the actions by what
 * they leave in the session. The tests further down feed more documents to a model that is already
 * attached and compare it with a second one built afresh over the same session. One of them goes
 * through a scripted server and a held document worker, to change things while rows are being
 * prepared.
 */
#include "core/documentwork.h"
#include "fixture.h"
#include "heldworker.h"
#include "listwatch.h"
#include "sessiontesting.h"
#include "shell/sidebarmodel.h"

#include <QAbstractItemModelTester>
#include <functional>
#include <QSignalSpy>
#include <QTest>

using namespace fixture;

namespace {

QStringList keys(const ItemListModel *model)
{
    // A missing list reads as one odd key, so comparing with an empty QStringList also proves that
    // the list exists.
    return model ? model->keys() : QStringList{"<null>"};
}

QVariantMap entry(const QVariantList &list, const QString &key)
{
    // Returns the first map with that key, or an empty map, whose values read as false and as
    // empty text. A check that something is false therefore also passes for an entry that is
    // missing.
    for (const QVariant &v : list) {
        if (v.toMap().value("key") == key)
            return v.toMap();
    }
    return {};
}

Item block(const SidebarModel &m, const QString &id)
{
    // Looks the row up by project id at the time of the call, so a test that has changed the model
    // calls it again to see the new row.
    return m.blocks()->get(m.blocks()->indexOf(id));
}

QJsonObject withList(QJsonObject doc, const char *key, const QJsonArray &list)
{
    // The document is taken by value, so the caller's copy keeps its old list and calls can be
    // nested, as footer() does for requests and alerts.
    doc.insert(key, list);
    return doc;
}

// The chats of `doc` with `edit` done to their list.
QJsonObject withChats(QJsonObject doc, const std::function<void(QJsonArray &)> &edit)
{
    // toArray() gives a separate array: the edit reaches the document only because the array is
    // inserted again afterwards.
    QJsonArray threads = doc.value("threads").toArray();
    edit(threads);
    return withList(doc, "threads", threads);
}

// Each list of a sidebar model, the projects' chat lists included.
QList<ItemListModel *> listsOf(SidebarModel &m)
{
    // The order matters: followsDocumentsAsAFreshModelWould pairs the lists of two models by their
    // position here.
    return {m.rows(), m.tree(), m.blocks(), m.chatsOf("p1"), m.chatsOf("p2"), m.chatsOf("t1")};
}

// The fixture's space with `count` more chats spread over p1 and p2: a document large enough
// to be prepared on the document worker.
QJsonObject largeSpace(int count, const QString &revision, const QJsonObject &prefs, const QString &titles = "Chat")
{
    // Odd numbers go to p1 and even ones to p2, so a count of 600 gives each 300 more chats, c0 to
    // c599. The preferences travel inside the user object, because these documents reach the
    // session as server answers and not through load with its separate preferences argument.
    QJsonObject doc = space();
    QJsonArray threads = doc.value("threads").toArray();
    for (int i = 0; i < count; ++i)
        threads.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)},
                                   {"p", i % 2 ? "p1" : "p2"},
                                   {"title", QStringLiteral("%1 %2 · 会话 🚀").arg(titles).arg(i)}});
    doc.insert("threads", threads);
    doc.insert("revision", revision);
    doc.insert("user", QJsonObject{{"id", "u1"}, {"email", "builder@example.com"}, {"prefs", prefs}});
    return doc;
}

ScriptedServer::Response stateAnswer(const QJsonObject &doc)
{
    return ScriptedServer::json(200, QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

} // namespace

class TestSidebarModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSettings and QStandardPaths derive their default places from these names, so they are
        // set here, before the first test makes a Session.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_sidebarmodel");
    }

    void recentGroups_data()
    {
        // The values streamed into each row below must follow the order and types of these
        // columns; Qt Test checks the types only at run time.
        QTest::addColumn<QJsonObject>("doc");
        QTest::addColumn<QJsonObject>("prefs");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("noChats");

        // The pins are given as d, b but b is expected first: pins choose which chats go into the
        // group, and without a saved order the document's order arranges them.
        QTest::newRow("two pinned, four others")
            << space() << json(R"({"recent":true,"pins":["d","b"]})")
            << QStringList{"h/pinned", "t/b", "t/d", "h/recent", "t/a", "t/c", "t/e", "t/f"} << false;
        QTest::newRow("no pins: no pinned heading")
            << space() << json(R"({"recent":true})")
            << QStringList{"h/recent", "t/a", "t/b", "t/c", "t/d", "t/e", "t/f"} << false;
        // The pin zz matches no chat. The heading depends on pinned chats that exist, not on the
        // pin list being non-empty.
        QTest::newRow("a pin of no chat changes nothing")
            << space() << json(R"({"recent":true,"pins":["zz"]})")
            << QStringList{"h/recent", "t/a", "t/b", "t/c", "t/d", "t/e", "t/f"} << false;
        QTest::newRow("all pinned: no recent heading")
            << withList(space(), "threads", QJsonArray{json(R"({"id":"a","p":"p1"})")})
            << json(R"({"recent":true,"pins":["a"]})") << QStringList{"h/pinned", "t/a"} << false;
        // The saved order names only f and c. They come first, and the chats it leaves out follow
        // in document order: a, b, d, e.
        QTest::newRow("saved order")
            << space() << json(R"({"recent":true,"recentOrder":["f","c"]})")
            << QStringList{"h/recent", "t/f", "t/c", "t/a", "t/b", "t/d", "t/e"} << false;
        // With both groups empty neither heading is listed, so the model has no rows at all and
        // noChats is what tells the view to show its text.
        QTest::newRow("no chats at all")
            << withList(space(), "threads", {}) << json(R"({"recent":true})") << QStringList{} << true;
    }
    void recentGroups()
    {
        QFETCH(QJsonObject, doc);
        QFETCH(QJsonObject, prefs);
        QFETCH(QStringList, expected);
        QFETCH(bool, noChats);
        Session s;
        // The document is in the session before the model is attached, so setSession alone has to
        // fill the rows; no later change signal helps it.
        load(s, doc, prefs);
        SidebarModel m;
        m.setSession(&s);
        QVERIFY(m.recent());
        QCOMPARE(keys(m.rows()), expected);
        QCOMPARE(m.noChats(), noChats);
        // The tree is not shown: it is not built either.
        QCOMPARE(m.tree()->count(), 0);
        QCOMPARE(m.blocks()->count(), 0);
    }

    void headingsFollowLanguage()
    {
        Session s;
        s.setLang("zh");
        load(s, space(), json(R"({"recent":true,"pins":["a"]})"));
        SidebarModel m;
        m.setSession(&s);
        // With one pinned chat the rows are heading, a, heading and then the rest, which puts the
        // two headings at 0 and 2.
        QCOMPARE(m.rows()->get(0)["title"], QStringLiteral("已置顶"));
        QCOMPARE(m.rows()->get(2)["title"], QStringLiteral("最近"));
        QCOMPARE(m.noChatsText(), QStringLiteral("暂无会话"));
        // The session is not attached again: the model has to notice the language change itself
        // and rewrite headings that are already listed.
        s.setLang("en");
        QCOMPARE(m.rows()->get(0)["title"], QStringLiteral("Pinned"));
        QCOMPARE(m.noChatsText(), QStringLiteral("No conversations"));
    }

    void foldToggle_data()
    {
        QTest::addColumn<QStringList>("folded");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QStringList>("expected");
        // A project that gets folded goes to the front of the list, and the other entries keep
        // their order.
        QTest::newRow("fold goes first") << QStringList{"a", "b"} << "c" << QStringList{"c", "a", "b"};
        QTest::newRow("fold into empty") << QStringList{} << "c" << QStringList{"c"};
        QTest::newRow("unfold keeps the rest") << QStringList{"a", "c", "b"} << "c" << QStringList{"a", "b"};
        // Taking out only the first c would leave a, c, b, and the project would still count as
        // folded after the user unfolded it.
        QTest::newRow("unfold removes every copy") << QStringList{"c", "a", "c", "b"} << "c" << QStringList{"a", "b"};
    }
    void foldToggle()
    {
        QFETCH(QStringList, folded);
        QFETCH(QString, project);
        QFETCH(QStringList, expected);
        // toggledFold is static and works on the list alone, so no session is needed; activate()
        // below shows the same rule through the session's preferences.
        QCOMPARE(SidebarModel::toggledFold(folded, project), expected);
    }

    void blocks()
    {
        Session s;
        QJsonObject doc = space();
        QJsonArray projects = doc.value("projects").toArray();
        // The device id gone matches no device of the document, which is what leaves the device
        // part of this project's tooltip empty.
        projects.append(json(R"({"id":"p4","name":"Empty","d":"gone"})"));
        doc.insert("projects", projects);
        // The fold list also names x9, which is no project here, and the project order names only
        // p2. An unknown id must do no harm, and projects left out of the order follow in document
        // order: p1, t1, p4.
        load(s, doc, json(R"({"folded":["p2","x9"],"projectOrder":["p2"],"pins":["c"]})"));
        SidebarModel m;
        m.setSession(&s);
        QVERIFY(!m.recent());
        QCOMPARE(keys(m.blocks()), (QStringList{"p2", "p1", "t1", "p4"}));

        const Item blog = block(m, "p1");
        QCOMPARE(blog["chevron"], QStringLiteral("chevron.down"));
        QCOMPARE(blog["count"], QStringLiteral("4"));
        QVERIFY(blog.yes("expanded"));
        QCOMPARE(blog["tooltip"], QStringLiteral("Desk · Blog"));
        QCOMPARE(blog["plusIcon"], QStringLiteral("plus"));
        QCOMPARE(blog["plusTip"], QStringLiteral("New chat"));
        // Its chats in the saved thread order, the pinned one first.
        QCOMPARE(keys(m.chatsOf("p1")), (QStringList{"c", "a", "b", "d"}));

        // Folded: right chevron, the count stays, the chats hide.
        const Item shop = block(m, "p2");
        QCOMPARE(shop["chevron"], QStringLiteral("chevron.right"));
        QCOMPARE(shop["count"], QStringLiteral("1"));
        QVERIFY(!shop.yes("expanded"));

        // Scratch differs from the other projects in its plus button, which offers to make a
        // project of it; plusButtons() checks what pressing it does.
        const Item scratch = block(m, "t1");
        QCOMPARE(scratch["plusIcon"], QStringLiteral("folder.badge.plus"));
        QCOMPARE(scratch["plusTip"], QStringLiteral("Create project"));

        // No chats: right chevron, no count; its device is missing from the document.
        const Item empty = block(m, "p4");
        QCOMPARE(empty["chevron"], QStringLiteral("chevron.right"));
        QCOMPARE(empty["count"], QString());
        QCOMPARE(empty["tooltip"], QStringLiteral(" · Empty"));
        // A known project without chats has an empty list, while an unknown project id gives null,
        // so callers of chatsOf must check for it.
        QCOMPARE(keys(m.chatsOf("p4")), QStringList());
        QCOMPARE(m.chatsOf("nope"), nullptr);
    }

    void activate()
    {
        Session s;
        QJsonObject doc = space();
        // The list is cut to the fixture's first two projects plus p4, which has a device but no
        // chats, so activate can be tried on both kinds of project.
        doc.insert("projects", QJsonArray{doc.value("projects").toArray().at(0),
                                          doc.value("projects").toArray().at(1),
                                          json(R"({"id":"p4","name":"Empty","d":"desk"})")});
        // The entries a and b are ids of no project in this document. They are there to show that
        // folding and unfolding p1 leaves the rest of the saved list and its order alone.
        load(s, doc, json(R"({"folded":["a","b"]})"));
        SidebarModel m;
        m.setSession(&s);

        // With chats: folds (first in the list), then unfolds.
        m.activate("p1");
        QCOMPARE(s.prefs().labels("folded"), (QStringList{"p1", "a", "b"}));
        QCOMPARE(block(m, "p1")["chevron"], QStringLiteral("chevron.right"));
        m.activate("p1");
        QCOMPARE(s.prefs().labels("folded"), (QStringList{"a", "b"}));
        // Folding is not navigation: after two activations the screen is still the library.
        QCOMPARE(s.screen(), QStringLiteral("library"));

        // Without chats: a new chat in it, the fold list untouched.
        m.activate("p4");
        QCOMPARE(s.prefs().labels("folded"), (QStringList{"a", "b"}));
        QCOMPARE(s.screen(), QStringLiteral("chat"));
        QCOMPARE(s.project(), QStringLiteral("p4"));
        QCOMPARE(s.thread(), QString());
    }

    void plusButtons()
    {
        Session s;
        load(s, space());
        SidebarModel m;
        m.setSession(&s);
        // For t1 the button only opens a sheet that carries the project's id and leaves the screen
        // as it was. For p2 it goes to the chat screen with an empty thread, which stands for a
        // chat not yet started.
        m.plus("t1");
        QCOMPARE(s.sheet(), QStringLiteral("promote:t1"));
        QCOMPARE(s.screen(), QStringLiteral("library"));
        s.setSheet(QString());
        m.plus("p2");
        QCOMPARE(s.screen(), QStringLiteral("chat"));
        QCOMPARE(s.project(), QStringLiteral("p2"));
        QCOMPARE(s.thread(), QString());
    }

    void emptyTree_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("screen");
        // An owner gets the bind sheet over the current screen. A member gets no sheet and is
        // taken to the team screen instead, so each row checks both the sheet and the screen.
        QTest::newRow("owner") << true << "en" << "Add a project" << "bind" << "library";
        QTest::newRow("owner zh") << true << "zh" << "接入项目" << "bind" << "library";
        QTest::newRow("member") << false << "en" << "Request access" << "" << "team";
        QTest::newRow("member zh") << false << "zh" << "申请访问" << "" << "team";
    }
    void emptyTree()
    {
        QFETCH(bool, owner);
        QFETCH(QString, lang);
        QFETCH(QString, title);
        QFETCH(QString, sheet);
        QFETCH(QString, screen);
        Session s;
        s.setLang(lang);
        QJsonObject doc = withList(space(), "projects", {});
        // The owner flag sits at the top level of the document, beside the lists, and decides both
        // the button's title and what addProject() does.
        doc.insert("owner", owner);
        load(s, doc);
        SidebarModel m;
        m.setSession(&s);
        QVERIFY(m.noProjects());
        QCOMPARE(m.blocks()->count(), 0);
        QCOMPARE(m.addTitle(), title);
        m.addProject();
        QCOMPARE(s.sheet(), sheet);
        QCOMPARE(s.screen(), screen);
    }

    void footer_data()
    {
        QTest::addColumn<QJsonArray>("requests");
        QTest::addColumn<QJsonArray>("alerts");
        QTest::addColumn<bool>("badge");
        QTest::newRow("none") << QJsonArray() << QJsonArray() << false;
        QTest::newRow("a request") << QJsonArray{json(R"({"id":"r1"})")} << QJsonArray() << true;
        QTest::newRow("an alert") << QJsonArray() << QJsonArray{json(R"({"id":"x"})")} << true;
    }
    void footer()
    {
        QFETCH(QJsonArray, requests);
        QFETCH(QJsonArray, alerts);
        QFETCH(bool, badge);
        Session s;
        load(s, withList(withList(space(), "requests", requests), "alerts", alerts));
        // The screen is chosen before the model is attached, so the selected mark must come from
        // the session's present state and not from a change signal.
        s.show("team");
        SidebarModel m;
        m.setSession(&s);
        const QVariantList footer = m.footer();
        QCOMPARE(footer.size(), 3);
        QCOMPARE(entry(footer, "team").value("badge").toBool(), badge);
        QVERIFY(entry(footer, "team").value("selected").toBool());
        // A missing entry would pass this check and the next one too; the tip comparisons that
        // follow are what prove that both entries are there.
        QVERIFY(!entry(footer, "usage").value("badge").toBool());
        QVERIFY(!entry(footer, "devices").value("badge").toBool());
        // The number is that of the document's devices, two in the fixture; devicesTipInChinese()
        // empties the list and expects 0 instead of a tip without a number.
        QCOMPARE(entry(footer, "devices").value("tip").toString(), QStringLiteral("Devices · 2"));
        QCOMPARE(entry(footer, "usage").value("tip").toString(), QStringLiteral("Usage"));
        QCOMPARE(m.screens().size(), 2);
        QCOMPARE(m.screens().at(0).toMap().value("key").toString(), QStringLiteral("library"));
    }

    void devicesTipInChinese()
    {
        Session s;
        s.setLang("zh");
        load(s, withList(space(), "devices", {}));
        SidebarModel m;
        m.setSession(&s);
        QCOMPARE(entry(m.footer(), "devices").value("tip").toString(), QStringLiteral("设备 · 0"));
    }

    void accountAndSpaces()
    {
        Session s;
        load(s, space());
        SidebarModel m;
        m.setSession(&s);
        QCOMPARE(m.handle(), QStringLiteral("builder"));
        QCOMPARE(m.avatar(), QStringLiteral("B"));
        QCOMPARE(m.email(), QStringLiteral("builder@example.com"));
        QVERIFY(!m.accountSelected());
        // The model is already attached, so accountSelected() has to follow the session's screen
        // from here on.
        s.show("account");
        QVERIFY(m.accountSelected());

        const QVariantList spaces = m.spaces();
        QCOMPARE(spaces.size(), 2);
        QCOMPARE(spaces[0].toMap().value("title").toString(), QStringLiteral("Personal"));
        QVERIFY(!spaces[0].toMap().value("current").toBool());
        QCOMPARE(spaces[1].toMap().value("title").toString(), QStringLiteral("Studio"));
        QVERIFY(spaces[1].toMap().value("current").toBool());
    }

    // Qt delivers the next row's enter before the previous row's leave.
    void hoverHandOver()
    {
        // No session is attached: the hovered row is the model's own state. After a and then b are
        // entered, a's late leave must be ignored because b is the hovered row by then; only b's
        // own leave clears it. Clearing on any leave would lose the hover each time the pointer
        // moves down the list.
        SidebarModel m;
        m.hover("a", true);
        m.hover("b", true);
        m.hover("a", false);
        QCOMPARE(m.hoveredRow(), QStringLiteral("b"));
        m.hover("b", false);
        QCOMPARE(m.hoveredRow(), QString());
    }

    // Documents that grow and shrink: the flattened tree always lists each project followed
    // by its chats unless folded, keeps unique keys, and never resets; rows that stay keep
    // their place in the model (a persistent index follows them).
    void treeFollowsGrowingAndShrinkingDocuments_data()
    {
        // Each number is the total for one document, and all documents of a row go one after the
        // other into the same session and model.
        QTest::addColumn<QList<int>>("chats");  // chats per document, spread over the projects
        QTest::addColumn<QStringList>("folded"); // the fold preference for every document
        QTest::newRow("grow") << QList<int>{0, 1, 10, 300, 2000} << QStringList{};
        QTest::newRow("shrink") << QList<int>{2000, 300, 10, 1, 0} << QStringList{};
        QTest::newRow("up and down") << QList<int>{5, 1500, 2, 800, 0, 40} << QStringList{};
        // Ids run from p0 to p5 in this test, so p1 and p3 are real projects: their header rows
        // stay in the tree while their chats are left out.
        QTest::newRow("folded projects") << QList<int>{0, 400, 3, 900} << QStringList{"p1", "p3"};
    }
    void treeFollowsGrowingAndShrinkingDocuments()
    {
        QFETCH(QList<int>, chats);
        QFETCH(QStringList, folded);
        Session s;
        SidebarModel m;
        m.setSession(&s);
        // The tester checks the model's signals and indexes on every change and fails the test on
        // a breach. It and the spies are made before the first document is loaded, so they see the
        // tree grow from nothing.
        QAbstractItemModelTester tester(m.tree(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(m.tree(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(m.tree(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m.tree(), &QAbstractItemModel::rowsRemoved);
        const int projects = 6;
        int round = 0;
        for (const int count : chats) {
            QJsonObject doc = space();
            QJsonArray projectList, threads;
            for (int p = 0; p < projects; ++p)
                projectList.append(QJsonObject{{"id", QStringLiteral("p%1").arg(p)}, {"name", QStringLiteral("项目 %1").arg(p)}});
            // Ids stay across documents, so a shrinking document removes rows from the end of
            // each block and a growing one adds there; titles change every round.
            for (int c = 0; c < count; ++c)
                threads.append(QJsonObject{{"id", QStringLiteral("c%1").arg(c)}, {"p", QStringLiteral("p%1").arg(c % projects)},
                                           {"title", QStringLiteral("Chat %1 · %2 🚀").arg(c).arg(round)}});
            doc.insert("projects", projectList);
            doc.insert("threads", threads);
            // Taken before the load, so that Qt itself has to carry it through the inserts and
            // removals. It is invalid if c0 was not listed yet or if the load removes it, and the
            // row check below is then skipped.
            const QPersistentModelIndex firstChat = m.tree()->index(m.tree()->indexOf("t/c0"));
            // The limits further down apply to one document, so they need the counts from before
            // it. Chats join or leave at the end of a project's block: going from 10 to 300 chats
            // takes six inserted ranges, one for each project, and not 290 single rows.
            const int insertsBefore = int(inserted.count()), removesBefore = int(removed.count());
            load(s, doc, QJsonObject{{"folded", QJsonArray::fromStringList(folded)}});

            QStringList expected;
            for (int p = 0; p < projects; ++p) {
                const QString id = QStringLiteral("p%1").arg(p);
                expected << "p/" + id;
                if (folded.contains(id))
                    continue;
                // Chat c belongs to project c % 6, so a project's chats start at its own number
                // and go up in sixes. With 10 chats p0 lists c0 and c6, p3 lists c3 and c9, and p4
                // only c4.
                for (int c = p; c < count; c += projects)
                    expected << QStringLiteral("t/c%1").arg(c);
            }
            QStringList keys;
            for (const auto &key : m.tree()->rowKeys()) {
                // An occurrence above 0 would mean that the same key appears earlier in the list,
                // and lookups by key could then find the wrong row.
                QCOMPARE(key.occurrence, 0);
                keys << key.key;
            }
            QCOMPARE(keys, expected);
            QCOMPARE(m.rows()->count(), 0); // the recent list is not shown
            // Only the rows that came or went were reported, in few ranges.
            QVERIFY(inserted.count() - insertsBefore <= projects);
            QVERIFY(removed.count() - removesBefore <= projects);
            const int row = m.tree()->indexOf("t/c0");
            if (firstChat.isValid())
                QCOMPARE(firstChat.row(), row);
            // The title carries the round, so a row that was kept but not updated shows the title
            // of an earlier document and fails here.
            if (row >= 0)
                QCOMPARE(m.tree()->get(row).obj("chat")["title"], QStringLiteral("Chat 0 · %1 🚀").arg(round));
            ++round;
        }
        // Counted over all the documents: one reset would make a view drop its delegates and its
        // scroll position.
        QCOMPARE(resets.count(), 0);
    }

    // Whatever a document changes, each list ends as a model built afresh would show it; a
    // document that only changes some chats' records touches those chats' rows and nothing
    // else, and one that changes nothing shown touches nothing.
    void followsDocumentsAsAFreshModelWould_data()
    {
        QTest::addColumn<bool>("recent");
        QTest::addColumn<QJsonObject>("next");
        QTest::addColumn<QStringList>("touched"); // chats whose rows change in place; "*" for any change
        const QJsonObject doc = space();
        for (const bool recent : {false, true}) {
            // The returned row already holds the recent flag, so each line below streams only the
            // next document and the touched chats. Every case thus runs once for the tree and once
            // for the recent list.
            const auto row = [recent](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", recent ? "recent" : "tree", name) << recent;
            };
            row("same chats") << withField(doc, "devices", "zz", "name", "none") << QStringList{};
            row("two retitled") << withField(withField(doc, "threads", "a", "title", "Alpha 2"), "threads", "e", "title", "Echo 2")
                                << QStringList{"a", "e"};
            row("one replying") << withField(doc, "threads", "c", "status", "running") << QStringList{"c"};
            row("one added") << withChats(doc, [](QJsonArray &t) { t.append(json(R"({"id":"g","p":"p2","title":"Golf"})")); })
                             << QStringList{"*"};
            row("one removed") << withChats(doc, [](QJsonArray &t) { t.removeAt(2); }) << QStringList{"*"};
            row("two swapped") << withChats(doc, [](QJsonArray &t) {
                // The first chat is copied before its place is overwritten; otherwise b would end
                // up in both places and a would be lost.
                const QJsonValue first = t.at(0);
                t.replace(0, t.at(1));
                t.replace(1, first);
            }) << QStringList{"*"};
            // The chat's own row looks the same, but in the tree it has to leave p1's block and
            // join p2's, so this counts as a change of structure.
            row("moved to another project") << withField(doc, "threads", "d", "p", "p2") << QStringList{"*"};
            row("project renamed") << withField(doc, "projects", "p1", "name", "Blog 2") << QStringList{"*"};
            row("device renamed") << withField(doc, "devices", "desk", "name", "Desk 2") << QStringList{"*"};
        }
    }
    void followsDocumentsAsAFreshModelWould()
    {
        QFETCH(bool, recent);
        QFETCH(QJsonObject, next);
        QFETCH(QStringList, touched);
        // The same preferences go with both documents, so any difference in the lists comes from
        // the document alone.
        const QJsonObject prefs{{"recent", recent}, {"lang", "en"}};
        Session s;
        load(s, space(), prefs);
        SidebarModel m;
        m.setSession(&s);
        std::vector<std::unique_ptr<ListWatch>> watches;
        for (ItemListModel *list : listsOf(m))
            watches.push_back(std::make_unique<ListWatch>(list));

        next.insert("revision", "r2");
        load(s, next, prefs);

        // Made after the second document is loaded, this model has no earlier rows to adapt. What
        // it builds from scratch is the measure for the one that had to follow the change.
        SidebarModel fresh;
        fresh.setSession(&s);
        const QList<ItemListModel *> expected = listsOf(fresh);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const ListWatch &w = *watches[i];
            QCOMPARE(w.model->keys(), expected[i]->keys());
            for (int row = 0; row < w.model->count(); ++row)
                QCOMPARE(w.model->get(row).fields(), expected[i]->get(row).fields());
            QCOMPARE(w.reset.count(), 0);
            // For these cases rows may come, go or change anywhere, so only the final contents and
            // the absence of a reset are checked.
            if (touched == QStringList{"*"})
                continue;
            QCOMPARE(w.structural(), 0);
            // Keys of the tree and the recent list carry a prefix, those of the other lists do
            // not. For t/a the part after the slash is a; for a plain a, indexOf gives -1 and
            // mid(0) keeps it whole. A project row such as p/p1 becomes p1, which is not among the
            // touched chats, so an update of it fails the test.
            for (const QString &key : w.changedKeys())
                QVERIFY2(touched.contains(key.mid(key.indexOf('/') + 1)), qPrintable(key));
        }
        // The loop above shows that no other row was reported; this one shows that none of the
        // touched chats was left out.
        if (touched != QStringList{"*"}) {
            // Each touched chat's row was reported in every list that shows it.
            for (const QString &id : touched) {
                for (const auto &w : watches) {
                    // Lists that do not show the chat, such as the blocks, other projects' chats
                    // or the tree while the recent list is on, do not find the key and are passed
                    // over.
                    const QString key = w->model == m.rows() || w->model == m.tree() ? "t/" + id : id;
                    if (w->model->indexOf(key) >= 0)
                        QVERIFY2(w->changedKeys().contains(key), qPrintable(key));
                }
            }
        }
    }

    // A large document's rows are made on the document worker from what the lists showed when
    // it was sent. They are taken only if all of that still holds when the document is
    // applied; otherwise the rows are made again here. Either way the lists end as a fresh
    // model's, without a reset.
    void preparedRowsOnlyWhileCurrent_data()
    {
        QTest::addColumn<bool>("recent");
        QTest::addColumn<bool>("added"); // a chat comes (rows rebuilt), else chats are retitled (rows followed)
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("taken");
        for (const bool recent : {false, true}) {
            for (const bool added : {true, false}) {
                // The name is both part of the row's title and the value of the meanwhile column.
                // The test body compares that text to choose what to do, so a name changed here
                // must be changed there too, or the case silently does nothing.
                const auto row = [=](const char *name) -> QTestData & {
                    return QTest::addRow("%s, %s, %s", recent ? "recent" : "tree", added ? "added" : "retitled", name)
                        << recent << added << QString::fromLatin1(name);
                };
                // Only this case expects the prepared rows to be used; each of the others changes
                // one thing that they were made from.
                row("nothing") << true;
                row("preferences edited") << false;
                row("language changed") << false;
                row("project list asked") << false;
                row("rows rewritten") << false;
                row("state moved") << false;
            }
        }
    }
    void preparedRowsOnlyWhileCurrent()
    {
        QFETCH(bool, recent);
        QFETCH(bool, added);
        QFETCH(QString, meanwhile);
        QFETCH(bool, taken);
        ScriptedServer server;
        QVERIFY(server.listen());
        // A save of the preferences is still on its way when the document comes.
        server.fallback("prefs", [](const auto &) {
            // The answer is left hanging, so a save started by the edited preferences gets no
            // reply that could alter the session during the test.
            ScriptedServer::Response pending;
            pending.hang = true;
            return pending;
        });
        // The worker is held once the sidebar has taken what it prepares from.
        HeldWorker worker;
        // The server and the worker are declared before the session and so are destroyed after it:
        // the pool must outlive the session that runs work on it.
        SessionOptions options = testOptions(server.origin());
        options.workers = worker.pool();
        Session s(options);
        // A fixed starting language makes the later switch to zh a real change.
        s.setLang("en");
        // Saved orders and pins, so the worker orders as the session does.
        const QJsonObject prefs{{"recent", recent},
                                {"pins", QJsonArray{"c7", "c400", "gone"}},
                                {"recentOrder", QJsonArray{"c5", "c3", "c400", "c5", "b"}},
                                {"threadOrder", QJsonArray{"c9", "c2", "c7", "a"}},
                                {"projectOrder", QJsonArray{"p2", "t1"}},
                                {"folded", QJsonArray{"t1"}}};
        QCOMPARE(scriptedSignIn(s, server, "tok", largeSpace(600, "r1", prefs)), QString());
        SidebarModel m;
        m.setSession(&s);
        // The projects' chat lists are left out on purpose: asking for one while the worker is
        // busy is a case of its own.
        const QList<ItemListModel *> lists{m.rows(), m.tree(), m.blocks()};
        std::vector<std::unique_ptr<ListWatch>> watches;
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        // Attached after sign-in, so the first filling of the lists is not counted and the watches
        // see only what happens from here on.
        for (ItemListModel *list : lists) {
            watches.push_back(std::make_unique<ListWatch>(list));
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                list, QAbstractItemModelTester::FailureReportingMode::QtTest));
        }

        // Must come before the refresh, so that the preparation of the new document is the work
        // that gets held.
        worker.holdNext(s);
        // A chat comes and another is retitled, or every chat is retitled.
        QJsonObject next = largeSpace(added ? 601 : 600, "r2", prefs, added ? "Chat" : "Renamed");
        // In the added case the only differences are the new chat c600, which goes to p2, and this
        // title, so very few rows have a reason to change.
        if (added)
            next = withField(next, "threads", "c1", "title", "Renamed 1");
        server.answer("state", stateAnswer(next));
        // The refresh is started but not awaited. The task is kept in a variable, so it can stay
        // suspended while the session is changed and be finished by waitDone afterwards.
        QCoro::Task<> refresh = s.refresh();
        // The change has to fall after the document was sent to the worker. Made earlier, it would
        // be part of what the rows are prepared from, and they would still be current.
        QTRY_VERIFY(worker.scheduled());
        // Each branch makes one part of the starting point stale. Rewriting row 0 with its own
        // fields changes nothing to be seen, yet the list has been written to since, and that
        // alone must rule the prepared rows out. The moved state has 599 chats, one fewer than the
        // document the worker started from.
        if (meanwhile == "preferences edited")
            s.pref("folded", QStringList{"p2"});
        else if (meanwhile == "language changed")
            s.setLang("zh");
        else if (meanwhile == "project list asked")
            QVERIFY(m.chatsOf("p1"));
        else if (meanwhile == "rows rewritten")
            for (ItemListModel *list : lists)
                QVERIFY(list->count() == 0 || list->updateRows({{0, list->get(0)}}, ItemListModel::Contents::Differ));
        else if (meanwhile == "state moved")
            s.setState(Item(largeSpace(599, "r1b", prefs)));
        // The worker has to be let go before the wait, since the refresh cannot end without it.
        worker.release();
        const auto out = waitDone(std::move(refresh));
        QVERIFY(out.done && !out.error);
        QCOMPARE(s.state()["revision"], QStringLiteral("r2"));
        // The lists come out the same on both paths, so without this check a model that never used
        // its prepared rows would pass unnoticed.
        QCOMPARE(m.tookPrepared(), taken);

        SidebarModel fresh;
        fresh.setSession(&s);
        const QList<ItemListModel *> expected{fresh.rows(), fresh.tree(), fresh.blocks()};
        for (qsizetype i = 0; i < lists.size(); ++i) {
            QCOMPARE(lists[i]->keys(), expected[i]->keys());
            for (int row = 0; row < lists[i]->count(); ++row)
                QCOMPARE(lists[i]->get(row).fields(), expected[i]->get(row).fields());
            QCOMPARE(watches[i]->reset.count(), 0);
        }
        // The list that was asked for while the worker was busy must show the new document as
        // well, although the preparation knew nothing of it.
        if (meanwhile == "project list asked")
            QCOMPARE(keys(m.chatsOf("p1")), keys(fresh.chatsOf("p1")));
        // Rows that only changed contents were changed in place, not moved or made again;
        // a retitled chat's row was reported changed, and of the others only a few.
        for (const auto &w : watches) {
            // Limited to the undisturbed case because the others may move rows themselves: the
            // moved state drops c599, which the new document then brings back, and folding p2
            // takes its chats out of the tree.
            if (!added && meanwhile == "nothing")
                QCOMPARE(w->structural(), 0);
            // Chat c1 gets a new title in both variants. Lists without its row, such as the blocks
            // or whichever of the two row lists is not shown, are passed over.
            if (w->model->indexOf("t/c1") >= 0)
                QVERIFY(w->changedKeys().contains("t/c1"));
            // Besides c1's row, p2's count goes from 301 to 302 with the new chat. A larger number
            // would mean that unchanged rows were reported as changed, and views would update them
            // for nothing.
            if (added && meanwhile == "nothing")
                QVERIFY2(w->changedKeys().size() < 5, qPrintable(w->changedKeys().join(' ')));
        }
    }

    // A poll that brings a changed document moves and updates rows but never resets the
    // models, and keeps the rows that stay.
    void refreshKeepsRows()
    {
        Session s;
        load(s, space(), json(R"({"recent":true})"));
        SidebarModel m;
        m.setSession(&s);
        // The pointer is compared again at the end: a view may hold on to a project's list, so a
        // refresh must update that same object and not put another in its place.
        ItemListModel *p1 = m.chatsOf("p1");
        QSignalSpy resets(m.rows(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(m.rows(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy blockResets(m.blocks(), &QAbstractItemModel::modelReset);
        QSignalSpy chatResets(p1, &QAbstractItemModel::modelReset);
        // These three signals make the view build its buttons again. The new document differs only
        // in its chats, so none of them should be sent.
        QSignalSpy footer(&m, &SidebarModel::footerChanged);
        QSignalSpy screens(&m, &SidebarModel::screensChanged);
        QSignalSpy spaces(&m, &SidebarModel::spacesChanged);

        QJsonObject doc = space();
        QJsonArray threads = doc.value("threads").toArray();
        QJsonObject first = threads.at(0).toObject();
        first.insert("title", "Alpha 2");
        threads.replace(0, first);
        threads.append(json(R"({"id":"g","p":"p1","title":"Golf"})"));
        doc.insert("threads", threads);
        load(s, doc, json(R"({"recent":true})"));

        QCOMPARE(resets.count(), 0);
        QCOMPARE(blockResets.count(), 0);
        QCOMPARE(chatResets.count(), 0);
        // A retitled row that was removed and inserted again would end with the right contents,
        // but its delegate would be lost; this count shows that it stayed.
        QCOMPARE(removed.count(), 0);
        // Nothing they show changed: their buttons are not rebuilt.
        QCOMPARE(footer.count(), 0);
        QCOMPARE(screens.count(), 0);
        QCOMPARE(spaces.count(), 0);
        QCOMPARE(m.chatsOf("p1"), p1);
        QCOMPARE(keys(p1), (QStringList{"a", "b", "c", "d", "g"}));
        // Nothing is pinned, so row 0 is the recent heading and row 1 is chat a, the one given a
        // new title.
        QCOMPARE(m.rows()->get(1).obj("chat")["title"], QStringLiteral("Alpha 2"));
    }
};

// The guiless main creates a QCoreApplication only, so these tests run without a display; nothing
// here opens a window.
QTEST_GUILESS_MAIN(TestSidebarModel)
#include "tst_sidebarmodel.moc"
