// Preferences, manual orders and pins: the save chain against a scripted HTTP server, and
// the order rules as tables.
#include "itemids.h"
#include "sessiontesting.h"

#include "core/preferences.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using Response = ScriptedServer::Response;

namespace {

// Broken text or an array gives an empty object instead of an error, because
// QJsonDocument::object() falls back to one. A typing slip in a table's JSON therefore runs as a
// row without preferences and shows only in the expected values.
QJsonObject parse(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }

// Chats a, b, c, d in project P1, e in P2, f and g without a project; projects P1, P2, P3.
QJsonObject orderDoc(const QJsonObject &prefs)
{
    QJsonObject doc = parse(R"({"s":"sp1","t":"","user":{"id":"u1"},
        "devices":[{"id":"d1","online":true}],
        "projects":[{"id":"P1","d":"d1"},{"id":"P2","d":"d1"},{"id":"P3","d":"d1"}],
        "threads":[{"id":"a","p":"P1"},{"id":"b","p":"P1"},{"id":"c","p":"P1"},{"id":"d","p":"P1"},
                   {"id":"e","p":"P2"},{"id":"f"},{"id":"g"}]})");
    // toObject() returns a copy, so the preferences go into that copy and the copy is stored back.
    // Without the last assignment the document would keep a user with an id and no preferences.
    QJsonObject user = doc["user"].toObject();
    user["prefs"] = prefs;
    doc["user"] = user;
    return doc;
}

} // namespace

// Each test gets a fresh server from init() and makes its own session, which goes at the end of
// the test and so before cleanup() takes the server away. The helpers stand outside the private
// slots because Qt Test looks there for tests. A slot ending in _data fills the rows for the slot
// of the same name.
class TestPrefs : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;

    std::unique_ptr<Session> session() { return sessionAt(server->origin()); }

    // Signed in as u1 with the given document applied.
    std::unique_ptr<Session> signedIn(const QJsonObject &doc)
    {
        auto s = session();
        // QVERIFY leaves a function by a plain return, which one with a result cannot do, so a
        // failed sign-in is only a warning here. The test goes on with the session it has, and its
        // own checks have to catch the failure.
        if (const QString failed = scriptedSignIn(*s, *server, "tok", doc); !failed.isEmpty())
            qWarning("sign-in failed: %s", qPrintable(failed));
        return s;
    }

    // A session holding `prefs` locally, with no network involved.
    static std::unique_ptr<Session> local(const QJsonObject &prefs)
    {
        auto s = std::make_unique<Session>(testOptions());
        // The preferences are set twice, inside the document's user and as the session's own, so
        // that both places agree. The order and move rules can then be asked directly.
        s->setState(Item(orderDoc(prefs)));
        s->setPrefs(Item(prefs));
        s->setSpace("sp1");
        return s;
    }

private slots:
    void initTestCase()
    {
        // A QSettings made without arguments finds its store by these two names, so they must be
        // set before clear(). The clearing then empties the store of this test program and not
        // that of another one.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_prefs");
        QSettings().clear();
    }

    void init()
    {
        // A new server has no recorded requests and no leftover answers, which the exact request
        // counts in the tests rely on.
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
    }

    void cleanup() { server.reset(); }

    // Orders ----------------------------------------------------------------------------

    void orderedChats_data()
    {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("expected");
        // The order of the document, which is what remains when no saved order and no pin applies.
        const QStringList all{"a", "b", "c", "d", "e", "f", "g"};
        QTest::newRow("no prefs") << QByteArray("{}") << "threadOrder" << all;
        // The saved order alone gives c, b, a and then the unnamed d to g. The pinned b moves to
        // the front and the rest keep their places: b, c, a, d, e, f, g.
        QTest::newRow("pins b, saved c b a")
            << QByteArray(R"({"pins":["b"],"threadOrder":["c","b","a"]})") << "threadOrder"
            << QStringList{"b", "c", "a", "d", "e", "f", "g"};
        QTest::newRow("other key's order ignored")
            << QByteArray(R"({"threadOrder":["g"],"recentOrder":["e","d"]})") << "recentOrder"
            << QStringList{"e", "d", "a", "b", "c", "f", "g"};
        // Pins say who comes first, not in which order: they list a before f, but the saved order
        // has f before a, so f leads. The unknown x takes no place in the result.
        QTest::newRow("pinned keep the saved order")
            << QByteArray(R"({"pins":["a","f"],"recentOrder":["f","x","a"]})") << "recentOrder"
            << QStringList{"f", "a", "b", "c", "d", "e", "g"};
        // One element that is not a string makes the whole list read as empty. So b is not pinned,
        // and only the saved c comes forward.
        QTest::newRow("pins of the wrong type")
            << QByteArray(R"({"pins":["b",3],"threadOrder":["c"]})") << "threadOrder"
            << QStringList{"c", "a", "b", "d", "e", "f", "g"};
        QTest::newRow("unknown pins") << QByteArray(R"({"pins":["zz"]})") << "threadOrder" << all;
    }
    void orderedChats()
    {
        QFETCH(QByteArray, prefs);
        QFETCH(QString, order);
        QFETCH(QStringList, expected);
        const auto s = local(parse(prefs));
        QCOMPARE(ids(s->orderedChats(order)), expected);
    }

    // The ordering by the document's id map equals sorting every chat by its saved place,
    // then moving the pinned ones to the front.
    void orderedChatsAsSorted_data()
    {
        QTest::addColumn<QByteArray>("threads");
        QTest::addColumn<QByteArray>("prefs");
        const QByteArray plain = R"([{"id":"a"},{"id":"b"},{"id":"c"},{"id":"d"},{"id":"e"}])";
        QTest::newRow("empty prefs") << plain << QByteArray("{}");
        QTest::newRow("no chats") << QByteArray("[]") << QByteArray(R"({"pins":["a"],"recentOrder":["b"]})");
        QTest::newRow("pins only") << plain << QByteArray(R"({"pins":["d","b"]})");
        QTest::newRow("order only") << plain << QByteArray(R"({"recentOrder":["e","c"]})");
        // A repeated id counts at its first place: c is at 1 and a at 2, although both occur
        // again. The result is c, a, b, d, e, and neither chat appears twice.
        QTest::newRow("unknown and repeated ids") << plain << QByteArray(R"({"recentOrder":["x","c","a","c","y","a"]})");
        // Sorting gives a, d, e, b, c, and moving the pinned a and e forward gives a, e, d, b, c.
        // The pins name e first, which has no effect.
        QTest::newRow("pins and order") << plain << QByteArray(R"({"pins":["e","a","zz"],"recentOrder":["a","d","e","b"]})");
        QTest::newRow("pinned twice") << plain << QByteArray(R"({"pins":["c","c"],"recentOrder":["c","b"]})");
        QTest::newRow("only unknown ids") << plain << QByteArray(R"({"pins":["q"],"recentOrder":["r","s"]})");
        QTest::newRow("every chat named") << plain << QByteArray(R"({"recentOrder":["e","d","c","b","a"]})");
        QTest::newRow("empty order list") << plain << QByteArray(R"({"pins":[],"recentOrder":[]})");
        // Two chats share the id a, and "n" tells them apart. Both are pinned and both must
        // survive in their document order, ahead of c and b; an id map that kept one chat per id
        // would lose one of them.
        QTest::newRow("repeated chat ids")
            << QByteArray(R"([{"id":"a","n":1},{"id":"b"},{"id":"a","n":2},{"id":"c"}])")
            << QByteArray(R"({"pins":["a"],"recentOrder":["c","a"]})");
        // The field "n" again separates chats that an id cannot. None of them may be dropped or
        // merged, although the saved order names the empty id.
        QTest::newRow("chats without ids")
            << QByteArray(R"([{"n":1},{"id":"b"},{"n":2},{"id":""}])") << QByteArray(R"({"recentOrder":["b",""]})");
        // The empty id is treated like another id: the chat that has it is pinned and leads,
        // followed by the saved c and then a.
        QTest::newRow("empty id named") << QByteArray(R"([{"id":"a"},{"id":""},{"id":"c"}])")
                                        << QByteArray(R"({"pins":[""],"recentOrder":["c"]})");
    }
    void orderedChatsAsSorted()
    {
        QFETCH(QByteArray, threads);
        QFETCH(QByteArray, prefs);
        const QJsonObject doc{{"threads", QJsonDocument::fromJson(threads).array()}};
        const auto values = StateValues::of(Item(doc));
        const Item saved(parse(prefs));

        const QStringList order = saved.labels("recentOrder");
        const QStringList pins = saved.labels("pins");
        // Chats the saved order does not name share the place just past its end: with four saved
        // ids they all get 4. They tie behind the named ones, and the stable sort below leaves
        // them in document order.
        const auto place = [&order](const Item &chat) {
            const qsizetype at = order.indexOf(chat.id());
            return at < 0 ? order.size() : at;
        };
        Items expected = values->chats;
        // Both steps must be stable. The sort has ties among unnamed chats, and the partition has
        // to keep the sorted order inside the pinned and the unpinned group; otherwise the
        // expected list would depend on the library's algorithm.
        std::stable_sort(expected.begin(), expected.end(), [&](const Item &a, const Item &b) { return place(a) < place(b); });
        std::stable_partition(expected.begin(), expected.end(), [&pins](const Item &chat) { return pins.contains(chat.id()); });

        const Items got = Preferences::orderedChats(*values, saved, "recentOrder");
        // The sizes are compared first because the loop runs over the result: a longer one would
        // read past the expected list, and a shorter one would pass unnoticed.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].fields(), expected[i].fields());
    }

    void canMove_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<bool>("allowed");
        const QByteArray none = "{}";
        QTest::newRow("empty source") << "" << "b" << "threadOrder" << none << false;
        QTest::newRow("empty target") << "a" << "" << "recentOrder" << none << false;
        QTest::newRow("same id") << "a" << "a" << "threadOrder" << none << false;
        QTest::newRow("projects") << "P1" << "P3" << "projectOrder" << none << true;
        // The target is a known project, but the source is a chat, and "projectOrder" takes
        // projects at both ends.
        QTest::newRow("chat under projectOrder") << "a" << "P1" << "projectOrder" << none << false;
        QTest::newRow("unknown project") << "P1" << "P9" << "projectOrder" << none << false;
        QTest::newRow("same project") << "a" << "d" << "threadOrder" << none << true;
        // Chat a is in P1 and e in P2. Under "threadOrder" a chat moves only within its own
        // project, while the same pair is allowed under "recentOrder" below.
        QTest::newRow("other project") << "a" << "e" << "threadOrder" << none << false;
        // Having no project counts as a common one, so f and g may trade places.
        QTest::newRow("no project both") << "f" << "g" << "threadOrder" << none << true;
        QTest::newRow("recent across projects") << "a" << "e" << "recentOrder" << none << true;
        // Pinned chats are shown before the others whatever the saved order says, so a move across
        // that border could not be seen. It is refused even where projects do not matter.
        QTest::newRow("pinned onto unpinned") << "a" << "b" << "recentOrder" << QByteArray(R"({"pins":["a"]})") << false;
        QTest::newRow("both pinned") << "a" << "b" << "threadOrder" << QByteArray(R"({"pins":["b","a"]})") << true;
        QTest::newRow("unknown chat") << "a" << "zz" << "recentOrder" << none << false;
        QTest::newRow("project id as chat") << "P1" << "a" << "recentOrder" << none << false;
        QTest::newRow("other key") << "a" << "b" << "folded" << none << false;
    }
    void canMove()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, order);
        QFETCH(QByteArray, prefs);
        QFETCH(bool, allowed);
        const auto s = local(parse(prefs));
        QCOMPARE(s->canMove(source, target, order), allowed);
    }

    void reorder_data()
    {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("after");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("saved"); // empty: nothing is sent
        const QStringList tail{"e", "f", "g"};
        // The saved x, c shows the chats as c, a, b, d, e, f, g. Moving a before c gives a, c, b,
        // d, e, f, g, and x, which names no chat, is put after them instead of being thrown away.
        QTest::newRow("a before c, x kept at the end")
            << QByteArray(R"({"threadOrder":["x","c"]})") << "a" << "c" << false << "threadOrder" << true
            << QStringList{"a", "c", "b", "d"} + tail + QStringList{"x"};
        // Starts from the list the row above has saved, and moves a to the other side of c.
        QTest::newRow("then a after c")
            << QByteArray(R"({"threadOrder":["a","c","b","d","e","f","g","x"]})") << "a" << "c" << true
            << "threadOrder" << true << QStringList{"c", "a", "b", "d"} + tail + QStringList{"x"};
        // Chat a already stands before b, so the move succeeds without changing anything. The
        // result is true, yet no order is stored and no request goes out.
        QTest::newRow("onto its own place") << QByteArray("{}") << "a" << "b" << false << "threadOrder" << true
                                            << QStringList{};
        QTest::newRow("refused: pinned onto unpinned")
            << QByteArray(R"({"pins":["a"]})") << "a" << "b" << false << "recentOrder" << false << QStringList{};
        QTest::newRow("refused: other project") << QByteArray("{}") << "a" << "e" << true << "threadOrder" << false
                                                << QStringList{};
        QTest::newRow("recent across projects") << QByteArray("{}") << "e" << "a" << false << "recentOrder" << true
                                                << QStringList{"e", "a", "b", "c", "d", "f", "g"};
        // The saved Z, P2 shows the projects as P2, P1, P3. P3 goes before P2, which gives P3, P2,
        // P1, and the unknown Z is kept at the end.
        QTest::newRow("projects") << QByteArray(R"({"projectOrder":["Z","P2"]})") << "P3" << "P2" << false
                                  << "projectOrder" << true << QStringList{"P3", "P2", "P1", "Z"};
        // On screen b and c lead because they are pinned, but the move is made in the order
        // without pins: a, b, c, d becomes a, c, b, d. Saving the screen order instead would keep
        // them in front even after unpinning.
        QTest::newRow("pinned chats are not put first in the saved order")
            << QByteArray(R"({"pins":["b","c"]})") << "c" << "b" << false << "threadOrder" << true
            << QStringList{"a", "c", "b", "d"} + tail;
        // The doubled b collapses to one entry: the chats show as b, a, c, d and so on, c goes
        // before b, and the unknown q stays last.
        QTest::newRow("duplicate saved ids")
            << QByteArray(R"({"recentOrder":["b","b","q"]})") << "c" << "b" << false << "recentOrder" << true
            << QStringList{"c", "b", "a", "d", "e", "f", "g", "q"};
    }
    void reorder()
    {
        QFETCH(QByteArray, prefs);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, after);
        QFETCH(QString, order);
        QFETCH(bool, result);
        QFETCH(QStringList, saved);
        auto s = signedIn(orderDoc(parse(prefs)));
        server->fallback("prefs", [](const auto &) { return ScriptedServer::json(200, "{}"); });
        const QStringList before = s->prefs().labels(order);
        QCOMPARE(s->reorder(source, target, after, order), result);
        // An empty list in the table stands for a refused or needless move. The count alone would
        // be zero even with a request on its way, so the test first gives one 100 ms to arrive.
        if (saved.isEmpty()) {
            QCOMPARE(s->prefs().labels(order), before);
            QVERIFY(!s->editing());
            QTest::qWait(100);
            QCOMPARE(server->count("prefs"), 0);
            return;
        }
        // The new order is in place as soon as reorder() returns, before the server has answered
        // or even seen the save.
        QCOMPARE(s->prefs().labels(order), saved);
        QTRY_COMPARE(server->count("prefs"), 1);
        const QJsonObject body = server->requests("prefs").first().json();
        QCOMPARE(body["user"].toString(), QStringLiteral("u1"));
        QCOMPARE(body["prefs"].toObject()[order].toArray(), QJsonArray::fromStringList(saved));
    }

    void pin_data()
    {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QStringList>("pins");
        QTest::newRow("pin") << QByteArray("{}") << "a" << QStringList{"a"};
        QTest::newRow("append at the end") << QByteArray(R"({"pins":["b"]})") << "a" << QStringList{"b", "a"};
        QTest::newRow("unpin") << QByteArray(R"({"pins":["b","a"]})") << "a" << QStringList{"b"};
        // Unpinning removes each occurrence: a, b, a becomes b. Taking out only the first would
        // leave the chat pinned.
        QTest::newRow("listed twice, both go") << QByteArray(R"({"pins":["a","b","a"]})") << "a" << QStringList{"b"};
        // The number makes the stored list read as empty, so a counts as not pinned although its
        // id is there. The call pins it and writes a clean list of one.
        QTest::newRow("wrong type reads as none") << QByteArray(R"({"pins":[1,"a"]})") << "a" << QStringList{"a"};
    }
    void pin()
    {
        QFETCH(QByteArray, prefs);
        QFETCH(QString, chat);
        QFETCH(QStringList, pins);
        auto s = signedIn(orderDoc(parse(prefs)));
        server->fallback("prefs", [](const auto &) { return ScriptedServer::json(200, "{}"); });
        s->pin(chat);
        QCOMPARE(s->prefs().labels("pins"), pins);
        QTRY_COMPARE(server->count("prefs"), 1);
        QCOMPARE(server->requests("prefs").first().json()["prefs"].toObject()["pins"].toArray(),
                 QJsonArray::fromStringList(pins));
    }

    // The first call appends a and the second removes it, which leaves b, c in their old order.
    // Each call sends its own save, even though the pair cancels out.
    void pinTwiceRestores()
    {
        auto s = signedIn(orderDoc(parse(R"({"pins":["b","c"]})")));
        server->fallback("prefs", [](const auto &) { return ScriptedServer::json(200, "{}"); });
        s->pin("a");
        s->pin("a");
        QCOMPARE(s->prefs().labels("pins"), QStringList({"b", "c"}));
        QTRY_COMPARE(server->count("prefs"), 2);
    }

    // Saving ----------------------------------------------------------------------------

    void valuesBecomeJson()
    {
        auto s = signedIn(orderDoc({}));
        server->fallback("prefs", [](const auto &) { return ScriptedServer::json(200, "{}"); });
        s->pref("color", 3);
        s->pref("alerts", true);
        s->pref("theme", QStringLiteral("light"));
        s->pref("folded", QVariantList{"P1", "P2"});
        QJSEngine engine; // what a QML view passes
        // A script array reaches C++ as a QJSValue inside the QVariant, not as a list, and must
        // still be sent as a JSON array. The engine has to live as long as the value does.
        s->pref("recentOrder", QVariant::fromValue(engine.evaluate("['g', 'f']")));
        // Five calls make five requests; quick saves are not merged. Each carries the whole
        // object, so the last body holds all five keys.
        QTRY_COMPARE(server->count("prefs"), 5);
        QTRY_VERIFY(!s->editing());
        const QJsonObject last = server->requests("prefs").last().json();
        QCOMPARE(last["s"].toString(), QStringLiteral("sp1"));
        QCOMPARE(last["prefs"].toObject(),
                 parse(R"({"color":3,"alerts":true,"theme":"light","folded":["P1","P2"],"recentOrder":["g","f"]})"));
        QCOMPARE(s->prefs().num("color"), 3);
        QVERIFY(s->prefs().yes("alerts"));
    }

    void quickSavesGoOutInOrder()
    {
        auto s = signedIn(orderDoc({}));
        // Scripted answers are used up in the order they are queued, so the first save gets the
        // slow one and the second the quick one.
        Response slow = ScriptedServer::json(200, "{}");
        slow.delayMs = 400;
        server->answer("prefs", slow);
        server->answer("prefs", ScriptedServer::json(200, "{}"));
        const qint64 epoch = s->epoch();
        bool editingWhenSecondArrived = false;
        qint64 epochWhenSecondArrived = -1;
        // Both values are sampled at the moment the second request arrives. Once the chain has
        // ended, editing is false and the epoch has moved on, so a later look could not tell what
        // held between the two saves.
        connect(server.get(), &ScriptedServer::received, this, [&](const ScriptedServer::Request &r) {
            if (r.path == "prefs" && server->count("prefs") == 2) {
                editingWhenSecondArrived = s->editing();
                epochWhenSecondArrived = s->epoch();
            }
        });
        s->pref("theme", QStringLiteral("light"));
        s->pref("color", 4);
        // At 200 ms the first save, answered after 400 ms, is still open. A second request by now
        // would mean that the saves ran side by side and could reach the service in the wrong
        // order.
        QTest::qWait(200);
        QCOMPARE(server->count("prefs"), 1); // the second waits for the first
        QTRY_COMPARE(server->count("prefs"), 2);
        QVERIFY(editingWhenSecondArrived);
        QCOMPARE(epochWhenSecondArrived, epoch); // the first save did not bump it
        QTRY_VERIFY(!s->editing());
        // The epoch rises once for the whole chain, when its last save has ended, and not once per
        // save.
        QCOMPARE(s->epoch(), epoch + 1);
        const auto saves = server->requests("prefs");
        QCOMPARE(saves[0].json()["prefs"].toObject(), parse(R"({"theme":"light"})"));
        QCOMPARE(saves[1].json()["prefs"].toObject(), parse(R"({"theme":"light","color":4})"));
    }

    void failedSaveKeepsTheLocalValue()
    {
        auto s = signedIn(orderDoc(parse(R"({"theme":"dark"})")));
        // A refused save ends the editing and raises a notice, but the local value is not rolled
        // back.
        server->answer("prefs", ScriptedServer::json(429, R"({"error":"slow"})"));
        s->pref("theme", QStringLiteral("light"));
        QTRY_VERIFY(!s->editing());
        QCOMPARE(s->notice(), QStringLiteral("Try again in a moment"));
        QCOMPARE(s->prefs()["theme"], QStringLiteral("light"));
        // Once nothing is pending, the service's object wins again.
        server->answer("state", ScriptedServer::json(200, QJsonDocument(orderDoc(parse(R"({"theme":"dark"})"))).toJson()));
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->prefs()["theme"], QStringLiteral("dark"));
    }

    // The chain goes on after a failed save: the next save carries the whole latest object.
    void failedSaveDoesNotBreakTheChain()
    {
        auto s = signedIn(orderDoc({}));
        Response failed = ScriptedServer::json(500, "{}");
        // The delay keeps the first save open while the second is made, so that the second is
        // really waiting in the chain when the failure comes.
        failed.delayMs = 200;
        server->answer("prefs", failed);
        server->answer("prefs", ScriptedServer::json(200, "{}"));
        const qint64 epoch = s->epoch();
        s->pref("theme", QStringLiteral("light"));
        s->pref("color", 4);
        QTRY_COMPARE(server->count("prefs"), 2);
        QTRY_VERIFY(!s->editing());
        // The end of the chain bumps the epoch once, although its first save failed. The notice of
        // that failure is not wiped by the success that follows.
        QCOMPARE(s->epoch(), epoch + 1);
        QCOMPARE(s->notice(), QStringLiteral("Please try again"));
        QCOMPARE(server->requests("prefs").last().json()["prefs"].toObject(), parse(R"({"theme":"light","color":4})"));
    }

    void stateRequestedBeforeTheSaveEndedIsDropped()
    {
        auto s = signedIn(orderDoc(parse(R"({"theme":"dark"})")));
        Response save = ScriptedServer::json(200, "{}");
        save.delayMs = 200;
        server->answer("prefs", save);
        QJsonObject old = orderDoc(parse(R"({"theme":"dark"})"));
        old["revision"] = "old";
        Response stale = ScriptedServer::json(200, QJsonDocument(old).toJson());
        // The refresh asks for the state while the save is open. The save ends after 200 ms and
        // bumps the epoch; the answer comes after 500 ms, carries the epoch of before, and is
        // dropped. Applied, it would bring "dark" back over the saved "light".
        stale.delayMs = 500;
        server->answer("state", stale);
        s->pref("theme", QStringLiteral("light"));
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(!s->editing());
        QVERIFY(s->state()["revision"] != QStringLiteral("old"));
        QCOMPARE(s->prefs()["theme"], QStringLiteral("light"));
    }

    void signOutWhileASaveWaits()
    {
        auto s = signedIn(orderDoc({}));
        Response slow = ScriptedServer::json(200, "{}");
        slow.delayMs = 300;
        server->answer("prefs", slow);
        server->fallback("prefs", [](const auto &) { return ScriptedServer::json(200, "{}"); });
        s->pref("theme", QStringLiteral("light"));
        s->pref("color", 1);
        // The first save must have reached the server before clear() is called, so that one save
        // is under way and one waits behind it.
        QTRY_COMPARE(server->count("prefs"), 1);
        s->clear();
        QVERIFY(!s->editing());
        // The wait outlasts the 300 ms answer, whose arrival would set the second save going if it
        // were still in the chain.
        QTest::qWait(700);
        QCOMPARE(server->count("prefs"), 1); // the waiting save sent nothing
        QVERIFY(!s->editing());
    }

    void prefWhileSignedOutSendsNothing()
    {
        auto s = session();
        s->pref("theme", QStringLiteral("light"));
        // The value counts locally without a user. With nobody to save it for, the editing ends by
        // itself and no request of any kind goes out.
        QCOMPARE(s->prefs()["theme"], QStringLiteral("light"));
        QTRY_VERIFY(!s->editing());
        QCOMPARE(server->requests().size(), 0);
    }

    // Language --------------------------------------------------------------------------

    void languageChosenWhileSignedOut()
    {
        // The settings are cleared only once per run, so a language stored by another test has to
        // be removed here.
        QSettings().remove("language");
        auto s = session();
        s->setLang("zh");
        s->changeLanguage("en");
        QCOMPARE(s->lang(), QStringLiteral("en"));
        QCOMPARE(QSettings().value("language").toString(), QStringLiteral("en"));
        // The choice is stored on this computer at once and marked as pending, because it cannot
        // be sent yet. Nothing is being edited, as no save has begun.
        QVERIFY(s->pendingLanguage());
        QVERIFY(!s->editing());
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), 0);

        // The first document after signing in saves the chosen language instead of adopting
        // the service's.
        server->answer("login", ScriptedServer::json(200, "{}", {{"Set-Cookie", "lv=tok"}}));
        QVERIFY(!waitTask(s->api("login")).error);
        server->answer("state", ScriptedServer::json(200, QJsonDocument(orderDoc(parse(R"({"lang":"zh"})"))).toJson()));
        server->answer("prefs", ScriptedServer::json(200, "{}"));
        // The document says "zh" while the choice "en" is pending. The choice wins, the mark goes,
        // and a save carries "en" to the service.
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->lang(), QStringLiteral("en"));
        QVERIFY(!s->pendingLanguage());
        QTRY_COMPARE(server->count("prefs"), 1);
        QCOMPARE(server->requests("prefs").first().json()["prefs"].toObject()["lang"].toString(), QStringLiteral("en"));
        QTRY_VERIFY(!s->editing());

        // Later documents adopt the service's language again.
        server->answer("state", ScriptedServer::json(200, QJsonDocument(orderDoc(parse(R"({"lang":"zh"})"))).toJson()));
        // The same document now has the opposite effect: nothing is pending and no save is open,
        // so its "zh" is adopted.
        QVERIFY(!waitDone(s->refresh()).error);
        QCOMPARE(s->lang(), QStringLiteral("zh"));
        QCOMPARE(QSettings().value("language").toString(), QStringLiteral("en")); // not written by a document
    }

    // A document that names nobody is not the one after a sign-in: the choice stays pending
    // (there is no user to save it for) and the document's language is not adopted.
    void documentWithoutUserKeepsTheLanguagePending()
    {
        QSettings().remove("language");
        auto s = session();
        s->setLang("zh");
        s->changeLanguage("en");
        QJsonObject nobody = orderDoc(parse(R"({"lang":"zh"})"));
        // Only the user is taken out; the rest is an ordinary document, so the missing user alone
        // decides.
        nobody.remove("user");
        server->answer("state", ScriptedServer::json(200, QJsonDocument(nobody).toJson()));
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(s->pendingLanguage());
        QCOMPARE(s->lang(), QStringLiteral("en"));
        QVERIFY(!s->editing());
        QTest::qWait(50);
        QCOMPARE(server->count("prefs"), 0);
    }

    void languageChosenWhileSignedIn()
    {
        auto s = signedIn(orderDoc(parse(R"({"lang":"en"})")));
        server->answer("prefs", ScriptedServer::json(200, "{}"));
        s->changeLanguage("zh");
        QCOMPARE(s->lang(), QStringLiteral("zh"));
        QCOMPARE(QSettings().value("language").toString(), QStringLiteral("zh"));
        // With a user present the choice goes straight into a save and needs no pending mark.
        QVERIFY(!s->pendingLanguage());
        QVERIFY(s->editing());
        QTRY_COMPARE(server->count("prefs"), 1);
        QCOMPARE(server->requests("prefs").first().json()["prefs"].toObject()["lang"].toString(), QStringLiteral("zh"));
    }
};

// QTEST_MAIN makes the application object that timers and network requests need. The moc file is
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestPrefs)
#include "tst_prefs.moc"
