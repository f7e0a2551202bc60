#include "app/themefeed.h"
#include "fixture.h"
#include "shell/quicksearchmodel.h"
#include "shell/sidebarmodel.h"
#include "shell/sortmap.h"
#include "quickitems.h"
#include "residentmemory.h"
#include "shots.h"

#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPointer>
#include <QTest>

using namespace fixture;

using namespace quickitems;

namespace {

const char *kSearch = R"(
import QtQuick
import Lumvark.Shell
Item { QuickSearch { objectName: "overlay"; anchors.fill: parent } }
)";

const char *kSidebar = R"(
import QtQuick
import Lumvark.Shell
Item { DesktopSidebar { objectName: "sidebar"; width: 275; height: parent.height } }
)";

QJsonObject withChats(int n)
{
    QJsonObject doc = space();
    QJsonArray threads;
    for (int i = 0; i < n; ++i)
        threads.append(QJsonObject{{"id", QString("c%1").arg(i)}, {"p", "p1"}, {"title", QString("Chat %1").arg(i)}});
    doc.insert("threads", threads);
    return doc;
}

} // namespace

// The overlay's and the sidebar's bindings and key handling, in a real window.
class TestShell2Views : public QObject
{
    Q_OBJECT

    Session *s = nullptr;

    QuickSearchModel *searchModel(ShotWindow &w)
    {
        return findItem(w.root(), "overlay")->property("model").value<QuickSearchModel *>();
    }

private slots:
    void init()
    {
        s = new Session;
        Session::setInstance(s);
        new ThemeFeed(s, s);
        load(*s, space());
        s->setFinding(true);
    }
    void cleanup()
    {
        delete s;
        s = nullptr;
    }

    void searchTakesFocusAndWraps()
    {
        ShotWindow w(QString::fromUtf8(kSearch), QSize(900, 700));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *field = findItem(w.root(), "searchField");
        QTRY_VERIFY(field->hasActiveFocus());
        QuickSearchModel *m = searchModel(w);
        QCOMPARE(m->activeId(), QStringLiteral("p1"));
        QTest::keyClick(w.window(), Qt::Key_Up);
        QCOMPARE(m->activeId(), QStringLiteral("f"));
        QTest::keyClick(w.window(), Qt::Key_Down);
        QCOMPARE(m->activeId(), QStringLiteral("p1"));
        QTest::keyClick(w.window(), Qt::Key_Down);
        QCOMPARE(m->activeId(), QStringLiteral("p2"));
        // Typing makes the first hit active again.
        QTest::keyClick(w.window(), 'e');
        QCOMPARE(m->query(), QStringLiteral("e"));
        QCOMPARE(m->activeIndex(), 0);
        // The active row is the highlighted one.
        QTest::keyClick(w.window(), Qt::Key_Down);
        QQuickItem *second = findItem(w.root(), "hit-" + m->activeId());
        QVERIFY(second && second->property("active").toBool());
    }

    // The second focus step leaves alone a text editor that took the focus meanwhile.
    void secondFocusStepSparesEditors_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("one-line field") << "TextField";
        QTest::newRow("text input") << "TextInput";
        QTest::newRow("text area") << "TextArea";
    }
    void secondFocusStepSparesEditors()
    {
        QFETCH(QString, editor);
        const QString qml = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Lumvark.Shell
Item {
    QuickSearch { objectName: "overlay"; anchors.fill: parent }
    %1 { id: other; objectName: "other"; width: 100; height: 30 }
    Timer { running: true; interval: 20; onTriggered: other.forceActiveFocus() }
}
)").arg(editor);
        ShotWindow w(qml, QSize(900, 700));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *other = findItem(w.root(), "other");
        QTRY_VERIFY(other->hasActiveFocus());
        QTest::qWait(150);
        QVERIFY(other->hasActiveFocus());
        QVERIFY(!findItem(w.root(), "searchField")->hasActiveFocus());
    }

    void returnOpensAndEscapeCloses()
    {
        {
            ShotWindow w(QString::fromUtf8(kSearch), QSize(900, 700));
            QVERIFY2(w.ok(), qPrintable(w.errors()));
            QTRY_VERIFY(findItem(w.root(), "searchField")->hasActiveFocus());
            for (const char c : QByteArray("echo"))
                QTest::keyClick(w.window(), c);
            QTest::keyClick(w.window(), Qt::Key_Return);
            QVERIFY(!s->finding());
            QCOMPARE(s->thread(), QStringLiteral("e"));
        }
        s->setFinding(true);
        ShotWindow w(QString::fromUtf8(kSearch), QSize(900, 700));
        QTRY_VERIFY(findItem(w.root(), "searchField")->hasActiveFocus());
        // A fresh overlay starts empty.
        QCOMPARE(searchModel(w)->query(), QString());
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QVERIFY(!s->finding());
        QCOMPARE(s->thread(), QStringLiteral("e"));
    }

    // Only the plain keys act on the hits; with a modifier they are the field's own.
    void modifiedKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("active");
        QTest::addColumn<bool>("opens");
        QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::NoModifier) << "p2" << false;
        QTest::newRow("keypad down") << int(Qt::Key_Down) << int(Qt::KeypadModifier) << "p2" << false;
        QTest::newRow("up wraps") << int(Qt::Key_Up) << int(Qt::NoModifier) << "f" << false;
        QTest::newRow("shift+up selects in the field") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << "p1" << false;
        QTest::newRow("shift+down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "p1" << false;
        QTest::newRow("ctrl+down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << "p1" << false;
        QTest::newRow("alt+up") << int(Qt::Key_Up) << int(Qt::AltModifier) << "p1" << false;
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << "p1" << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "p1" << true;
        QTest::newRow("shift+return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "p1" << true;
        QTest::newRow("ctrl+return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "p1" << false;
        QTest::newRow("alt+return") << int(Qt::Key_Return) << int(Qt::AltModifier) << "p1" << false;
    }
    void modifiedKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, active);
        QFETCH(bool, opens);
        ShotWindow w(QString::fromUtf8(kSearch), QSize(900, 700));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QTRY_VERIFY(findItem(w.root(), "searchField")->hasActiveFocus());
        QuickSearchModel *m = searchModel(w);
        QTest::keyClick(w.window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(s->finding(), !opens);
        if (opens) {
            QCOMPARE(s->project(), QStringLiteral("p1"));
            QCOMPARE(s->thread(), QStringLiteral("a"));
            return;
        }
        QCOMPARE(m->activeId(), active);
        QCOMPARE(s->screen(), QStringLiteral("library"));
    }

    // While an input method composes, the arrows, Return and Escape are its keys.
    void composingKeepsKeys()
    {
        ShotWindow w(QString::fromUtf8(kSearch), QSize(900, 700));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *field = findItem(w.root(), "searchField");
        QTRY_VERIFY(field->hasActiveFocus());
        QuickSearchModel *m = searchModel(w);
        QInputMethodEvent preedit(QStringLiteral("bl"), {});
        QCoreApplication::sendEvent(field, &preedit);
        QVERIFY(field->property("composing").toBool());
        QTest::keyClick(w.window(), Qt::Key_Down);
        QCOMPARE(m->activeIndex(), 0);
        QTest::keyClick(w.window(), Qt::Key_Return);
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QVERIFY(s->finding());
        QCOMPARE(s->screen(), QStringLiteral("library"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("blog"));
        QCoreApplication::sendEvent(field, &commit);
        QVERIFY(!field->property("composing").toBool());
        QCOMPARE(m->query(), QStringLiteral("blog"));
        QTest::keyClick(w.window(), Qt::Key_Down);
        QCOMPARE(m->activeId(), QStringLiteral("a"));
    }

    void noMatchesAndListHeight()
    {
        load(*s, withChats(7));
        ShotWindow w(QString::fromUtf8(kSearch), QSize(900, 800));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QTRY_VERIFY(findItem(w.root(), "searchField")->hasActiveFocus());
        QQuickItem *list = findItem(w.root(), "hits");
        QQuickItem *none = findItem(w.root(), "noMatches");
        QTRY_COMPARE(list->height(), 6 * 54.0);
        QVERIFY(!none->isVisible());
        for (const char c : QByteArray("chat 1"))
            QTest::keyClick(w.window(), c);
        QCOMPARE(searchModel(w)->query(), QStringLiteral("chat 1"));
        QTRY_COMPARE(list->height(), 54.0);
        for (const char c : QByteArray("zz"))
            QTest::keyClick(w.window(), c);
        QVERIFY(none->isVisible());
        QVERIFY(!list->isVisible());
        QTRY_COMPARE(none->height(), 54.0);
        QTest::keyClick(w.window(), Qt::Key_Down);
        QTest::keyClick(w.window(), Qt::Key_Return);
        QVERIFY(s->finding());
    }

    // The list follows the selection just far enough, and a new query shows its first row
    // at the top.
    void listFollowsSelectionAndQuery()
    {
        load(*s, withChats(10));
        ShotWindow w(QString::fromUtf8(kSearch), QSize(900, 800));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QTRY_VERIFY(findItem(w.root(), "searchField")->hasActiveFocus());
        QQuickItem *list = findItem(w.root(), "hits");
        const auto top = [list] { return list->property("contentY").toReal() - list->property("originY").toReal(); };
        QTRY_COMPARE(list->height(), 6 * 54.0);
        QCOMPARE(top(), 0.0);
        // Up from the first hit: the last of 13, at the bottom edge.
        QTest::keyClick(w.window(), Qt::Key_Up);
        QCOMPARE(searchModel(w)->activeId(), QStringLiteral("c9"));
        QTRY_COMPARE(top(), (13 - 6) * 54.0);
        // Down wraps to the first: back to the top.
        QTest::keyClick(w.window(), Qt::Key_Down);
        QTRY_COMPARE(top(), 0.0);
        QTest::keyClick(w.window(), Qt::Key_Up);
        QTRY_COMPARE(top(), (13 - 6) * 54.0);
        // Typing: Scratch and the ten chats, from the top.
        QTest::keyClick(w.window(), 'c');
        QCOMPARE(searchModel(w)->count(), 11);
        QTRY_COMPARE(top(), 0.0);
        QTest::qWait(50);
        QCOMPARE(top(), 0.0);
    }

    void clicksOnBackdropAndCard()
    {
        ShotWindow w(QString::fromUtf8(kSearch), QSize(900, 700));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QTRY_VERIFY(findItem(w.root(), "searchField")->hasActiveFocus());
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centerOf(findItem(w.root(), "searchField")));
        QVERIFY(s->finding());
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centerOf(findItem(w.root(), "hit-p2")));
        QVERIFY(!s->finding());
        QCOMPARE(s->project(), QStringLiteral("p2"));
        QCOMPARE(s->thread(), QStringLiteral("e"));
        s->setFinding(true);
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!s->finding());
    }

    // Hovering from one row to the next: Qt sends the next row's enter before the last
    // row's leave, and the hover must stay on the row now under the pointer.
    void hoverMovesRowToRow()
    {
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        auto *model = findItem(w.root(), "sidebar")->property("model").value<SidebarModel *>();
        QVERIFY(model);
        QQuickItem *a = findItem(w.root(), "chat-a");
        QQuickItem *b = findItem(w.root(), "chat-b");
        QVERIFY(a && b);
        QTest::mouseMove(w.window(), centerOf(a));
        QTRY_COMPARE(model->hoveredRow(), QStringLiteral("a"));
        QTest::mouseMove(w.window(), centerOf(b));
        QTRY_COMPARE(model->hoveredRow(), QStringLiteral("b"));
        QTest::mouseMove(w.window(), centerOf(findItem(w.root(), "project-p2")));
        QTRY_COMPARE(model->hoveredRow(), QStringLiteral("p2"));
        QTest::mouseMove(w.window(), QPoint(390, 10));
        QTRY_COMPARE(model->hoveredRow(), QString());
    }

    // A poll mid-drag keeps the dragged row's delegate, the drag and its drop position.
    void sidebarRefreshMidDrag()
    {
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        auto *map = findItem(w.root(), "sidebar")->property("map").value<SortMap *>();
        QQuickItem *source = findItem(w.root(), "chat-c");
        QQuickItem *target = findItem(w.root(), "chat-a");
        const QPoint from = centerOf(source);
        const QPoint to = target->mapToScene(QPointF(40, 5)).toPoint();
        QTest::mousePress(w.window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(w.window(), from + QPoint(0, -10));
        QTest::mouseMove(w.window(), to);
        QCOMPARE(map->sourceId(), QStringLiteral("c"));
        QCOMPARE(map->edgeId(), QStringLiteral("a"));

        QJsonObject doc = space();
        QJsonArray threads = doc.value("threads").toArray();
        threads.append(json(R"({"id":"g","p":"p1","title":"Golf"})"));
        doc.insert("threads", threads);
        load(*s, doc);
        // The new row takes its place at the next layout pass, before the next frame.
        QTest::qWait(20);
        QCOMPARE(findItem(w.root(), "chat-c"), source);
        QCOMPARE(map->sourceId(), QStringLiteral("c"));
        QCOMPARE(source->opacity(), 0.48);
        QTest::mouseMove(w.window(), to + QPoint(0, 1));
        QCOMPARE(map->edgeId(), QStringLiteral("a"));
        QTest::mouseRelease(w.window(), Qt::LeftButton, {}, to + QPoint(0, 1));
        QStringList order;
        for (const Item &chat : s->orderedChats("threadOrder"))
            order << chat.id();
        QCOMPARE(order.mid(0, 3), (QStringList{"c", "a", "b"}));
    }

    // A project's drop frame spans its row and the chats listed below it: dropping a project
    // over the lower half of another project's last chat puts it after that project.
    void projectDropFrameSpansItsChats()
    {
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        auto *map = findItem(w.root(), "sidebar")->property("map").value<SortMap *>();
        QQuickItem *source = findItem(w.root(), "project-p1");
        QQuickItem *over = findItem(w.root(), "chat-e"); // Shop's only chat
        QVERIFY(source && over);
        const QPoint from = centerOf(source);
        const QPoint to = over->mapToScene(QPointF(over->width() / 2, over->height() - 4)).toPoint();
        QTest::mousePress(w.window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(w.window(), from + QPoint(0, 10));
        QTest::mouseMove(w.window(), to);
        QCOMPARE(map->sourceId(), QStringLiteral("p1"));
        QCOMPARE(map->edgeOrder(), QStringLiteral("projectOrder"));
        QCOMPARE(map->edgeId(), QStringLiteral("p2"));
        QVERIFY(map->edgeAfter());
        QCOMPARE(source->opacity(), 0.48);
        w.grab("sidebar-project-drag");
        QTest::mouseRelease(w.window(), Qt::LeftButton, {}, to);
        QStringList order;
        for (const Item &project : s->projects())
            order << project.id();
        QCOMPARE(order, (QStringList{"p2", "p1", "t1"}));
    }

    // Switching the list mid-drag destroys the dragged row: no drag is left behind.
    void listSwitchMidDrag()
    {
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        auto *map = findItem(w.root(), "sidebar")->property("map").value<SortMap *>();
        const QPoint from = centerOf(findItem(w.root(), "chat-c"));
        QTest::mousePress(w.window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(w.window(), from + QPoint(0, -10));
        QTest::mouseMove(w.window(), from + QPoint(0, -30));
        QVERIFY(map->dragging());
        s->setPrefs(Item(json(R"({"recent":true})")));
        QVERIFY(!map->dragging());
        QVERIFY(!map->hasEdge());
        QTest::mouseRelease(w.window(), Qt::LeftButton, {}, from + QPoint(0, -30));
        QVERIFY(s->prefs().labels("recentOrder").isEmpty());
        QVERIFY(s->prefs().labels("threadOrder").isEmpty());
    }

    // The space menu: every space in document order (the personal one by its own title), the
    // current one checked, then the two team entries, in the app's menu look.
    void spaceMenu_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("en create") << "en" << QStringList{"Personal", "Studio", "Create team", "Join team"} << "createTeam" << "create";
        QTest::newRow("zh join") << "zh" << QStringList{"个人空间", "Studio", "创建团队", "加入团队"} << "joinTeam" << "join";
    }
    void spaceMenu()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, texts);
        QFETCH(QString, entry);
        QFETCH(QString, sheet);
        s->setLang(lang);
        s->setFinding(false);
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *button = findItem(w.root(), "spaceMenu");
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centerOf(button));
        QObject *menu = button->findChild<QObject *>("spaceMenuPopup");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        // The panel of the chat row's and top bar's menus, not the stock one.
        QVERIFY2(QByteArray(menu->metaObject()->className()).startsWith("MenuPanel"), menu->metaObject()->className());

        QStringList shown;
        QStringList checks;
        QList<qreal> starts;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            const QString text = item ? item->property("text").toString() : QString();
            if (text.isEmpty())
                continue; // the separator
            shown << text;
            const QString symbol = item->property("symbol").toString();
            if (!symbol.isEmpty())
                checks << symbol;
            // Every text starts at one place, the team entries' too (they have no symbol).
            starts << item->property("textStart").toReal();
        }
        QCOMPARE(shown, texts);
        QCOMPARE(checks, (QStringList{"circle", "checkmark"}));
        QCOMPARE(starts, QList<qreal>(texts.size(), starts.value(0)));
        QVERIFY(starts.value(0) > 0);

        QQuickItem *row = findItem(menu->property("contentItem").value<QQuickItem *>(), entry);
        QVERIFY(row);
        QTRY_VERIFY(row->height() > 0 && row->isVisible());
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centerOf(row));
        QTRY_COMPARE(s->sheet(), sheet);
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    // The avatar's gradient runs from the accent at the frame's top-leading corner to
    // 0x60243D at its bottom-trailing one: a point of the circle gets the colour of its
    // projection on that diagonal, so the circle shows neither end colour pure.
    void avatarGradient()
    {
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *avatar = findItem(w.root(), "avatar");
        QVERIFY(avatar);
        QCOMPARE(avatar->width(), 29.0);
        const QImage image = w.window()->grabWindow();
        const QColor from = s->accent();
        const QColor to(0x60, 0x24, 0x3D);
        // Pixels well inside the circle on its diagonal (the letter covers the middle, so the
        // middle is looked at beside it, on the same line across the gradient).
        for (const QPoint offset : {QPoint(-7, -7), QPoint(-6, 6), QPoint(7, 7)}) {
            const QPoint at = avatar->mapToScene(QPointF(14, 14)).toPoint() + offset;
            const QPointF local = avatar->mapFromScene(QPointF(at) + QPointF(0.5, 0.5));
            const qreal t = (local.x() + local.y()) / 58.0;
            const QColor got = image.pixelColor(at);
            const int r = qRound(from.red() * (1 - t) + to.red() * t);
            const int g = qRound(from.green() * (1 - t) + to.green() * t);
            const int b = qRound(from.blue() * (1 - t) + to.blue() * t);
            QVERIFY2(std::abs(got.red() - r) <= 6 && std::abs(got.green() - g) <= 6 && std::abs(got.blue() - b) <= 6,
                     qPrintable(QStringLiteral("at t %1: got %2, expected rgb(%3, %4, %5)")
                                    .arg(t).arg(got.name()).arg(r).arg(g).arg(b)));
        }
    }

    // A long project title is cut short: the count and the plus button keep their places.
    void longProjectTitle()
    {
        QJsonObject doc = space();
        QJsonArray projects = doc.value("projects").toArray();
        QJsonObject first = projects.at(0).toObject();
        first.insert("name", "A project with a very long title that cannot fit in the sidebar");
        projects.replace(0, first);
        doc.insert("projects", projects);
        load(*s, doc);
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *row = findItem(w.root(), "project-p1");
        QQuickItem *plus = findItem(row, "projectPlus");
        QQuickItem *count = findItem(row, "count");
        QVERIFY(row && plus && count);
        const qreal right = row->mapToScene(QPointF(row->width(), 0)).x();
        QVERIFY(plus->mapToScene(QPointF(plus->width(), 0)).x() <= right - 4 + 0.5);
        QVERIFY(count->isVisible());
        QVERIFY(count->mapToScene(QPointF(count->width(), 0)).x() <= plus->mapToScene(QPointF(0, 0)).x());
        QQuickItem *title = findItem(row, "projectTitle");
        QVERIFY(title);
        QVERIFY(title->property("truncated").toBool());
        QVERIFY(title->mapToScene(QPointF(title->width(), 0)).x() <= count->mapToScene(QPointF(0, 0)).x());
        // Short titles show whole, with their count right after them.
        for (const char *id : {"p2", "t1"}) {
            QQuickItem *other = findItem(w.root(), QStringLiteral("project-") + id);
            QQuickItem *shortTitle = findItem(other, "projectTitle");
            QVERIFY(!shortTitle->property("truncated").toBool());
            QCOMPARE(findItem(other, "count")->mapToScene(QPointF(0, 0)).x() - shortTitle->mapToScene(QPointF(shortTitle->width(), 0)).x(), 7.0);
        }
    }

    void foldFromTheRow()
    {
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        // The project's chats are rows of the list: folding takes them out of it.
        QPointer<QQuickItem> chat = findItem(w.root(), "chat-a");
        QVERIFY(chat && chat->isVisible());
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centerOf(findItem(findItem(w.root(), "project-p1"), "projectMain")));
        QCOMPARE(s->prefs().labels("folded"), QStringList{"p1"});
        QTRY_VERIFY(!chat || !chat->isVisible());
        QTRY_VERIFY(!findItem(w.root(), "chat-a") || !findItem(w.root(), "chat-a")->isVisible());
        QCOMPARE(findItem(findItem(w.root(), "project-p1"), "count")->property("text").toString(), QStringLiteral("4"));
    }

    // The sidebar's covers follow each document without holding it: a document handed to
    // QML would be kept by the JS heap until its next collection, which a large document
    // alone does not bring about.
    void coversHoldNoDocument()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps freed memory in quarantine");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("the sanitizer's allocator keeps freed memory in quarantine");
#endif
#endif
        if (residentMB() < 0)
            QSKIP("no /proc/self/status here");
        ShotWindow w(QString::fromUtf8(kSidebar), QSize(400, 700));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        // Each document carries about 4 MB of text of its own.
        const QString notes = QStringLiteral("封面 cover ").repeated(200 * 1024);
        double settled = 0;
        for (int n = 0; n < 40; ++n) {
            QJsonObject doc = space();
            doc.insert("revision", QString("r%1").arg(n));
            doc.insert("notes", notes + QString::number(n));
            load(*s, doc);
            QCoreApplication::processEvents();
            if (n == 4)
                settled = residentMB();
        }
        const double last = residentMB();
        qInfo("RSS after 5 documents %.0f MB, after 40 %.0f MB", settled, last);
        // Held by the covers, 35 more documents would be 140 MB.
        QVERIFY2(last < settled + 24, qPrintable(QStringLiteral("%1 MB -> %2 MB").arg(settled).arg(last)));
    }
};

QTEST_MAIN(TestShell2Views)
#include "tst_shell2views.moc"
