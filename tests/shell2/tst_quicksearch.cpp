/*
 * Checks which projects and chats a QuickSearchModel finds, how the keyboard and submit act on
 * them, and how its rows follow a changing session. Documents are built from the fixture's space()
 * and put into a Session; the static results() returns hits directly, while a model instance keeps
 * them as rows. Two tests hold the document worker so that the query, language, state or rows can
 * change between sending a search and applying its hits. The measure there is a fresh model or a
 * fresh results() call on the same session, together with the signals the rows sent.
 */
#include "fixture.h"
#include "heldworker.h"
#include "listwatch.h"
#include "sessiontesting.h"
#include "shell/quicksearchmodel.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace fixture;

namespace {

// Keeps the order of the hits, so comparing two such lists checks their order as well as which
// hits were found.
QStringList identities(const QList<QuickSearchModel::Hit> &hits)
{
    QStringList out;
    for (const auto &hit : hits)
        out << hit.identity();
    return out;
}

// Only the chats are replaced; the projects are still those of space(). Numbering starts at 0, so
// many(600) runs from "Chat 0" to "Chat 599", with ids c0 to c599.
QJsonObject many(int chats)
{
    QJsonObject doc = space();
    QJsonArray threads;
    for (int i = 0; i < chats; ++i)
        threads.append(QJsonObject{{"id", QString("c%1").arg(i)}, {"p", "p1"}, {"title", QString("Chat %1").arg(i)}});
    doc.insert("threads", threads);
    return doc;
}

// `chats` chats "<title> <n>" in p1: a document large enough to be prepared on the document
// worker.
QJsonObject large(int chats, const QString &revision, const QString &title = "Chat")
{
    QJsonObject doc = many(chats);
    QJsonArray threads = doc.value("threads").toArray();
    // A QJsonValueRef writes through to the array, but toObject() returns a copy, so the changed
    // record has to be assigned back to take effect.
    for (QJsonValueRef chat : threads) {
        QJsonObject record = chat.toObject();
        // The inserted text is not searched again: with "Chat ✓ Chat" as the title, "Chat 1"
        // becomes "Chat ✓ Chat 1" and still contains the words "Chat 1".
        record.insert("title", record.value("title").toString().replace("Chat", title));
        chat = record;
    }
    doc.insert("threads", threads);
    // The worker tests read the revision back from the session's state to tell which document it
    // holds.
    doc.insert("revision", revision);
    doc.insert("user", QJsonObject{{"id", "u1"}, {"email", "builder@example.com"}});
    return doc;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named x_data supplies
// the rows for the slot x, which then runs once per row. Every test makes its own session, so no
// state passes from one row to the next.
class TestQuickSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Default-constructed QSettings and the application's QStandardPaths locations are derived
        // from these two names, so they are set before the first test creates a session.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_quicksearch");
    }

    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty lists all, projects first")
            << "" << QStringList{"p1", "p2", "t1", "a", "b", "c", "d", "e", "f"};
        // Trimming leaves nothing of this query, so it has to act exactly like the empty one
        // above.
        QTest::newRow("only blanks") << " \t\n " << QStringList{"p1", "p2", "t1", "a", "b", "c", "d", "e", "f"};
        QTest::newRow("capitals find small letters") << "BLOG" << QStringList{"p1", "a", "b", "c", "d"};
        QTest::newRow("chat title") << "charlie" << QStringList{"c"};
        QTest::newRow("model") << "gpt-5" << QStringList{"a", "e", "f"};
        QTest::newRow("agent display name") << "workbuddy" << QStringList{"b"};
        // Only the display name is searched. Together with the row above, this shows that a chat
        // found by "workbuddy" is not found by the agent's id.
        QTest::newRow("agent id is not its name") << "codebuddy" << QStringList{};
        QTest::newRow("project title finds its chats") << "shop" << QStringList{"p2", "e"};
        // No one field has to hold the whole query: it may begin in one searched field and end in
        // another. The project p1 is no hit here although "blog" alone finds it.
        QTest::newRow("across the joined fields") << "codex blog" << QStringList{"a", "d"};
        QTest::newRow("trimmed") << "  echo  " << QStringList{"e"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        Session s;
        // These saved orders disagree with the document on purpose: t1 comes before p2, and f
        // before the other chats. A search that followed them would fail the rows that list
        // everything.
        load(s, space(), json(R"({"projectOrder":["t1","p2"],"recentOrder":["f"]})"));
        // Document order, not the saved orders.
        QCOMPARE(identities(QuickSearchModel::results(s, query)), expected);
    }

    void skipsChatsOfUnknownProjects()
    {
        Session s;
        QJsonObject doc = space();
        QJsonArray threads = doc.value("threads").toArray();
        // Two ways to have no project: x names one that the document lacks, y names none at all.
        threads.append(json(R"({"id":"x","p":"gone","title":"Orphan"})"));
        threads.append(json(R"({"id":"y","title":"No project"})"));
        doc.insert("threads", threads);
        load(s, doc);
        // The empty query lists everything that can be found, so an absence here means the chat is
        // left out altogether and not merely unmatched.
        QVERIFY(!identities(QuickSearchModel::results(s, "")).contains("x"));
        QCOMPARE(identities(QuickSearchModel::results(s, "orphan")), QStringList());
        QCOMPARE(identities(QuickSearchModel::results(s, "no project")), QStringList());
        // With no projects left, every chat loses its project, and even the empty query must find
        // nothing.
        doc.insert("projects", QJsonArray());
        load(s, doc);
        QCOMPARE(identities(QuickSearchModel::results(s, "")), QStringList());
    }

    void subtitles_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("project") << "en" << "p1" << "Project · Desk";
        QTest::newRow("project zh") << "zh" << "p1" << "项目 · Desk";
        // The first part of a chat's subtitle is its model if it has one, otherwise the agent's
        // display name, as the next row shows.
        QTest::newRow("chat with model") << "en" << "a" << "gpt-5 · Blog";
        QTest::newRow("chat without model") << "en" << "b" << "WorkBuddy · Blog";
        // An unknown device leaves its name empty, but the hit stays in the list and the separator
        // remains.
        QTest::newRow("project of a missing device") << "en" << "p3" << "Project · ";
    }
    void subtitles()
    {
        QFETCH(QString, lang);
        QFETCH(QString, identity);
        QFETCH(QString, subtitle);
        Session s;
        s.setLang(lang);
        QJsonObject doc = space();
        QJsonArray projects = doc.value("projects").toArray();
        // The project p3 is added for every row, though only the missing device row looks at it.
        projects.append(json(R"({"id":"p3","name":"Lost","d":"nowhere"})"));
        doc.insert("projects", projects);
        load(s, doc);
        // The empty query returns all hits, so the wanted one is picked out by identity. Reaching
        // the end of the loop means it was not listed, which must fail instead of passing with
        // nothing compared.
        for (const auto &hit : QuickSearchModel::results(s, "")) {
            if (hit.identity() == identity) {
                QCOMPARE(hit.subtitle, subtitle);
                return;
            }
        }
        QFAIL("no such hit");
    }

    void keyboard_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QString>("active");
        // Hits for "blog": p1, a, b, c, d.
        QTest::newRow("first is active") << "blog" << QList<int>{} << "p1";
        // Without a selection the first hit counts as the current one, so a step up from it goes
        // round to the end: p1 to d.
        QTest::newRow("up from none wraps to last") << "blog" << QList<int>{-1} << "d";
        // The first step already leaves p1, as it was active before any key: p1 to a, then a to b.
        QTest::newRow("down") << "blog" << QList<int>{1, 1} << "b";
        QTest::newRow("down from last wraps to first") << "blog" << QList<int>{-1, 1} << "p1";
        QTest::newRow("one hit stays") << "charlie" << QList<int>{1, -1, 1} << "c";
        // Moving through an empty list must leave no active hit and must not divide or index by
        // its size of zero.
        QTest::newRow("no hits") << "zzz" << QList<int>{1, -1} << "";
    }
    void keyboard()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, steps);
        QFETCH(QString, active);
        Session s;
        load(s, space());
        QuickSearchModel m;
        m.setSession(&s);
        m.setQuery(query);
        for (int step : steps)
            m.move(step);
        QCOMPARE(m.activeId(), active);
        // Index and identity have to agree. With no hits the identity is empty and indexOf() finds
        // no such key, so activeIndex() must be -1 as well.
        QCOMPARE(m.hits()->indexOf(active), m.activeIndex());
    }

    void typingClearsSelection()
    {
        Session s;
        load(s, space());
        QuickSearchModel m;
        m.setSession(&s);
        // The empty query lists p1, p2, t1 and so on, so two steps from p1 end on t1.
        m.move(1);
        m.move(1);
        QCOMPARE(m.selection(), QStringLiteral("t1"));
        // Created after the moves, so only signals from typing are counted.
        QSignalSpy active(&m, &QuickSearchModel::activeChanged);
        m.setQuery("b");
        // The stored selection is gone, while the active hit falls back to the first row. The two
        // are separate: selection() is empty here although activeId() is p1.
        QCOMPARE(m.selection(), QString());
        QCOMPARE(m.activeIndex(), 0);
        QVERIFY(active.count() >= 1);
        QCOMPARE(m.activeId(), QStringLiteral("p1"));
        // A selection that a refreshed document no longer holds falls back to the first hit.
        m.move(1);
        m.move(1);
        QCOMPARE(m.activeId(), QStringLiteral("b"));
        QJsonObject doc = space();
        QJsonArray threads = doc.value("threads").toArray();
        // Index 1 is the chat b, the one just chosen.
        threads.removeAt(1);
        doc.insert("threads", threads);
        load(s, doc);
        QCOMPARE(m.activeId(), QStringLiteral("p1"));
    }

    void submitWithoutHits()
    {
        Session s;
        load(s, space());
        s.setFinding(true);
        QuickSearchModel m;
        m.setSession(&s);
        m.setQuery("zzz");
        // With nothing to open, submit has to leave both the overlay and the screen as they are;
        // only cancel closes it.
        m.submit();
        QVERIFY(s.finding());
        QCOMPARE(s.screen(), QStringLiteral("library"));
        m.cancel();
        QVERIFY(!s.finding());
    }

    void openHits_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("thread");
        QTest::newRow("chat") << "e" << "p2" << "e";
        QTest::newRow("project opens its first chat") << "p1" << "p1" << "a";
        // A project without chats still opens: the project is set and the thread stays empty.
        QTest::newRow("project without chats") << "p9" << "p9" << "";
    }
    void openHits()
    {
        QFETCH(QString, identity);
        QFETCH(QString, project);
        QFETCH(QString, thread);
        Session s;
        QJsonObject doc = space();
        QJsonArray projects = doc.value("projects").toArray();
        projects.append(json(R"({"id":"p9","name":"Fresh","d":"desk"})"));
        doc.insert("projects", projects);
        // The project's first chat in document order, whatever the saved order says.
        load(s, doc, json(R"({"threadOrder":["d","c"]})"));
        s.setFinding(true);
        QuickSearchModel m;
        m.setSession(&s);
        // No query has been typed, so the list holds everything and any project or chat can be
        // opened by its identity.
        m.open(identity);
        QVERIFY(!s.finding());
        QCOMPARE(s.screen(), QStringLiteral("chat"));
        QCOMPARE(s.project(), project);
        QCOMPARE(s.thread(), thread);
    }

    // Return on the chat that is already open only closes the overlay.
    void openTheOpenChat()
    {
        Session s;
        load(s, space());
        s.open("p1", "b");
        // Opening another chat raises the epoch, so an unchanged value proves that the chat was
        // not opened a second time. Comparing the thread alone could not show that.
        const qint64 epoch = s.epoch();
        s.setFinding(true);
        QuickSearchModel m;
        m.setSession(&s);
        m.setQuery("bravo");
        m.submit();
        QVERIFY(!s.finding());
        QCOMPARE(s.epoch(), epoch);
        QCOMPARE(s.thread(), QStringLiteral("b"));
        // Another chat of the same project does open.
        m.setQuery("charlie");
        // The overlay is already closed at this point; submit acts on the active hit all the same.
        m.submit();
        QCOMPARE(s.thread(), QStringLiteral("c"));
        QVERIFY(s.epoch() > epoch);
    }

    void listHeight_data()
    {
        QTest::addColumn<int>("chats");
        QTest::addColumn<QString>("query");
        QTest::addColumn<qreal>("height");
        QTest::newRow("two hits") << 2 << "chat" << qreal(108);
        // Two hits give 108, or 54 a row. Seven would need 378, but the height stops at 324, which
        // is six rows; the rest has to be scrolled to.
        QTest::newRow("seven hits") << 7 << "chat" << qreal(324);
        QTest::newRow("none") << 2 << "zzz" << qreal(0);
    }
    void listHeight()
    {
        QFETCH(int, chats);
        QFETCH(QString, query);
        QFETCH(qreal, height);
        Session s;
        load(s, many(chats));
        QuickSearchModel m;
        m.setSession(&s);
        m.setQuery(query);
        QCOMPARE(m.listHeight(), height);
    }

    // While open, the hits follow each document as a search made afresh would find them; a
    // document that only changes some hits' records replaces those rows in place and keeps the
    // chosen hit.
    // While quick search is open, a large document's hits are found on the document worker
    // from the query, the language and the rows shown when it was sent, and taken only if all
    // of that still holds when it is applied; otherwise they are found here. Either way they
    // end as a fresh model's, without a reset.
    void preparedHitsOnlyWhileCurrent_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("taken");
        // Every chat retitled, its hits the same (followed); a chat added (searched again); a
        // chat joining the hits (searched again).
        for (const char *next : {"retitled", "added", "joined"}) {
            // Names the row after both columns and returns its QTestData, so that the caller only
            // has to append whether the prepared hits are taken.
            const auto row = [=](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", next, name) << QString::fromLatin1(next) << QString::fromLatin1(name);
            };
            row("nothing") << true;
            row("query typed") << false;
            row("language changed") << false;
            row("rows rewritten") << false;
        }
    }
    void preparedHitsOnlyWhileCurrent()
    {
        QFETCH(QString, next);
        QFETCH(QString, meanwhile);
        QFETCH(bool, taken);
        HeldSession held;
        QCOMPARE(held.signIn(large(600, "r1")), QString());
        Session &s = *held.session;
        QuickSearchModel m;
        m.setSession(&s);
        m.setQuery("chat 1");
        // Chats 1, 10 to 19 and 100 to 199 match, 111 of the 600.
        QVERIFY(m.count() > 100);
        ItemListModel *rows = m.hits();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The watch starts once the first hits are in, so it records only what the refresh and the
        // change meanwhile do.
        const ListWatch watch(rows);

        // With 601 chats the new one is "Chat 600", which "chat 1" does not match: the hits stay
        // the same, yet they are searched again. Retitled chats read "Chat ✓ Chat 1" and so on,
        // and therefore remain hits.
        QJsonObject doc = large(next == "added" ? 601 : 600, "r2", next == "retitled" ? "Chat ✓ Chat" : "Chat");
        if (next == "joined")
            doc = withField(doc, "threads", "c5", "title", "Chat 1 now");
        QCoro::Task<> refresh = held.refreshHeld(doc);
        // The inputs of the search are fixed once the work is scheduled. A change made before that
        // would be part of what was sent, and the prepared hits would rightly be taken.
        QTRY_VERIFY(held.worker.scheduled());
        // Each change falls between sending and applying. In the last case row 0 is written back
        // with its own record, so the rows count as changed even though their contents are equal.
        if (meanwhile == "query typed")
            m.setQuery("chat 2");
        else if (meanwhile == "language changed")
            s.setLang("zh");
        else if (meanwhile == "rows rewritten")
            QVERIFY(rows->updateRows({{0, rows->get(0)}}, ItemListModel::Contents::Differ));
        held.worker.release();
        const auto out = waitDone(std::move(refresh));
        QVERIFY(out.done && !out.error);
        QCOMPARE(s.state()["revision"], QStringLiteral("r2"));
        QCOMPARE(m.tookPrepared(), taken);

        // The fresh model is made after the refresh and uses m's present query, which may have
        // been changed above. It shows what a search from scratch finds in the state, language and
        // query that hold now.
        QuickSearchModel fresh;
        fresh.setSession(&s);
        fresh.setQuery(m.query());
        QCOMPARE(rows->keys(), fresh.hits()->keys());
        for (int row = 0; row < rows->count(); ++row)
            QCOMPARE(rows->get(row).fields(), fresh.hits()->get(row).fields());
        QCOMPARE(m.count(), fresh.count());
        QCOMPARE(watch.reset.count(), 0);
        // Only here is it certain that the same hits remain, so the new titles must arrive as
        // changed rows without any insert, remove or move.
        if (next == "retitled" && meanwhile == "nothing")
            QCOMPARE(watch.structural(), 0);
    }

    // A long list is searched on the document worker, the last hits showing meanwhile; the
    // hits of a search are taken only if the query, the language, the state and the rows are
    // still those it searched, and only the last search's. Whatever happened meanwhile, the
    // list ends with the hits a search here gives, set once, without a reset.
    void searchesLongListsAside_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("hitsSet"); // how often the hits are set after the first key
        QTest::newRow("one key") << QStringList{"chat 1"} << "nothing" << 1;
        // Searches overtaken by a later key set nothing; only the hits for "chat 123" reach the
        // list.
        QTest::newRow("keys in quick succession") << QStringList{"c", "chat 1", "chat 12", "chat 123"} << "nothing" << 1;
        // Hits all over the list: the rows are replaced as a whole.
        QTest::newRow("scattered hits") << QStringList{"5"} << "nothing" << 1;
        // The hits shown are already those for "chat", so going back to it needs no search and
        // sets nothing.
        QTest::newRow("query typed back") << QStringList{"chat 1", "chat"} << "nothing" << 0;
        // The held search for "chat 1" is dropped, and the one set counted is that for "chat 2".
        QTest::newRow("query typed after") << QStringList{"chat 1"} << "query typed" << 1;
        QTest::newRow("state changed") << QStringList{"chat 1"} << "state changed" << 1;
        QTest::newRow("state made short") << QStringList{"chat 1"} << "state made short" << 1;
        QTest::newRow("language changed") << QStringList{"blog"} << "language changed" << 1;
        QTest::newRow("rows rewritten") << QStringList{"chat 1"} << "rows rewritten" << 1;
        QTest::newRow("search closed") << QStringList{"chat 1"} << "search closed" << 0;
    }
    void searchesLongListsAside()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, meanwhile);
        QFETCH(int, hitsSet);
        // The smallest number of chats tested as a long list, so a search is expected to go to the
        // worker from exactly this size.
        const int chats = int(QuickSearchModel::searchAsideFrom);
        HeldSession held;
        QCOMPARE(held.signIn(large(chats, "r1")), QString());
        Session &s = *held.session;
        // Held by pointer so that one case can destroy the model while its search is still under
        // way.
        auto m = std::make_unique<QuickSearchModel>();
        m->setSession(&s);
        m->setQuery("chat");
        QVERIFY(m->searching());
        QTRY_VERIFY(!m->searching());
        QCOMPARE(m->count(), chats);
        ItemListModel *rows = m->hits();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const ListWatch watch(rows);
        // Created after the first search has finished, so the hits for "chat" are not counted.
        QSignalSpy hitsSpy(m.get(), &QuickSearchModel::hitsChanged);
        const QStringList before = rows->keys();

        // While the worker is held no search can finish, which makes the checks before release()
        // independent of timing.
        held.worker.hold();
        for (const QString &query : typed)
            m->setQuery(query);
        // The last hits show until the new ones are in.
        QCOMPARE(rows->keys(), before);
        QCOMPARE(m->count(), chats);
        QCOMPARE(m->activeId(), before.first());
        // Only the last query counts. If it is "chat" again, the model must already be at rest
        // although earlier searches are still held.
        QCOMPARE(m->searching(), typed.last() != "chat");
        if (meanwhile == "query typed")
            m->setQuery("chat 2");
        else if (meanwhile == "state changed")
            s.setState(Item(large(chats + 1, "r2")));
        else if (meanwhile == "state made short")
            s.setState(Item(large(40, "r2")));
        else if (meanwhile == "language changed")
            s.setLang("zh");
        else if (meanwhile == "rows rewritten")
            QVERIFY(rows->updateRows({{0, rows->get(0)}}, ItemListModel::Contents::Differ));
        else if (meanwhile == "search closed")
            m.reset();
        held.worker.release();

        if (!m) {
            // First the pool finishes the search, then the event loop delivers whatever it posted,
            // all while the model that asked is gone. The session must come through with its state
            // intact.
            held.worker.pool()->waitForDone();
            QCoreApplication::processEvents();
            QCOMPARE(s.state()["revision"], QStringLiteral("r1"));
            // Opened again, it searches anew.
            m = std::make_unique<QuickSearchModel>();
            m->setSession(&s);
            m->setQuery(typed.last());
            // The old list went with the first model, so the pointer has to be taken again before
            // the comparisons below.
            rows = m->hits();
        }
        QTRY_VERIFY(!m->searching());
        // Calculated here from the present state, language and query, so whatever changed
        // meanwhile is part of the expectation.
        const QList<QuickSearchModel::Hit> expected = QuickSearchModel::results(s, m->query());
        QCOMPARE(rows->keys(), identities(expected));
        QCOMPARE(m->count(), int(expected.size()));
        for (int row = 0; row < rows->count(); ++row) {
            // A hit without a thread is a project, and its row shows the project's title.
            QCOMPARE(rows->get(row)["title"], expected[row].thread ? (*expected[row].thread)["title"] : expected[row].project.title());
            QCOMPARE(rows->get(row)["subtitle"], expected[row].subtitle);
        }
        // The spy and the watch were attached to the destroyed model, so their counts say nothing
        // about the new one.
        if (meanwhile == "search closed")
            return;
        QCOMPARE(int(hitsSpy.count()), hitsSet);
        QCOMPARE(watch.reset.count(), 0);
        // Hundreds of small steps cost a view more than the whole list replaced.
        if (typed.last() == "5")
            QCOMPARE(watch.structural(), 2);
        // The keys move through the new hits.
        QCOMPARE(m->activeId(), expected.first().identity());
        m->move(1);
        QCOMPARE(m->activeId(), expected.at(1).identity());
    }

    void followsDocuments_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonObject>("next");
        QTest::addColumn<QStringList>("keys");
        // Counts signals, not rows: neighbouring rows inserted together would count once.
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("changed"); // keys of the rows reported changed
        const QJsonObject doc = space();
        const QStringList blog{"p1", "a", "b", "c", "d"};
        QJsonObject withNew = doc;
        QJsonArray threads = withNew.value("threads").toArray();
        threads.append(json(R"({"id":"g","p":"p1","title":"Golf"})"));
        withNew.insert("threads", threads);
        QJsonObject without = doc;
        threads = without.value("threads").toArray();
        threads.removeAt(1);
        without.insert("threads", threads);
        QTest::newRow("hit retitled") << "blog" << withField(doc, "threads", "c", "title", "Charlie 2") << blog << 0 << 0
                                      << QStringList{"c"};
        QTest::newRow("hit's model") << "blog" << withField(doc, "threads", "a", "model", "o4") << blog << 0 << 0
                                     << QStringList{"a"};
        // One document changes two chats that are not neighbours. Both rows must be reported, and
        // c between them must not.
        QTest::newRow("two hits replying") << "blog"
                                           << withField(withField(doc, "threads", "b", "status", "running"), "threads",
                                                        "d", "status", "running")
                                           << blog << 0 << 0 << QStringList{"b", "d"};
        // The chat e belongs to the shop project and does not match "blog", so its change must not
        // reach the list.
        QTest::newRow("no hit changed") << "blog" << withField(doc, "threads", "e", "status", "running") << blog << 0
                                        << 0 << QStringList{};
        QTest::newRow("now a hit") << "blog" << withField(doc, "threads", "e", "title", "Blog post")
                                   << QStringList{"p1", "a", "b", "c", "d", "e"} << 1 << 0 << QStringList{};
        QTest::newRow("no longer a hit") << "alpha" << withField(doc, "threads", "a", "title", "Aleph") << QStringList{}
                                         << 0 << 1 << QStringList{};
        QTest::newRow("new hit") << "blog" << withNew << QStringList{"p1", "a", "b", "c", "d", "g"} << 1 << 0
                                 << QStringList{};
        QTest::newRow("hit removed") << "blog" << without << QStringList{"p1", "a", "c", "d"} << 0 << 1 << QStringList{};
        // The new name makes p2 a hit, and its chat e with it. They land in two places, p2 after
        // p1 and e after d, hence two inserts.
        QTest::newRow("project renamed") << "blog" << withField(doc, "projects", "p2", "name", "Blog shop")
                                         << QStringList{"p1", "p2", "a", "b", "c", "d", "e"} << 2 << 0 << QStringList{};
    }
    void followsDocuments()
    {
        QFETCH(QString, query);
        QFETCH(QJsonObject, next);
        QFETCH(QStringList, keys);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(QStringList, changed);
        Session s;
        load(s, space());
        QuickSearchModel m;
        m.setSession(&s);
        m.setQuery(query);
        // Chooses a hit other than the first where there is one, a for "blog", so that a lost
        // selection would show as a jump back to p1.
        m.move(1);
        const QString chosen = m.activeId();
        ItemListModel *rows = m.hits();
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const ListWatch watch(rows);

        next.insert("revision", "r2");
        s.setState(Item(next));

        QuickSearchModel fresh;
        fresh.setSession(&s);
        fresh.setQuery(query);
        QCOMPARE(rows->keys(), keys);
        QCOMPARE(fresh.hits()->keys(), keys);
        QCOMPARE(m.count(), int(keys.size()));
        for (int row = 0; row < rows->count(); ++row)
            QCOMPARE(rows->get(row).fields(), fresh.hits()->get(row).fields());
        QCOMPARE(int(watch.inserted.count()), inserted);
        QCOMPARE(int(watch.removed.count()), removed);
        // Rows keep their order in all these documents, so neither a move nor a reset is ever
        // justified.
        QCOMPARE(watch.moved.count() + watch.reset.count(), 0);
        QCOMPARE(watch.changedKeys(), changed);
        if (!changed.isEmpty())
            QCOMPARE(m.activeId(), chosen);
        // Opening a hit opens the record the document now holds.
        if (!keys.isEmpty()) {
            // The last key is a chat in every row that has hits, so the open thread must equal it.
            // A project's key would open its first chat instead.
            m.open(keys.last());
            QCOMPARE(s.thread(), keys.last());
        }
    }

    // The hits follow a refreshed document without a reset.
    void refreshDiffs()
    {
        Session s;
        load(s, space());
        QuickSearchModel m;
        m.setSession(&s);
        // Watches the list object taken before the refresh; a reset would make a view lose its
        // scroll position and current row.
        QSignalSpy resets(m.hits(), &QAbstractItemModel::modelReset);
        QJsonObject doc = space();
        QJsonArray threads = doc.value("threads").toArray();
        threads.removeAt(1);
        doc.insert("threads", threads);
        load(s, doc);
        QCOMPARE(resets.count(), 0);
        // The empty query listed nine hits, three projects and six chats; without b eight remain.
        QCOMPARE(m.count(), 8);
        QCOMPARE(m.hits()->indexOf("b"), -1);
    }
};

// The models need no window, so a plain QCoreApplication is enough. The .moc include below is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
