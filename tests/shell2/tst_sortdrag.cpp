/*
 * Drives real mouse, wheel, keyboard and accessibility input through a small QML list and checks
 * both the live drag state and the resulting chat order. Input goes to the window, the SortMap
 * reports the source row and the drop edge while a drag runs, and a completed move shows up in the
 * Session, whose change signals make the QML refill its rows. Session, window, map and list are
 * rebuilt for each test, so an order written by one test does not reach the next. The expected
 * rows follow from plain arithmetic: row index = (pointer y + contentY) / 44, with the upper half
 * of a row meaning before it and the lower half after it.
 */
#include "app/themefeed.h"
#include "fixture.h"
#include "shell/sortmap.h"
#include "quickitems.h"
#include "shots.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace fixture;

using namespace quickitems;

namespace {

// 30 chats of one project in a 300 x 300 reorderable list of 44-high rows at the top-left
// of a 400 x 400 window, each row a button that counts its clicks.
const char *kList = R"(
import QtQuick
import QtQuick.Controls
import Lumvark.Core
import Lumvark.Shell

Item {
    id: root
    property int clicks: 0
    readonly property SortMap map: region.map

    SortRegion {
        id: region
        width: 300
        height: 300
        SortList {
            id: list
            objectName: "list"
            anchors.fill: parent
            model: ItemListModel { id: rows }
            Component.onCompleted: rows.items = Session.orderedChatsList("recentOrder")
            Connections {
                target: Session
                function onPrefsChanged() { rows.items = Session.orderedChatsList("recentOrder") }
                function onStateChanged() { rows.items = Session.orderedChatsList("recentOrder") }
            }
            delegate: Item {
                id: row
                required property string itemId
                objectName: "row-" + itemId
                width: list.width
                height: 44
                Button {
                    anchors.fill: parent
                    text: row.itemId
                    onClicked: root.clicks++
                }
                SortTarget { map: region.map; rowId: row.itemId; order: "recentOrder" }
                SortHandle { objectName: "handle-" + row.itemId; map: region.map; rowId: row.itemId; order: "recentOrder"; label: row.itemId }
            }
        }
    }
}
)";

// Starts from the fixture's document and replaces its threads. Thirty rows of 44 make 1320 of
// content in a 300-high list, which leaves room to scroll in both directions from the middle.
QJsonObject thirty()
{
    QJsonObject doc = space();
    QJsonArray threads;
    // The number is zero-padded to two digits, so the ids run c00 to c29 and stay equal in length.
    for (int i = 0; i < 30; ++i)
        threads.append(QJsonObject{{"id", QString("c%1").arg(i, 2, 10, QChar('0'))}, {"p", "p1"}});
    doc.insert("threads", threads);
    return doc;
}

// Reads the order from the session, not from the delegates, so a check on it proves that the move
// reached the data and was not just drawn. With fewer than n chats the result is shorter.
QStringList head(const Session &s, int n)
{
    QStringList out;
    for (const Item &chat : s.orderedChats("recentOrder").mid(0, n))
        out << chat.id();
    return out;
}

} // namespace

class TestSortDrag : public QObject
{
    Q_OBJECT

    Session *s = nullptr;
    std::unique_ptr<ShotWindow> view;
    // Map and list are borrowed from the QML tree that view owns, so they are valid only between
    // init() and the view.reset() in cleanup().
    SortMap *map = nullptr;
    QQuickItem *list = nullptr;

private slots:
    // Qt Test calls init() before and cleanup() after each test function. The order inside
    // matters: the QML reads Session as soon as it completes, so the instance must be set and the
    // chats loaded before the window is created.
    void init()
    {
        s = new Session;
        Session::setInstance(s);
        new ThemeFeed(s, s);
        load(*s, thirty());
        view = std::make_unique<ShotWindow>(QString::fromUtf8(kList), QSize(400, 400));
        QVERIFY2(view->ok(), qPrintable(view->errors()));
        map = view->root()->property("map").value<SortMap *>();
        list = view->find("list");
        QVERIFY(map && list);
    }
    // The window goes first because its bindings and Connections still refer to the session.
    void cleanup()
    {
        view.reset();
        delete s;
        s = nullptr;
    }

    // A press that moves less than 4 points starts no drag, and the row's click still works.
    void tapStillClicks()
    {
        QQuickWindow *w = view->window();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 100));
        // The move is 2 across and 1 down, under the 4-point threshold, so the release still
        // counts as a click on c02.
        QTest::mouseMove(w, QPoint(52, 101));
        QVERIFY(!map->dragging());
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(52, 101));
        QCOMPARE(view->root()->property("clicks").toInt(), 1);
        QCOMPARE(head(*s, 3), (QStringList{"c00", "c01", "c02"}));
    }

    // The list does not flick: scrolled to the middle, so that it could flick either way,
    // it leaves the pointer to the row's drag and stays put; the drop reorders, and the
    // row's button does not click.
    void dragNotStolenByList()
    {
        QQuickWindow *w = view->window();
        list->setProperty("contentY", 220); // rows c05 (at 0) to c11 show
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 100)); // c07
        // A quick first move passes the list's own drag distance too.
        for (int y = 70; y >= 6; y -= 8) {
            QTest::mouseMove(w, QPoint(50, y));
            QCOMPARE(list->property("contentY").toReal(), 220.0);
        }
        // At y 5 the content position is 225, which is 5 into c05 and thus in its upper half. The
        // edge is therefore before c05, and the drop puts c07 between c04 and c05.
        QTest::mouseMove(w, QPoint(50, 5));
        QVERIFY(map->dragging());
        QCOMPARE(map->sourceId(), QStringLiteral("c07"));
        QVERIFY(map->hasEdge());
        QCOMPARE(map->edgeId(), QStringLiteral("c05"));
        QVERIFY(!map->edgeAfter());
        QCOMPARE(findItem(view->root(), "row-c07")->opacity(), 0.48);
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(50, 5));
        QVERIFY(!map->dragging());
        QVERIFY(!map->hasEdge());
        QCOMPARE(head(*s, 8).mid(4), (QStringList{"c04", "c07", "c05", "c06"}));
        QCOMPARE(view->root()->property("clicks").toInt(), 0);
        QCOMPARE(list->property("contentY").toReal(), 220.0);
        // The wait allows the opacity to return to 1 some time after the release, while the
        // dimming above must already be in place when it is read.
        QTRY_COMPARE(findItem(view->root(), "row-c07")->opacity(), 1.0);
    }

    // The downward counterpart, carried to within 10 points of the list's bottom edge, where the
    // list must not scroll by itself either.
    void dragDownDoesNotScroll()
    {
        QQuickWindow *w = view->window();
        list->setProperty("contentY", 220);
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 20)); // c05
        for (int y = 50; y <= 290; y += 10) {
            QTest::mouseMove(w, QPoint(50, y));
            QCOMPARE(list->property("contentY").toReal(), 220.0);
        }
        QVERIFY(map->dragging());
        // At y 290 the content position is 510. Row c11 spans 484 to 528 with its middle at 506,
        // so the edge falls after it.
        QCOMPARE(map->edgeId(), QStringLiteral("c11"));
        QVERIFY(map->edgeAfter());
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(50, 290));
        // Taking c05 out shifts the later rows up by one, so c10 and c11 land at indexes 9 and 10
        // and c05 at 11.
        QCOMPARE(head(*s, 12).mid(9), (QStringList{"c10", "c11", "c05"}));
    }

    // Leaving the region sideways drops the edge but not the drag, and a release without an edge
    // ends the drag with no order stored.
    void releaseOutsideWritesNothing()
    {
        QQuickWindow *w = view->window();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 100));
        QTest::mouseMove(w, QPoint(50, 60));
        QTest::mouseMove(w, QPoint(50, 30));
        QVERIFY(map->hasEdge());
        QTest::mouseMove(w, QPoint(299, 30));
        QVERIFY(map->hasEdge());
        // The region's right edge (x 300) is outside it.
        QTest::mouseMove(w, QPoint(300, 30));
        QVERIFY(!map->hasEdge());
        QTest::mouseMove(w, QPoint(350, 30));
        QVERIFY(!map->hasEdge());
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(350, 30));
        QVERIFY(!map->dragging());
        // The session is new for this test, so an empty list here means that the drop stored
        // nothing.
        QVERIFY(s->prefs().labels("recentOrder").isEmpty());
    }

    // The system cancels the gesture (the window loses activation mid-drag): no state is
    // left and nothing is written.
    void cancelledGesture()
    {
        QQuickWindow *w = view->window();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 100));
        QTest::mouseMove(w, QPoint(50, 60));
        QTest::mouseMove(w, QPoint(50, 30));
        QVERIFY(map->dragging());
        QEvent deactivate(QEvent::WindowDeactivate);
        // sendEvent delivers synchronously, so the drag state can be checked on the next line
        // without waiting.
        QCoreApplication::sendEvent(w, &deactivate);
        QVERIFY(!map->dragging());
        QVERIFY(!map->hasEdge());
        // The button is still down as far as the test is concerned. This late release must not be
        // taken as the drop of the cancelled drag.
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(50, 30));
        QVERIFY(s->prefs().labels("recentOrder").isEmpty());
    }

    // The list must ignore drags yet still follow the wheel. A negative vertical delta moves
    // towards the end of the content, and the wait covers a scroll that is not immediate.
    void wheelScrolls()
    {
        QQuickWindow *w = view->window();
        QWheelEvent wheel(QPointF(50, 100), w->mapToGlobal(QPointF(50, 100)), QPoint(0, -40), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(w, &wheel);
        QTRY_VERIFY(list->property("contentY").toReal() > 0);
    }

    // A refresh of the list mid-drag keeps the dragged row's delegate and the drag.
    void refreshMidDrag()
    {
        QQuickWindow *w = view->window();
        QQuickItem *dragged = findItem(view->root(), "row-c03");
        // Row c03 spans 132 to 176, so the press at 142 is inside it and the next move, to 122, is
        // already over c02.
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 3 * 44 + 10));
        QTest::mouseMove(w, QPoint(50, 3 * 44 - 10));
        QTest::mouseMove(w, QPoint(50, 30));
        QCOMPARE(map->sourceId(), QStringLiteral("c03"));
        QJsonObject doc = thirty();
        QJsonArray threads = doc.value("threads").toArray();
        threads.append(json(R"({"id":"new","p":"p1"})"));
        doc.insert("threads", threads);
        load(*s, doc, json(R"({"pins":[]})"));
        // Compares pointers, not ids: a delegate destroyed and built again for the same chat would
        // lose the pointer grab and with it the drag.
        QCOMPARE(findItem(view->root(), "row-c03"), dragged);
        QCOMPARE(map->sourceId(), QStringLiteral("c03"));
        // A further move makes the map work out the edge against the refreshed rows. At y 31 the
        // pointer is in the lower half of c00, so c03 lands second.
        QTest::mouseMove(w, QPoint(50, 31));
        QCOMPARE(map->edgeId(), QStringLiteral("c00"));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(50, 31));
        QCOMPARE(head(*s, 2), (QStringList{"c00", "c03"}));
    }

    // Moves c01 one place at a time without a pointer. The same handle is used throughout, so its
    // delegate has to survive the reorderings and keep focus for the second key press.
    void keyboardAndAccessibleMoves()
    {
        QQuickItem *handle = findItem(view->root(), "handle-c01");
        QVERIFY(handle);
        handle->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view->window(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(head(*s, 3), (QStringList{"c00", "c02", "c01"}));
        QTest::keyClick(view->window(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(head(*s, 3), (QStringList{"c00", "c01", "c02"}));
        // Up without Alt is no move.
        QTest::keyClick(view->window(), Qt::Key_Up);
        QCOMPARE(head(*s, 2), (QStringList{"c00", "c01"}));

        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(handle);
        QVERIFY(a11y && a11y->actionInterface());
        const QStringList actions = a11y->actionInterface()->actionNames();
        QVERIFY(actions.contains(QAccessibleActionInterface::scrollUpAction()));
        QVERIFY(actions.contains(QAccessibleActionInterface::scrollDownAction()));
        QVERIFY(a11y->text(QAccessible::Description).contains("Move up"));
        // The accessibility scroll actions act as move up and move down for the handle's row, so
        // scrolling up takes c01 from second place to first.
        a11y->actionInterface()->doAction(QAccessibleActionInterface::scrollUpAction());
        QCOMPARE(head(*s, 2), (QStringList{"c01", "c00"}));
        // The first row has nowhere to go up.
        a11y->actionInterface()->doAction(QAccessibleActionInterface::scrollUpAction());
        QCOMPARE(head(*s, 2), (QStringList{"c01", "c00"}));
    }
};

// Supplies main() and runs the private slots as tests. The moc include below is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSortDrag)
#include "tst_sortdrag.moc"
