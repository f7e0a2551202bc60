// The page views where a binding is the point: the meter's fill, plain text for other
// people's words, the confirmation, the title buttons, cards collapsing with a new screen,
// the online light, and no frame drawn at rest.
#include "../shell/workspaceview.h"
#include "../shell2/quickitems.h"
#include "fixture.h"
#include "scriptedserver.h"
#include "shots.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using pagesfixture::json;
using pagesfixture::load;
using quickitems::findItem;

namespace {

// A team space "s1" owned by the user, with one device "desk" and one project on it.
QJsonObject document()
{
    // Tests that need other data change a copy of this and load it again. Requests and members
    // start empty, so the markup test knows exactly which texts its own entries add.
    return json(R"({"s":"s1","t":"","owner":true,"user":{"id":"u1","email":"builder@example.com"},
        "spaces":[{"id":"s1","name":"Studio"}],
        "devices":[{"id":"desk","name":"Desk","online":true,"agents":[
            {"id":"codex","enabled":true,"status":"ready","models":[{"id":"gpt-5"}],
             "windows":[{"usedPercent":20,"windowDurationMins":300}]}]}],
        "projects":[{"id":"p1","name":"Blog","d":"desk"}],
        "threads":[],"alerts":[],"requests":[],"invites":[],"members":[],
        "stats":[{"agent":"codex","model":"gpt-5","d":"desk","p":"p1","n":3,"tokens":1200,"today":1}],
        "daily":[{"age":0,"n":3},{"age":2,"n":1}]})");
}

// The page on its own, without the shell around it. The three palette roles are set here so that
// they are not inherited from the desktop's theme, which could make colours differ between
// machines.
const char *kPage = R"(
import QtQuick
import Lumvark.Pages
Rectangle {
    color: "#0E0E12"
    palette.windowText: "white"
    palette.window: "#0E0E12"
    palette.base: "#1B1B21"
    Inspect { objectName: "page"; anchors.fill: parent }
}
)";

// Depth-first search in child order for the first item of that name that can be seen. A hidden
// item of the same name is passed over, and null means none is showing, which the tests also use
// to tell that something has gone away.
QQuickItem *visibleItem(QQuickItem *root, const QString &name)
{
    // A null root counts as "not found", so a failed lookup can be passed straight in.
    if (!root)
        return nullptr;
    // isVisible() is the effective state: it is false as well when an ancestor is hidden.
    if (root->objectName() == name && root->isVisible())
        return root;
    // childItems() follows visual parents, so a popup, which lives in the window's overlay, is
    // reached from the window's contentItem and not from the page.
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleItem(child, name))
            return found;
    return nullptr;
}

} // namespace

// The session is made anew for each test and data row. A test's window is a local variable, so it
// is destroyed before cleanup() takes away the session that its bindings read.
class TestPagesViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<Session> s;

private slots:
    void initTestCase()
    {
        initQmlModules();
    }

    void init()
    {
        s = std::make_unique<Session>();
        // Fixed, because accountShowsSettings() compares English text.
        s->setLang("en");
        Session::setInstance(s.get());
        load(*s, document());
    }

    void cleanup()
    {
        // Cleared first, so that the global pointer does not outlive the session it points to.
        Session::setInstance(nullptr);
        s.reset();
    }

    // The fill is 200 * value / 100 with the value held to 0..100: 37.5 gives 75, 150 gives the
    // full 200, and -5 gives 0.
    void meterFill_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("width");
        QTest::newRow("150") << 150.0 << 200.0;
        QTest::newRow("100") << 100.0 << 200.0;
        QTest::newRow("37.5") << 37.5 << 75.0;
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("-5") << -5.0 << 0.0;
    }

    void meterFill()
    {
        QFETCH(double, value);
        QFETCH(double, width);
        ShotWindow w(QStringLiteral("import QtQuick\nimport Lumvark.Pages\nItem { Meter { objectName: \"meter\"; width: 200; value: %1 } }")
                         .arg(value), QSize(240, 40));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *fill = findItem(w.root(), "meterFill");
        QVERIFY(fill);
        QCOMPARE(fill->width(), width);
        // At width 0 the fill must be hidden, not merely empty.
        QCOMPARE(fill->isVisible(), width > 0);
        QCOMPARE(findItem(w.root(), "meter")->height(), 5.0);
    }

    // Puts markup with an image into each place where another person's words appear. The image
    // address leads to a local server, so a text rendered as rich text would give itself away by a
    // request.
    void othersWordsArePlainText()
    {
        ScriptedServer images;
        QVERIFY(images.listen());
        const QString markup = QStringLiteral("<img src=\"%1/pixel.png\"><b>bold</b>").arg(images.origin());
        QJsonObject doc = document();
        doc.insert("requests", QJsonArray{QJsonObject{{"id", "rq1"}, {"email", markup}, {"note", markup}, {"u", "u3"}}});
        doc.insert("members", QJsonArray{QJsonObject{{"email", markup}, {"scope", "*"}, {"u", "u2"}}});
        // toObject() returns a copy, so the changed user has to be inserted back.
        QJsonObject user = doc.value("user").toObject();
        user.insert("email", markup);
        doc.insert("user", user);
        load(*s, doc);
        s->setScreen("team");
        ShotWindow w(QString::fromUtf8(kPage), QSize(1100, 900));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        w.grab("pages-markup", 200);
        QQuickItem *note = visibleItem(w.root(), "requestNote");
        QVERIFY(note);
        // The string must arrive unchanged: escaping the tags would also keep them from rendering,
        // but would show the reader something else than was written.
        QCOMPARE(note->property("text").toString(), markup);
        // Text's default format, AutoText, would recognise the tags and render them.
        QCOMPARE(note->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem *email = visibleItem(w.root(), "teamEmail");
        QVERIFY(email);
        QCOMPARE(email->property("textFormat").toInt(), int(Qt::PlainText));
        // Every text showing the address is plain, and nothing was fetched.
        QList<QQuickItem *> stack{w.root()};
        int shown = 0;
        while (!stack.isEmpty()) {
            // Walks the whole visual tree without asking for visibility, so a hidden text with the
            // address is counted and checked too.
            QQuickItem *item = stack.takeLast();
            stack.append(item->childItems());
            if (item->property("text").toString() == markup) {
                ++shown;
                QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
            }
        }
        QCOMPARE(shown, 4); // the header, the request's address and note, the member's address
        // Gives a late fetch time to reach the server before its requests are counted.
        QTest::qWait(200);
        QCOMPARE(images.requests().size(), 0);
    }

    void confirmation()
    {
        s->setScreen("devices");
        ShotWindow w(QString::fromUtf8(kPage), QSize(1100, 900));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *page = findItem(w.root(), "page");
        auto *inspector = page->property("inspector").value<QObject *>();
        QVERIFY(inspector);
        // Emits the signal directly, so the step does not depend on where the button lies.
        QMetaObject::invokeMethod(visibleItem(w.root(), "detailsButton"), "clicked");
        QTRY_VERIFY(visibleItem(w.root(), "unbindDevice"));
        QMetaObject::invokeMethod(visibleItem(w.root(), "unbindDevice"), "clicked");
        // Set within the click itself, so it is compared at once; the dialog appears later and has
        // to be waited for.
        QCOMPARE(inspector->property("dangerous").toString(), QStringLiteral("unbind"));
        // Searched from contentItem because the dialog is not a child of the page.
        QTRY_VERIFY(visibleItem(w.window()->contentItem(), "alertCancel"));
        w.grab("pages-confirm-unbind", 200);
        QTest::keyClick(w.window(), Qt::Key_Escape); // goes away by any means: nothing pending
        QTRY_COMPARE(inspector->property("dangerous").toString(), QString());
        QTRY_VERIFY(!visibleItem(w.window()->contentItem(), "alertCancel"));
    }

    void titleButtons()
    {
        s->setScreen("team");
        ShotWindow w(QString::fromUtf8(kPage), QSize(1100, 900));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QVERIFY(visibleItem(w.root(), "action-join"));
        QQuickItem *invite = visibleItem(w.root(), "action-invite");
        QVERIFY(invite);
        // A real click at the button's centre, so its position and mouse handling are tested along
        // with its action.
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, quickitems::centerOf(invite));
        QCOMPARE(s->sheet(), QStringLiteral("invite"));
    }

    void onlineLightFollowsTheDocument()
    {
        s->setScreen("devices");
        ShotWindow w(QString::fromUtf8(kPage), QSize(1100, 900));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *light = visibleItem(w.root(), "onlineLight");
        QQuickItem *status = visibleItem(w.root(), "statusLight");
        QVERIFY(light && status);
        QCOMPARE(light->property("color").value<QColor>().name(), QStringLiteral("#55c3a0"));
        QCOMPARE(status->property("color").value<QColor>().name(), QStringLiteral("#ffffff"));
        // JSON values are copies: the device goes back into the array, and the array into the
        // document, or the change would be lost.
        QJsonObject doc = document();
        QJsonArray devices = doc.value("devices").toArray();
        QJsonObject desk = devices[0].toObject();
        desk.insert("online", false);
        devices[0] = desk;
        doc.insert("devices", devices);
        load(*s, doc);
        // The two items found before the load are read again, so this tests bindings that update
        // in place, not a page built anew.
        QVERIFY(light->property("color").value<QColor>().name() != QStringLiteral("#55c3a0"));
        QCOMPARE(status->property("color").value<QColor>().name(), QStringLiteral("#797980"));
    }

    // Uses the whole root view, since show() has to move between screens in a living window.
    void newScreenCollapsesCards()
    {
        s->setScreen("devices");
        ShotWindow w(QString::fromUtf8(rootView), QSize(1360, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QMetaObject::invokeMethod(visibleItem(w.root(), "detailsButton"), "clicked");
        QTRY_VERIFY(visibleItem(w.root(), "deviceProjects"));
        s->show("team");
        // Waits until the other screen is really there; going back at once might never leave the
        // first one.
        QTRY_VERIFY(visibleItem(w.root(), "teamHeader"));
        s->show("devices");
        QTRY_VERIFY(visibleItem(w.root(), "detailsButton"));
        // Checked without waiting: the card must come back already collapsed.
        QVERIFY(!visibleItem(w.root(), "deviceProjects"));
    }

    void accountShowsSettings()
    {
        s->setScreen("account");
        ShotWindow w(QString::fromUtf8(kPage), QSize(1100, 900));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QTRY_VERIFY(visibleItem(w.root(), "preferences"));
        QCOMPARE(visibleItem(w.root(), "inspectTitle")->property("text").toString(), QStringLiteral("Settings"));
        QCOMPARE(visibleItem(w.root(), "inspectDetail")->property("text").toString(), QStringLiteral("builder@example.com"));
    }

    void nothingDrawsAtRest_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("devices") << "devices";
        QTest::newRow("team") << "team";
        QTest::newRow("usage") << "usage";
    }

    void nothingDrawsAtRest()
    {
        QFETCH(QString, screen);
        s->setScreen(screen);
        ShotWindow w(QString::fromUtf8(kPage), QSize(1100, 900));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        w.grab("pages-rest-" + screen, 300);
        // Attached after the grab, so frames needed to build and show the page are not counted. An
        // animation left running would add frames during the wait.
        QSignalSpy frames(w.window(), &QQuickWindow::frameSwapped);
        QTest::qWait(400);
        QCOMPARE(frames.count(), 0);
        // A document that changes nothing shown draws nothing either.
        QJsonObject doc = document();
        // The new key makes the documents unequal, so comparing whole documents would not be
        // enough to keep the page still.
        doc.insert("revision", "again");
        load(*s, doc);
        QTest::qWait(200);
        // The same spy counts on, so this covers both waits.
        QCOMPARE(frames.count(), 0);
    }
};

// The windows need a GUI application, which this macro creates.
QTEST_MAIN(TestPagesViews)
#include "tst_pagesviews.moc"
