/*
 * Checks the drag and drop ordering of chats and projects in a list region, from the plain hit
 * test up to the order the session reports. The first tests hand sortPlacement a viewport, a list
 * of frames and a pointer position, and compare the drop position as text such as "before a". The
 * later ones drive a SortMap bound to a Session: change() follows the pointer, then finish() drops
 * or release() cancels, while move() shifts a row by a step with no drag at all. The order is then
 * read back from the Session, which must hold the fixture space before the map is used.
 */
#include "itemids.h"
#include "fixture.h"
#include "shell/sortmap.h"

#include <QSignalSpy>
#include <QTest>

using namespace fixture;

namespace {

// Three chat rows of the recent list and two project blocks, laid out top to bottom in a
// 200-wide region from y = 0 to 400.
SortFrames layout()
{
    // Frames are half-open, so a ends and b begins at y 244 without sharing that line. Between 183
    // and 200 and between 288 and 300 no frame holds a point, and the tests use the second gap as
    // a place with no drop position. Moving a frame shifts the split lines that the rows below
    // count on.
    return {
        {{"p1", "projectOrder"}, QRectF(0, 0, 200, 150)},   // its row and chats
        {{"p2", "projectOrder"}, QRectF(0, 150, 200, 33)},
        {{"a", "recentOrder"}, QRectF(0, 200, 200, 44)},
        {{"b", "recentOrder"}, QRectF(0, 244, 200, 44)},
        {{"c", "recentOrder"}, QRectF(0, 300, 200, 44)},     // a gap of 12 above
    };
}

// Stands in for the session's rules in the plain sortPlacement tests: a row may land next to any
// other row, but not next to itself. The third argument is ignored.
bool allowAll(const QString &a, const QString &b, const QString &) { return a != b; }

// Turns a drop position into one word pair, so that a failed compare prints both sides readably:
// no edge gives "none", an edge below a gives "after a".
QString describe(const std::optional<SortEdge> &edge)
{
    if (!edge)
        return QStringLiteral("none");
    return (edge->after ? QStringLiteral("after ") : QStringLiteral("before ")) + edge->row.id;
}

// A session on the fixture space and the drag state of a region laid out as layout().
struct Rig
{
    // The session is declared before the map that holds its address, so it is built first and
    // destroyed last.
    Session s;
    SortMap map;
    explicit Rig(const QJsonObject &prefs = {}, bool reduce = false)
    {
        // The space is loaded before the map gets the session, so the map starts with the rows and
        // preferences in place.
        load(s, space(), prefs);
        map.setSession(&s);
        map.setReduceMotion(reduce);
        map.setViewport(QRectF(0, 0, 200, 400));
        map.setFrames(layout());
    }
};

} // namespace

class TestSortMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSettings built without arguments files its values under these two names, so anything
        // stored during the run stays apart from other programs' settings.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_sortmap");
    }

    void containment_data()
    {
        // The rectangle starts at (10, 20) and measures 100 by 50, so its far edges are x 110 and
        // y 70. The near edges belong to it and the far ones do not, which lets two touching rows
        // never claim the same point.
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        QTest::newRow("min corner") << QPointF(10, 20) << true;
        QTest::newRow("inside") << QPointF(50, 40) << true;
        QTest::newRow("max x edge") << QPointF(110, 40) << false;
        QTest::newRow("max y edge") << QPointF(50, 70) << false;
        QTest::newRow("just inside max") << QPointF(109.99, 69.99) << true;
        QTest::newRow("left of min x") << QPointF(9.99, 40) << false;
    }
    void containment()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(sortContains(QRectF(10, 20, 100, 50), point), inside);
        // An empty rectangle holds no point, not even its own corner at (0, 0).
        QVERIFY(!sortContains(QRectF(), QPointF(0, 0)));
    }

    void placement_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("expected");

        // Chats split at the middle (y 222 for a).
        QTest::newRow("chat above middle") << "c" << "recentOrder" << true << QPointF(50, 210) << "before a";
        // Row a runs from 200 to 244, so its middle is 200 + 22 = 222. The line itself still
        // counts as the upper half; only a point below it gives "after".
        QTest::newRow("chat on the line") << "c" << "recentOrder" << true << QPointF(50, 222) << "before a";
        QTest::newRow("chat one below") << "c" << "recentOrder" << true << QPointF(50, 223) << "after a";
        // At 244 row a has ended and b has begun, so the answer is about b, and 244 is above b's
        // middle of 266.
        QTest::newRow("chat top edge") << "c" << "recentOrder" << true << QPointF(50, 244) << "before b";
        // Row b ends at 288 and c starts at 300, so 288 itself falls into the gap.
        QTest::newRow("chat bottom edge belongs below") << "c" << "recentOrder" << true << QPointF(50, 288) << "none";
        QTest::newRow("chat right edge") << "c" << "recentOrder" << true << QPointF(200, 230) << "none";
        QTest::newRow("gap between rows") << "a" << "recentOrder" << true << QPointF(50, 295) << "none";
        // The point is inside a's frame while a is the row being dragged; allowAll refuses equal
        // ids.
        QTest::newRow("over itself") << "a" << "recentOrder" << true << QPointF(50, 210) << "none";
        // The point lies in b's frame, but that frame belongs to recentOrder. Frames of another
        // order are passed over, and the layout has none for threadOrder.
        QTest::newRow("over another list") << "a" << "threadOrder" << true << QPointF(50, 250) << "none";
        // Projects split at a fixed depth, whatever the frame's height.
        QTest::newRow("compact project 20 below top") << "p2" << "projectOrder" << true << QPointF(50, 20) << "after p1";
        // The same point gives opposite answers in the two densities: 20 is past the compact line
        // but still above the regular one at 33.
        QTest::newRow("regular project 20 below top") << "p2" << "projectOrder" << false << QPointF(50, 20) << "before p1";
        QTest::newRow("compact project on line") << "p2" << "projectOrder" << true << QPointF(50, 16.5) << "before p1";
        QTest::newRow("regular project on line") << "p2" << "projectOrder" << false << QPointF(50, 33) << "before p1";
        // p1 is 150 high, so its middle would be 75. At 34 the answer is already "after", because
        // the depth counts from the top of the block and not from its centre.
        QTest::newRow("regular project below line") << "p2" << "projectOrder" << false << QPointF(50, 34) << "after p1";
        QTest::newRow("project low in its block") << "p2" << "projectOrder" << false << QPointF(50, 140) << "after p1";
        // The viewport ends at y 400 and x 200.
        QTest::newRow("outside viewport") << "a" << "recentOrder" << true << QPointF(250, 250) << "none";
        QTest::newRow("viewport max edge") << "p1" << "projectOrder" << true << QPointF(50, 400) << "none";
    }
    void placement()
    {
        QFETCH(QString, id);
        QFETCH(QString, order);
        QFETCH(bool, compact);
        QFETCH(QPointF, point);
        QFETCH(QString, expected);
        const auto edge = sortPlacement(QRectF(0, 0, 200, 400), layout(), point, id, order, compact, allowAll);
        QCOMPARE(describe(edge), expected);
    }

    void placementRefusedOrUnmeasured()
    {
        const auto refuse = [](const QString &, const QString &, const QString &) { return false; };
        // The point is in a's upper half and would give "before a"; only the refusing callback
        // turns it into "none".
        QCOMPARE(describe(sortPlacement(QRectF(0, 0, 200, 400), layout(), QPointF(50, 210), "c", "recentOrder", true, refuse)),
                 QStringLiteral("none"));
        // A region that was never measured has the zero viewport.
        QCOMPARE(describe(sortPlacement(QRectF(), layout(), QPointF(0, 0), "c", "recentOrder", true, allowAll)),
                 QStringLiteral("none"));
        // The refused row ends the search: a later frame holding the point is not asked.
        SortFrames stacked{{{"a", "recentOrder"}, QRectF(0, 0, 100, 100)}};
        int asked = 0;
        const auto count = [&](const QString &, const QString &, const QString &) { ++asked; return false; };
        QVERIFY(!sortPlacement(QRectF(0, 0, 100, 100), stacked, QPointF(5, 5), "b", "recentOrder", true, count));
        QCOMPARE(asked, 1);
    }

    // With the session's own rules: pinned and unpinned chats do not mix, and chats of
    // another project are no targets in a project's list.
    void placementWithSessionRules_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("expected");
        // Both frames cover the same rectangle, and the order picks which one is hit: a for
        // recentOrder, c for threadOrder. The point at y 10 is above the middle at 22, so each
        // allowed row gives "before".
        QTest::newRow("unpinned over pinned") << "c" << "recentOrder" << "none";
        QTest::newRow("pinned over pinned") << "b" << "recentOrder" << "before a";
        QTest::newRow("other project, threadOrder") << "e" << "threadOrder" << "none";
        QTest::newRow("same project, threadOrder") << "d" << "threadOrder" << "before c";
    }
    void placementWithSessionRules()
    {
        QFETCH(QString, id);
        QFETCH(QString, order);
        QFETCH(QString, expected);
        Session s;
        load(s, space(), json(R"({"pins":["a","b"]})"));
        SortMap map;
        map.setSession(&s);
        map.setViewport(QRectF(0, 0, 200, 400));
        map.setFrames({{{"a", "recentOrder"}, QRectF(0, 0, 200, 44)},
                       {{"c", "threadOrder"}, QRectF(0, 0, 200, 44)}});
        QCOMPARE(describe(map.placement(id, order, true, QPointF(20, 10))), expected);
    }

    void dragStates()
    {
        Rig rig;
        Session &s = rig.s;
        SortMap &map = rig.map;
        // The spies are attached before the first change, so the counts below cover the whole
        // drag.
        QSignalSpy sources(&map, &SortMap::sourceChanged);
        QSignalSpy edges(&map, &SortMap::edgeChanged);

        // First change: source set, no drop position over a gap.
        map.change("c", "recentOrder", true, QPointF(50, 295));
        QVERIFY(map.dragging());
        QCOMPARE(map.sourceId(), QStringLiteral("c"));
        QVERIFY(!map.hasEdge());
        QCOMPARE(sources.count(), 1);
        QCOMPARE(edges.count(), 0);

        // Over a's upper half, then within that half again: one notification.
        map.change("c", "recentOrder", true, QPointF(50, 205));
        // Both 205 and 215 are above a's middle at 222, so the edge stays "before a" and nothing
        // is signalled a second time. At 230 the row is the same but the side flips, which does
        // count as a change.
        map.change("c", "recentOrder", true, QPointF(60, 215));
        QCOMPARE(edges.count(), 1);
        QCOMPARE(map.edgeId(), QStringLiteral("a"));
        QVERIFY(!map.edgeAfter());
        map.change("c", "recentOrder", true, QPointF(60, 230));
        QCOMPARE(edges.count(), 2);
        QVERIFY(map.edgeAfter());
        QCOMPARE(sources.count(), 1);

        // Leaving the region hides the marker; coming back shows it again.
        map.change("c", "recentOrder", true, QPointF(50, 500));
        QVERIFY(!map.hasEdge());
        map.change("c", "recentOrder", true, QPointF(60, 230));
        QVERIFY(map.hasEdge());

        // A cancelled gesture of another row leaves this drag alone; this row's clears it.
        map.release("a", "recentOrder");
        QVERIFY(map.dragging());
        map.release("c", "recentOrder");
        QVERIFY(!map.dragging());
        QVERIFY(!map.hasEdge());
        // Cancelling stores nothing, although an edge was showing just before.
        QCOMPARE(s.prefs().labels("recentOrder"), QStringList());
    }

    void releaseWithoutPlacement_data()
    {
        QTest::addColumn<QPointF>("point");
        // Released over c, each point fails for its own reason: x 300 is beyond the width of 200,
        // 295 is in the gap, 310 is inside c itself, and 20 is in p1's frame, which belongs to
        // projectOrder.
        QTest::newRow("outside the region") << QPointF(300, 210);
        QTest::newRow("between rows") << QPointF(50, 295);
        QTest::newRow("over itself") << QPointF(50, 310);
        QTest::newRow("over a project") << QPointF(50, 20);
    }
    void releaseWithoutPlacement()
    {
        QFETCH(QPointF, point);
        Rig rig;
        Session &s = rig.s;
        SortMap &map = rig.map;
        // The drag first gets a valid edge, "before a". The drop must go by the point given to
        // finish() and not fall back on this earlier edge.
        map.change("c", "recentOrder", true, QPointF(50, 210));
        QVERIFY(map.hasEdge());
        QVERIFY(!map.finish("c", "recentOrder", true, point));
        QVERIFY(!map.dragging());
        QVERIFY(!map.hasEdge());
        // A drop without a position leaves the preferences untouched, not even writing the
        // unchanged order.
        QVERIFY(s.prefs().fields().isEmpty());
    }

    void dropReorders_data()
    {
        QTest::addColumn<QJsonObject>("prefs");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<int>("duration");
        // Either the quiet preference or the reduce motion flag is enough to bring the duration to
        // 0; with neither set it is 170.
        QTest::newRow("animated") << QJsonObject() << false << 170;
        QTest::newRow("quiet") << json(R"({"quiet":true})") << false << 0;
        QTest::newRow("reduce motion") << QJsonObject() << true << 0;
    }
    void dropReorders()
    {
        QFETCH(QJsonObject, prefs);
        QFETCH(bool, reduce);
        QFETCH(int, duration);
        Rig rig(prefs, reduce);
        Session &s = rig.s;
        SortMap &map = rig.map;
        // At 230 the edge is "after a". The release at 250 is in b, above its middle of 266, so
        // finish() works with "before b".
        map.change("c", "recentOrder", true, QPointF(50, 230));
        // Released in b's upper half: c goes before b.
        QVERIFY(map.finish("c", "recentOrder", true, QPointF(50, 250)));
        QCOMPARE(map.moveDuration(), duration);
        QVERIFY(!map.dragging());
        QVERIFY(!map.hasEdge());
        QCOMPARE(ids(s.orderedChats("recentOrder")).mid(0, 3), (QStringList{"a", "c", "b"}));
        // The duration holds only for the move that follows a drop and falls back to 0 by itself,
        // so the test polls for it. In the other rows it is 0 from the start.
        if (duration > 0)
            QTRY_COMPARE(map.moveDuration(), 0);
    }

    // A new state document mid-drag keeps the dragged row and its drop position.
    void refreshMidDrag()
    {
        Rig rig;
        Session &s = rig.s;
        SortMap &map = rig.map;
        map.change("c", "recentOrder", true, QPointF(50, 230));
        QJsonObject doc = space();
        QJsonArray threads = doc.value("threads").toArray();
        threads.append(json(R"({"id":"g","p":"p2","title":"Golf"})"));
        doc.insert("threads", threads);
        // Loading again replaces the session's data while the map still holds the drag. The added
        // chat g changes the list, so the load is not a repeat of the same document.
        load(s, doc);
        QCOMPARE(map.sourceId(), QStringLiteral("c"));
        QCOMPARE(map.edgeId(), QStringLiteral("a"));
        QVERIFY(map.finish("c", "recentOrder", true, QPointF(50, 230)));
        QCOMPARE(ids(s.orderedChats("recentOrder")).mid(0, 3), (QStringList{"a", "c", "b"}));
    }

    void moveSteps_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("step");
        QTest::addColumn<QJsonObject>("prefs");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QStringList>("expected");

        const QJsonObject none;
        // A step of -1 goes up and 1 goes down. The expected list is the whole order afterwards,
        // so a refused move must also leave every other row in place.
        QTest::newRow("first up") << "a" << "threadOrder" << -1 << none << false
                                  << QStringList{"a", "b", "c", "d", "e", "f"};
        // The chat after d belongs to another project, and threadOrder does not let them trade
        // places, so d stays although the list goes on.
        QTest::newRow("last of project down") << "d" << "threadOrder" << 1 << none << false
                                              << QStringList{"a", "b", "c", "d", "e", "f"};
        QTest::newRow("last of list down") << "f" << "recentOrder" << 1 << none << false
                                           << QStringList{"a", "b", "c", "d", "e", "f"};
        QTest::newRow("down one") << "a" << "threadOrder" << 1 << none << true
                                  << QStringList{"b", "a", "c", "d", "e", "f"};
        QTest::newRow("up one") << "c" << "recentOrder" << -1 << none << true
                                << QStringList{"a", "c", "b", "d", "e", "f"};
        // Pinned b is skipped: a unpinned moves after the next unpinned row, c.
        QTest::newRow("skips refused") << "a" << "recentOrder" << 1 << json(R"({"pins":["b"]})") << true
                                       << QStringList{"b", "c", "a", "d", "e", "f"};
        // The first unpinned row cannot go up among the pinned ones.
        QTest::newRow("first unpinned up") << "a" << "recentOrder" << -1 << json(R"({"pins":["b"]})") << false
                                           << QStringList{"b", "a", "c", "d", "e", "f"};
        // An id that is not in the list is refused and changes nothing.
        QTest::newRow("unknown row") << "zz" << "recentOrder" << 1 << none << false
                                     << QStringList{"a", "b", "c", "d", "e", "f"};
    }
    void moveSteps()
    {
        QFETCH(QString, id);
        QFETCH(QString, order);
        QFETCH(int, step);
        QFETCH(QJsonObject, prefs);
        QFETCH(bool, moved);
        QFETCH(QStringList, expected);
        Rig rig(prefs);
        Session &s = rig.s;
        SortMap &map = rig.map;
        QCOMPARE(map.move(id, order, step), moved);
        // Motion is allowed here, yet a step leaves the duration at 0; only the drop in
        // dropReorders sets it.
        QCOMPARE(map.moveDuration(), 0);
        QCOMPARE(ids(s.orderedChats(order)), expected);
    }

    void moveProjects_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("expected");
        // The same move() serves projects when the order is projectOrder. At either end of the
        // list the step has nowhere to go, and t1 takes part like the other two.
        QTest::newRow("first up") << "p1" << -1 << QStringList{"p1", "p2", "t1"};
        QTest::newRow("last down") << "t1" << 1 << QStringList{"p1", "p2", "t1"};
        QTest::newRow("first down") << "p1" << 1 << QStringList{"p2", "p1", "t1"};
        QTest::newRow("last up") << "t1" << -1 << QStringList{"p1", "t1", "p2"};
    }
    void moveProjects()
    {
        QFETCH(QString, id);
        QFETCH(int, step);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.map.move(id, "projectOrder", step);
        QCOMPARE(ids(rig.s.projects()), expected);
    }
};

// No window is needed: the geometry types come from QtCore, so a core application is enough. The
// moc include below is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestSortMap)
#include "tst_sortmap.moc"
