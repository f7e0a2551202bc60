/*
 * Builds small QML scenes from strings, shows them in a ShotWindow and checks the design kit's
 * items by their properties, by pixels of a grabbed image and by synthetic mouse events. A test
 * usually composes its QML with scene(), asserts that the window reports no errors, then looks
 * items up by objectName. The Theme singleton is state shared by the tests: init() resets accent,
 * quiet and reduced motion before each run, so a test may leave them changed. Slots ending in
 * _data supply the rows for the test they are named after.
 */
#include "design/theme.h"
#include "shots.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// A dark window like the root view's, holding `body`.
QString scene(const QString &body, bool dark = true)
{
    // The three-argument arg() fills the placeholders in one pass, so a "%1" inside `body` would
    // stay as it is: callers fill their own placeholders first, as buttonOpacity() does. `body`
    // may hold several sibling items.
    return QStringLiteral(R"(import QtQuick
import Lumvark.Core
import Lumvark.Design
Rectangle {
    color: %1
    palette.windowText: %2
    %3
})").arg(dark ? "\"#0E0E12\"" : "\"#F7F7FA\"", dark ? "\"white\"" : "\"black\"", body);
}

// QRect's bottom() and right() are the last row and column inside the area, so <= visits each
// pixel once: a 32 by 32 icon gives 1024 calls. `area` is in image pixels, which match scene units
// at a device pixel ratio of 1.
int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixelColor(x, y)))
                ++n;
    return n;
}

// Maps the item's own box to the scene, so the result fits a window grab however deep the item is
// nested. Fractional edges are rounded outwards, so no partly covered pixel is lost.
QRect rectOf(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

} // namespace

class TestKitViews : public QObject
{
    Q_OBJECT

    // The kit reads only the theme: these are what the app feeds it from the preferences.
    void setPrefs(const QJsonObject &prefs)
    {
        // A missing key reads as 0 or false, so setPrefs({}) means the first accent and not quiet.
        Theme::instance()->setAccentIndex(prefs.value("color").toInt());
        Theme::instance()->setQuiet(prefs.value("quiet").toBool());
    }

private slots:
    void initTestCase()
    {
        initQmlModules();
    }

    void init()
    {
        // Runs before each test and each data row. Reduced motion is not part of setPrefs() and
        // needs its own reset: waveStopsWhenQuietOrReduced() ends with it switched on.
        setPrefs({});
        Theme::instance()->setReducedMotion(false);
    }

    void iconIsTinted()
    {
        // The boxes span x 10 to 42 and 60 to 92, so neither icon's pixels can be counted for the
        // other.
        ShotWindow w(scene(R"(Icon { objectName: "icon"; x: 10; y: 10; name: "plus"; size: 32; color: "red" }
            Icon { objectName: "unknown"; x: 60; y: 10; name: "no.such"; size: 32 })"),
                     QSize(120, 60));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        const QImage image = w.window()->grabWindow();
        // The loose thresholds accept blended edge pixels. More than 20 of the box's 1024 pixels
        // prove that something was drawn in red.
        const int red = countPixels(image, rectOf(w.find("icon")), [](QColor c) {
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        });
        QVERIFY(red > 20);
        // An unknown name draws nothing at all, not even a placeholder: each pixel in the box
        // keeps the exact window colour.
        const int other = countPixels(image, rectOf(w.find("unknown")), [](QColor c) {
            return c != QColor(0x0E, 0x0E, 0x12);
        });
        QCOMPARE(other, 0);
    }

    // Controls bring a `Color` of their own; Kit is ours in every file.
    void kitWorksBesideControls()
    {
        // Written out in full because scene() does not import QtQuick.Controls, and the point is
        // that both imports work in one document.
        ShotWindow w(QStringLiteral(R"(import QtQuick
import QtQuick.Controls
import Lumvark.Design
Item {
    objectName: "probe"
    palette.windowText: "white"
    property color faded: Kit.fade(palette.windowText, 0.25)
    property color literal: Kit.rgb(0x1E110E)
    property color second: Kit.palette[1]
    property int hints: Kit.mail
})"), QSize(50, 50));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *probe = w.find("probe");
        // An alpha of 0.25 is 63.75 of 255, which rounds to 64.
        QCOMPARE(probe->property("faded").value<QColor>().rgba(), QColor(255, 255, 255, 64).rgba());
        QCOMPARE(probe->property("literal").value<QColor>(), QColor(0x1E, 0x11, 0x0E));
        QCOMPARE(probe->property("second").value<QColor>(), QColor(0x77, 0xAB, 0xFF));
        // A bit test, as other input hints may be set beside this one.
        QVERIFY(probe->property("hints").toInt() & Qt::ImhEmailCharactersOnly);
    }

    void surfacesAndField()
    {
        ShotWindow w(scene(R"(Surface { objectName: "card"; Rectangle { implicitWidth: 100; implicitHeight: 50; color: "transparent" } }
            Plate { objectName: "plate"; x: 200; width: 60; height: 40; radius: 10; fill: Kit.fade(palette.windowText, 0.075) }
            PlainField { objectName: "field"; x: 300; width: 200; mail: true; placeholderText: "name@example.com" })"),
                     QSize(520, 140));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *card = w.find("card");
        // The surface sizes itself to its child plus 36 in each direction: 100 + 36 = 136 and 50 +
        // 36 = 86.
        QCOMPARE(card->width(), 136.0);
        QCOMPARE(card->height(), 86.0);
        const QImage image = w.window()->grabWindow();
        // The card's fill: white at 0.055 over the dark window.
        const QColor fill = image.pixelColor(60, 40);
        // The window's red is 0x0E, or 14, and 14 + 0.055 * (255 - 14) is about 27. The check
        // allows 23 to 33, which leaves room for rounding.
        QVERIFY2(fill.red() > 0x0E + 8 && fill.red() < 0x0E + 20, qPrintable(fill.name()));
        // The plate: a lighter 1-pixel border around a faint fill.
        QVERIFY(image.pixelColor(230, 0).red() > image.pixelColor(230, 20).red());
        QQuickItem *field = w.find("field");
        QCOMPARE(field->property("leftPadding").toReal(), 13.0);
        QCOMPARE(field->property("topPadding").toReal(), 13.0);
        QVERIFY(field->property("inputMethodHints").toInt() & Qt::ImhEmailCharactersOnly);
    }

    void artShowsPhotoWhenMissing()
    {
        ShotWindow w(scene(R"(Art { objectName: "cover"; width: 36; height: 30; name: "cover0" }
            Art { objectName: "missing"; x: 50; width: 36; height: 30; name: "cover9" })"),
                     QSize(100, 40));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *cover = w.find("cover");
        QQuickItem *missing = w.find("missing");
        // A known name becomes an image provider URL. An unknown one leaves the source empty, so
        // nothing is requested that could fail to load.
        QCOMPARE(cover->property("source").toString(), QStringLiteral("image://lvart/art/cover0"));
        QCOMPARE(missing->property("source").toString(), QString());
        // The fallback draws the photo symbol in the secondary colour.
        const QImage image = w.window()->grabWindow();
        // The window's own lightness is (18 + 14) / 2 = 16, far below 60, so just the symbol is
        // counted.
        QVERIFY(countPixels(image, rectOf(missing), [](QColor c) { return c.lightness() > 60; }) > 20);
        // A real cover has to change about half of its 36 * 30 = 1080 pixels.
        QVERIFY(countPixels(image, rectOf(cover), [](QColor c) { return c != QColor(0x0E, 0x0E, 0x12); }) > 500);
    }

    void buttonOpacity_data()
    {
        // The disabled rows expect the same opacity at rest and pressed, since a disabled button
        // must not react. Only Strong dims when disabled.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("resting");
        QTest::addColumn<double>("pressed");
        QTest::newRow("plain") << "DesktopButton" << true << 1.0 << 0.6;
        QTest::newRow("plain disabled") << "DesktopButton" << false << 1.0 << 1.0;
        QTest::newRow("strong") << "Strong" << true << 1.0 << 0.65;
        QTest::newRow("strong disabled") << "Strong" << false << 0.38 << 0.38;
    }
    void buttonOpacity()
    {
        QFETCH(QString, type);
        QFETCH(bool, enabled);
        QFETCH(double, resting);
        QFETCH(double, pressed);
        // Type and enabled state are filled in here, before scene() adds the surrounding document.
        ShotWindow w(scene(QStringLiteral(R"(%1 { objectName: "button"; x: 10; y: 10; width: 120; height: 40;
            text: "Go"; enabled: %2; property int clicks: 0; onClicked: clicks++ })").arg(type, enabled ? "true" : "false")),
                     QSize(140, 60));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *button = w.find("button");
        QCOMPARE(button->opacity(), resting);
        // The button's middle: 10 + 120 / 2 and 10 + 40 / 2.
        const QPoint centre(70, 30);
        QTest::mousePress(w.window(), Qt::LeftButton, {}, centre);
        // Compared without waiting, so the pressed look has to apply at once and not fade in.
        QCOMPARE(button->opacity(), pressed);
        QTest::mouseRelease(w.window(), Qt::LeftButton, {}, centre);
        QCOMPARE(button->opacity(), resting);
        QCOMPARE(button->property("clicks").toInt(), enabled ? 1 : 0);
    }

    void strongUsesTheAccent()
    {
        setPrefs({{"color", 1}});
        ShotWindow w(scene(R"(Strong { objectName: "button"; x: 10; y: 10; width: 200; text: "Sign in" })"), QSize(220, 80));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *button = w.find("button");
        // No height is set, so the button takes its content's height plus 14 above and 14 below.
        QCOMPARE(button->height(), 14 + 14 + button->property("implicitContentHeight").toReal());
        // The headline text style: 13, bold.
        const QFont font = button->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(font.weight(), QFont::Bold);
        const QImage image = w.window()->grabWindow();
        // A point 10 pixels inside the left edge, where the fill shows beside the label. The
        // colour is the one kitWorksBesideControls() finds at Kit.palette[1].
        QCOMPARE(image.pixelColor(20, 30), QColor(0x77, 0xAB, 0xFF));
    }

    void pointerFollowsEnabledAndGrip_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("shape");
        QTest::newRow("enabled") << "DesktopButton { width: 100; height: 40; text: \"a\" }" << int(Qt::PointingHandCursor);
        QTest::newRow("disabled") << "DesktopButton { width: 100; height: 40; text: \"a\"; enabled: false }" << int(Qt::ArrowCursor);
        QTest::newRow("strong disabled") << "Strong { width: 100; height: 40; text: \"a\"; enabled: false }" << int(Qt::ArrowCursor);
        QTest::newRow("grip") << "Rectangle { width: 100; height: 40; Pointer { grip: true } }" << int(Qt::OpenHandCursor);
    }
    void pointerFollowsEnabledAndGrip()
    {
        QFETCH(QString, body);
        QFETCH(int, shape);
        ShotWindow w(scene(body), QSize(120, 60));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        // Starts outside the 100 by 40 item, so that the second move really enters it. The cursor
        // may change a little later, hence the retrying compare.
        QTest::mouseMove(w.window(), QPoint(110, 55));
        QTest::mouseMove(w.window(), QPoint(50, 20));
        QTRY_COMPARE(int(w.window()->cursor().shape()), shape);
    }

    void waveHue_data()
    {
        QTest::addColumn<QJsonValue>("color");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("hue");
        // Accent 0 is the special case: hue 0 in the dark, but 132 in the light. Accents outside 0
        // to 5 are clamped, so 9 gives the hue of 5, which is 326.
        QTest::newRow("0 dark") << QJsonValue(0) << true << 0;
        QTest::newRow("0 light") << QJsonValue(0) << false << 132;
        QTest::newRow("missing dark") << QJsonValue() << true << 0;
        QTest::newRow("2") << QJsonValue(2) << true << 70;
        QTest::newRow("5 light") << QJsonValue(5) << false << 326;
        QTest::newRow("9 clamps to 5") << QJsonValue(9) << true << 326;
        QTest::newRow("-1 clamps to 0") << QJsonValue(-1) << true << 0;
    }
    void waveHue()
    {
        QFETCH(QJsonValue, color);
        QFETCH(bool, dark);
        QFETCH(int, hue);
        QJsonObject prefs;
        // The null row leaves the key out, which tests absent preferences and not a null value.
        if (!color.isNull())
            prefs.insert("color", color);
        setPrefs(prefs);
        ShotWindow w(scene(QStringLiteral(R"(Wave { objectName: "wave"; anchors.fill: parent; gate: true; dark: %1 })")
                               .arg(dark ? "true" : "false"), dark),
                     QSize(400, 300));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *wave = w.find("wave");
        QCOMPARE(wave->property("hue").toInt(), hue);
        // Hue 0 uses the plain artwork; another hue is part of the URL, such as hue/70 for accent
        // 2.
        QCOMPARE(w.find("waveArt")->property("source").toString(),
                 hue ? QStringLiteral("image://lvart/hue/%1").arg(hue) : QStringLiteral("image://lvart/art/vorl"));
        QCOMPARE(w.find("waveArt")->opacity(), dark ? 1.0 : 0.65);
    }

    void waveGeometry()
    {
        ShotWindow w(scene(R"(Wave { objectName: "wave"; width: 1000; height: 500; gate: true }
            Wave { objectName: "home"; y: 500; width: 1000; height: 300; gate: false })"),
                     QSize(1000, 800));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *art = w.find("waveArt");
        // With the gate on, the art is 1.2 times as wide as its item. Centring it gives (1000 -
        // 1200) / 2 = -100, and a further shift of 180 to the left gives -280.
        QCOMPARE(art->width(), 1200.0);
        QCOMPARE(art->x(), -100.0 - 180.0);
        QCOMPARE(art->height(), 500.0);
        // Both waves contain an item named waveArt, so this one is searched for below its own
        // parent.
        QQuickItem *home = w.find("home")->findChild<QQuickItem *>("waveArt");
        QCOMPARE(home->width(), 1000.0);
        QCOMPARE(home->x(), 0.0);
    }

    void waveStopsWhenQuietOrReduced()
    {
        ShotWindow w(scene(R"(Wave { objectName: "wave"; anchors.fill: parent })"), QSize(300, 200));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *wave = w.find("wave");
        QVERIFY(wave->property("moving").toBool());
        QTRY_VERIFY(wave->property("phase").toReal() > 0);
        setPrefs({{"quiet", true}});
        // Going quiet stops a running wave and puts its phase back to 0 at once. The wait that
        // follows shows that no timer or animation still moves it.
        QVERIFY(!wave->property("moving").toBool());
        QCOMPARE(wave->property("phase").toReal(), 0.0);
        QTest::qWait(100);
        QCOMPARE(wave->property("phase").toReal(), 0.0);
        setPrefs({});
        QTRY_VERIFY(wave->property("phase").toReal() > 0);
        Theme::instance()->setReducedMotion(true);
        QCOMPARE(wave->property("phase").toReal(), 0.0);
        QTest::qWait(100);
        QCOMPARE(wave->property("phase").toReal(), 0.0);
    }

    // Looping motion runs only while its item is visible: hidden, the value stays put.
    void motionStopsWhileHidden_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("property");
        QTest::newRow("splash backdrop") << "Vorl" << "pulse";
        QTest::newRow("band") << "Wave" << "phase";
    }
    void motionStopsWhileHidden()
    {
        QFETCH(QString, type);
        QFETCH(QString, property);
        ShotWindow w(scene(QStringLiteral("%1 { objectName: \"moving\"; anchors.fill: parent }").arg(type)), QSize(300, 200));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *item = w.find("moving");
        const QByteArray name = property.toLatin1();
        // Waits for real movement first: a value still at 0 would make the comparison below pass
        // without proof.
        QTRY_VERIFY(item->property(name).toReal() > 0);
        item->setVisible(false);
        const qreal held = item->property(name).toReal();
        QTest::qWait(250);
        // Hiding freezes the value where it was, unlike quiet, which resets it to 0.
        QCOMPARE(item->property(name).toReal(), held);
        item->setVisible(true);
        QTRY_VERIFY(item->property(name).toReal() != held);
    }

    void vorlGeometryAndMotion()
    {
        ShotWindow w(scene(R"(Vorl { objectName: "vorl"; anchors.fill: parent })"), QSize(1000, 800));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *art = w.find("vorlArt");
        QCOMPARE(art->width(), 1920.0);
        // The art's right edge meets the window's: -920 + 1920 = 1000. The rest overflows to the
        // left, which is why the item has to clip.
        QCOMPARE(art->x(), 1000.0 - 1920.0);
        QVERIFY(w.find("vorl")->clip());
        QTRY_VERIFY(w.find("vorl")->property("pulse").toReal() > 0);

        // Quiet when the backdrop comes on screen: it stays still.
        setPrefs({{"quiet", true}});
        // A second window, because the quiet setting must also hold for a backdrop created after
        // it was made.
        ShotWindow still(scene(R"(Vorl { objectName: "vorl"; anchors.fill: parent })"), QSize(400, 200));
        QTest::qWait(150);
        QCOMPARE(still.find("vorl")->property("pulse").toReal(), 0.0);
    }
};

// Windows, fonts and cursors need a GUI application, which this macro creates. The moc file is
// included below because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TestKitViews)
#include "tst_kitviews.moc"
