/*
 * Checks colours, artwork, the hue-turned ribbon, symbols, the desktop's motion setting and the
 * font by looking at real output: decoded images, single pixels, path bounds and the font that was
 * matched. Images are also checked through the URLs that views use, and one symbol URL is carried
 * on into its provider. The ribbon's cache, render counter and source path are static and outlive
 * a test, so the ribbon tests clear the cache first, compare the counter with an earlier reading
 * and put the path back after changing it.
 */
#include "core/session.h"
#include "design/artwork.h"
#include "design/color.h"
#include "design/lumvarksymbol.h"
#include "design/motion.h"
#include "design/symbols.h"
#include "design/typeface.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestKit : public QObject
{
    Q_OBJECT

private slots:
    void rgb_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("black") << double(0x000000) << QColor(0, 0, 0);
        QTest::newRow("accent 0") << double(0xFF7961) << QColor(0xFF, 0x79, 0x61);
        QTest::newRow("text on accent") << double(0x1E110E) << QColor(0x1E, 0x11, 0x0E);
        // The low 24 bits are read as red, green and blue: 0x7F1E110E loses its 0x7F and gives the
        // same colour as 0x1E110E.
        QTest::newRow("high bits ignored") << double(0x7F1E110E) << QColor(0x1E, 0x11, 0x0E);
        // One past 0xFFFFFF comes out black: the value is masked, not clamped to white.
        QTest::newRow("bit 24 ignored") << double(0x1000000) << QColor(0, 0, 0);
    }
    void rgb()
    {
        QFETCH(double, value);
        QFETCH(QColor, expected);
        const QColor c = Kit().rgb(value);
        QCOMPARE(c, expected);
        // The top byte is dropped rather than read as alpha, so even 0x7F1E110E is opaque.
        QCOMPARE(c.alpha(), 255);
    }

    void paletteAndAccent_data()
    {
        QTest::addColumn<QJsonValue>("color");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("missing") << QJsonValue() << QColor(0xFF, 0x79, 0x61);
        QTest::newRow("2") << QJsonValue(2) << QColor(0xA5, 0x8D, 0xFF);
        QTest::newRow("5") << QJsonValue(5) << QColor(0xEF, 0xB4, 0x55);
        // Valid indexes run from 0 to 5; 6, -1 and a missing value all fall back to the first
        // colour.
        QTest::newRow("6 out of range") << QJsonValue(6) << QColor(0xFF, 0x79, 0x61);
        QTest::newRow("-1") << QJsonValue(-1) << QColor(0xFF, 0x79, 0x61);
    }
    void paletteAndAccent()
    {
        QFETCH(QJsonValue, color);
        QFETCH(QColor, expected);
        Session s;
        QJsonObject prefs;
        // For the "missing" row the key is left out of the preferences, so the test covers an
        // absent key and not a stored null.
        if (!color.isUndefined() && !color.isNull())
            prefs.insert(QStringLiteral("color"), color);
        s.setPrefs(Item(prefs));
        QCOMPARE(s.accent(), expected);
        QCOMPARE(Kit::paletteList().size(), 6);
        QCOMPARE(Kit::paletteList().at(4).value<QColor>(), QColor(0x55, 0xC3, 0xA0));
    }

    void artworkTable()
    {
        const QHash<QString, QImage> &table = Artwork::table();
        // value() gives a null image for an absent key, so this catches a missing picture as well
        // as one that did not decode.
        for (const char *name : {"vorl", "cover0", "cover1", "cover2", "cover3"})
            QVERIFY2(!table.value(name).isNull(), qPrintable(name));
        QCOMPARE(table.size(), 5);
        // Kept in the form the scene graph uploads as it is, so no texture holds a copy.
        QCOMPARE(table.value("vorl").format(), QImage::Format_ARGB32_Premultiplied);
        Artwork art(nullptr);
        QCOMPARE(art.url("cover1"), QStringLiteral("image://lvart/art/cover1"));
        // cover4 follows the naming pattern but has no entry: the URL depends on the table, not on
        // the form of the name.
        QCOMPARE(art.url("cover4"), QString());
        QCOMPARE(art.url("photo"), QString());
    }

    // A folder without cover2 and with a cover3 that does not decode.
    void artworkSkipsMissingAndBroken()
    {
        QTemporaryDir dir;
        for (const QString file : {"vorl.png", "cover0.jpg", "cover1.jpg"})
            QVERIFY(QFile::copy(Artwork::folder() + "/" + file, dir.filePath(file)));
        QFile broken(dir.filePath("cover3.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        // Closing writes out the buffered bytes, so load meets the text and not an empty file.
        broken.close();
        const QHash<QString, QImage> table = Artwork::load(dir.path());
        QCOMPARE(table.size(), 3);
        QVERIFY(table.contains("vorl") && table.contains("cover0") && table.contains("cover1"));
        QVERIFY(!table.contains("cover2"));
        QVERIFY(!table.contains("cover3"));
    }

    void hueShift()
    {
        QImage red(2, 1, QImage::Format_ARGB32);
        red.setPixel(0, 0, qRgba(255, 0, 0, 255));
        // A half-transparent grey pixel: with no saturation there is no hue to turn, and
        // Format_ARGB32 stores its 128 without multiplying it by alpha.
        red.setPixel(1, 0, qRgba(128, 128, 128, 100));
        QCOMPARE(Ribbon::shifted(red, 0).pixel(0, 0), red.pixel(0, 0));
        // Grey stays grey and alpha is kept, whatever the turn.
        const QImage turned = Ribbon::shifted(red, -132);
        QCOMPARE(qAlpha(turned.pixel(1, 0)), 100);
        // A difference of 1 is allowed for rounding on the way through another colour model.
        QVERIFY(qAbs(qRed(turned.pixel(1, 0)) - 128) <= 1);
        QVERIFY(qAbs(qBlue(turned.pixel(1, 0)) - 128) <= 1);
        // Red turned back by 132 degrees lands in the blues.
        const QColor c = QColor::fromRgb(turned.pixel(0, 0));
        // Red is at 0 degrees, so 132 back is 228, close to pure blue at 240. Comparing the
        // channels, not an exact colour, leaves room for how the turn treats lightness.
        QVERIFY2(c.blue() > c.red() && c.blue() > c.green(), qPrintable(c.name()));
    }

    void ribbonCacheKeepsThree()
    {
        // Without this, a hue left over from another test could be served from the cache and the
        // counts below would be off.
        Ribbon::clearCache();
        const int start = Ribbon::renders();
        const QImage a = Ribbon::image(132);
        QVERIFY(!a.isNull());
        QCOMPARE(a.size(), Artwork::table().value("vorl").size());
        QCOMPARE(a.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(Ribbon::image(132), a);
        QCOMPARE(Ribbon::renders(), start + 1);          // the second call came from the cache
        Ribbon::image(70);
        Ribbon::image(32);
        // Three different hues cost three renders, the repeated 132 none, and the cache is now
        // full.
        QCOMPARE(Ribbon::renders(), start + 3);
        QCOMPARE(Ribbon::cachedHues().size(), 3);
        Ribbon::image(167);                                // a fourth hue drops one of the others
        QCOMPARE(Ribbon::renders(), start + 4);
        QCOMPARE(Ribbon::cachedHues().size(), 3);
        // The hue just rendered must not be the one that is dropped.
        QVERIFY(Ribbon::cachedHues().contains(167));
        // Asking for all four again renders at least the dropped one.
        for (int hue : {132, 70, 32, 167})
            QVERIFY(!Ribbon::image(hue).isNull());
        // The exact number depends on which hue goes. If the oldest went first, 132 would be
        // missing, and each of the four requests would drop the next hue asked for, ending at
        // start + 8.
        QVERIFY(Ribbon::renders() > start + 4);
        QVERIFY(Ribbon::cachedHues().size() <= 3);
        // Hue 0 is the artwork itself, never rendered.
        const int before = Ribbon::renders();
        QCOMPARE(Ribbon::image(0), Artwork::table().value("vorl"));
        QCOMPARE(Ribbon::renders(), before);
    }

    void ribbonFallsBackWithoutFile()
    {
        // A cached 200 would hide the missing file, and the check for an empty cache needs a clean
        // start.
        Ribbon::clearCache();
        Ribbon::setSourcePath(QStringLiteral("/nonexistent/vorl.png"));
        const int before = Ribbon::renders();
        // Rendering reads the file at the source path, while the fallback is the ribbon already
        // decoded in the artwork table, returned unturned.
        QCOMPARE(Ribbon::image(200), Artwork::table().value("vorl"));
        QCOMPARE(Ribbon::renders(), before);
        QVERIFY(Ribbon::cachedHues().isEmpty());     // a failure is not cached
        // An empty path brings back the normal source. The path is static, so later ribbon renders
        // would fail too if it stayed.
        Ribbon::setSourcePath(QString());
        // The same hue is asked for again on purpose: had the failure been cached, the unturned
        // ribbon would come back here.
        QVERIFY(Ribbon::image(200) != Artwork::table().value("vorl"));
        // Hue 0 points at the plain artwork, so it takes no render; other hues carry their number
        // in the URL.
        QCOMPARE(Ribbon(nullptr).art(0), QStringLiteral("image://lvart/art/vorl"));
        QCOMPARE(Ribbon(nullptr).art(132), QStringLiteral("image://lvart/hue/132"));
    }

    void everySymbolRenders()
    {
        const QHash<QString, QString> &table = Symbols::table();
        // Keeps the loop below from passing on an empty or half-filled table.
        QVERIFY(table.size() >= 40);
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QImage image = Symbols::render(it.key(), Qt::red, QSize(24, 24));
            QVERIFY2(!image.isNull(), qPrintable(it.key()));
            int inked = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    if (qAlpha(image.pixel(x, y)) > 0) {
                        ++inked;
                        // The tint must hold on faint edge pixels too, not just on opaque ones.
                        QCOMPARE(qRed(image.pixel(x, y)), 255);
                        QCOMPARE(qGreen(image.pixel(x, y)), 0);
                    }
            // An image can be valid and still blank; more than 10 of the 576 pixels must carry
            // ink.
            QVERIFY2(inked > 10, qPrintable(it.key()));
        }
        QVERIFY(Symbols::render("no.such.symbol", Qt::red, QSize(24, 24)).isNull());
    }

    void filledSymbolsCutOutTheirLines()
    {
        // The x inside the filled circle is see-through; the ring around it is not.
        const QImage image = Symbols::render("xmark.circle.fill", Qt::black, QSize(48, 48));
        // The centre is where the two strokes of the x cross. The point at (24, 8) lies 16 pixels
        // above it, clear of the x but still inside the disc.
        QCOMPARE(qAlpha(image.pixel(24, 24)), 0);
        QVERIFY(qAlpha(image.pixel(24, 8)) > 200);
        const QImage outline = Symbols::render("xmark.circle", Qt::black, QSize(48, 48));
        // In the outlined symbol the same point falls in the gap between ring and x, which shows
        // that the opacity above comes from the fill.
        QVERIFY(qAlpha(outline.pixel(24, 8)) < 50);
    }

    void heavierWeightsInkMore()
    {
        // Summing alpha instead of counting pixels lets a stroke that only darkens its soft edges
        // register as heavier. The sums compare only between images of the same size.
        auto ink = [](const QImage &image) {
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qAlpha(image.pixel(x, y));
            return sum;
        };
        const qint64 regular = ink(Symbols::render("arrow.right", Qt::black, QSize(32, 32)));
        const qint64 semibold = ink(Symbols::render("arrow.right", Qt::black, QSize(32, 32), "semibold"));
        QVERIFY(semibold > regular);
    }

    void symbolUrlAndProvider()
    {
        Symbols symbols(nullptr);
        const QString url = symbols.url("chevron.down", QColor(0x12, 0x34, 0x56), "semibold");
        // The colour is written as alpha, red, green, blue without a leading #, which in a URL
        // would start the fragment.
        QCOMPARE(url, QStringLiteral("image://lvicon/chevron.down?color=ff123456&weight=semibold"));
        QCOMPARE(symbols.url("nope", Qt::red), QString());
        SymbolProvider provider;
        QSize size;
        // An image provider is handed the id without scheme and host, so the prefix is cut off and
        // "chevron.down?color=ff123456&weight=semibold" remains for it to parse.
        const QImage image = provider.requestImage(url.mid(QStringLiteral("image://lvicon/").size()), &size, QSize(20, 20));
        QCOMPARE(size, QSize(20, 20));
        // One fully opaque pixel in the exact colour is enough; blended edge pixels may be off by
        // rounding.
        bool tinted = false;
        for (int y = 0; y < 20 && !tinted; ++y)
            for (int x = 0; x < 20 && !tinted; ++x)
                tinted = qAlpha(image.pixel(x, y)) == 255 && QColor(image.pixel(x, y)) == QColor(0x12, 0x34, 0x56);
        QVERIFY(tinted);
    }

    void symbolPathScales_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("29") << QSizeF(29, 29);
        // Twice the width at the same height shows that the axes scale apart: the right edge goes
        // from 46.8 to 93.6 while the bottom stays at 41.
        QTest::newRow("96x48") << QSizeF(96, 48);
    }
    void symbolPathScales()
    {
        QFETCH(QSizeF, size);
        // At 48 by 48 the path has its design size, so these bounds are the reference for the
        // scaled ones.
        const QRectF design = LumvarkSymbol::path(QRectF(0, 0, 48, 48)).boundingRect();
        QCOMPARE(design.left(), 1.0);
        QCOMPARE(design.right(), 46.8);
        QCOMPARE(design.top(), 7.0);
        QCOMPARE(design.bottom(), 41.0);
        // The origin of the rectangle is not added.
        const QRectF r = LumvarkSymbol::path(QRectF(QPointF(100, 100), size)).boundingRect();
        const double sx = size.width() / 48, sy = size.height() / 48;
        // qFuzzyCompare is relative and unreliable near zero, which is fine here because none of
        // the four expected edges is 0.
        QVERIFY(qFuzzyCompare(r.left(), 1.0 * sx));
        QVERIFY(qFuzzyCompare(r.right(), 46.8 * sx));
        QVERIFY(qFuzzyCompare(r.top(), 7.0 * sy));
        QVERIFY(qFuzzyCompare(r.bottom(), 41.0 * sy));
    }

    void desktopMotionSetting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reduced");
        // No file is written for this row, so an empty folder must read as motion allowed.
        QTest::newRow("nothing") << QString() << QString() << false;
        QTest::newRow("gtk3 off") << "gtk-3.0/settings.ini" << "[Settings]\ngtk-enable-animations=false\n" << true;
        QTest::newRow("gtk3 0") << "gtk-3.0/settings.ini" << "[Settings]\ngtk-enable-animations=0\n" << true;
        QTest::newRow("gtk3 on") << "gtk-3.0/settings.ini" << "[Settings]\ngtk-enable-animations=true\n" << false;
        QTest::newRow("gtk4 off") << "gtk-4.0/settings.ini" << "[Settings]\ngtk-enable-animations=false\n" << true;
        QTest::newRow("gtk3 other keys") << "gtk-3.0/settings.ini" << "[Settings]\ngtk-theme-name=Adwaita\n" << false;
        QTest::newRow("kde 0") << "kdeglobals" << "[KDE]\nAnimationDurationFactor=0\n" << true;
        // Only a factor of 0 counts as reduced; 0.5 shortens animations but keeps them.
        QTest::newRow("kde 0.5") << "kdeglobals" << "[KDE]\nAnimationDurationFactor=0.5\n" << false;
    }
    void desktopMotionSetting()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(bool, reduced);
        QTemporaryDir dir;
        if (!file.isEmpty()) {
            // Opening a file does not create its folder, so gtk-3.0 or gtk-4.0 is made first. For
            // kdeglobals the path is the temporary folder itself, and mkpath succeeds on a folder
            // that exists.
            QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(file)).path()));
            // f goes out of scope with this block, which closes the file and writes it out before
            // readDesktop looks at it.
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        }
        QCOMPARE(Motion::readDesktop(dir.path()), reduced);
    }

    // A symbol's ink spans its optical share of the size it is drawn at, whatever margin its
    // drawing keeps: a 10-pixel chevron is about 9 pixels, not the 5 or 6 it was.
    void symbolsDrawAtTheirSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("chevron.down 10") << "chevron.down" << 10;
        QTest::newRow("chevron.right 9") << "chevron.right" << 9;
        QTest::newRow("chevron.up.chevron.down 10") << "chevron.up.chevron.down" << 10;
        QTest::newRow("bell 14") << "bell" << 14;
        QTest::newRow("gearshape 15") << "gearshape" << 15;
        QTest::newRow("cloud 28") << "cloud" << 28;
        QTest::newRow("terminal.fill 14") << "terminal.fill" << 14;
    }
    void symbolsDrawAtTheirSize()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        const int scale = 4; // measured on a finer grid, as a 4x screen would draw it
        const QImage image = Symbols::render(name, Qt::black, QSize(size, size) * scale);
        QVERIFY(!image.isNull());
        // The bounds start inside out, so the first inked pixel sets all four. With no ink at size
        // 10, the extent would be -40 / 4 = -10 and the check below would fail.
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        // Pixels with alpha under 32 are left out, as a faint soft edge would make the ink look
        // wider than it is.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) >= 32) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The longer side counts, since a chevron is much wider than it is high or the reverse.
        // Both ends belong to the ink, hence the + 1: columns 2 to 37 are 36 fine pixels, or 9 at
        // the drawn size.
        const qreal extent = std::max(right - left + 1, bottom - top + 1) / qreal(scale);
        const qreal wanted = Symbols::optical(name) * size;
        QVERIFY2(std::abs(extent - wanted) <= 0.75, qPrintable(QStringLiteral("%1 px of %2").arg(extent).arg(wanted)));
        // Centred: the ink's middle sits within a pixel of the image's.
        QVERIFY(std::abs((left + right) / 2.0 - image.width() / 2.0) <= scale);
        // Positions are on the finer grid, where scale is one drawn pixel.
        QVERIFY(std::abs((top + bottom) / 2.0 - image.height() / 2.0) <= scale);
    }

    // Each weight the views name draws from its own face of Inter, not a synthesised one,
    // and Chinese falls back to Noto Sans CJK SC.
    void typefaceHasRealWeights_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("style");
        QTest::newRow("regular") << int(QFont::Normal) << "Regular";
        QTest::newRow("medium") << int(QFont::Medium) << "Medium";
        QTest::newRow("semibold") << int(QFont::DemiBold) << "Semi Bold";
        QTest::newRow("bold") << int(QFont::Bold) << "Bold";
    }
    void typefaceHasRealWeights()
    {
        QFETCH(int, weight);
        QFETCH(QString, style);
        // apply() has to come first: it changes the application font, which the next lines read
        // back and vary.
        QVERIFY(Typeface::apply());
        QFont font = QGuiApplication::font();
        QCOMPARE(font.families(), Typeface::families());
        font.setPixelSize(13);
        font.setWeight(QFont::Weight(weight));
        // QFontInfo describes the font that was matched, not the one asked for, so a substitute
        // family or a missing face shows up in the names below.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Inter"));
        QCOMPARE(info.styleName(), style);
    }
};

// Font matching needs a GUI application, which this macro creates before the tests run.
QTEST_MAIN(TestKit)
#include "tst_kit.moc"
