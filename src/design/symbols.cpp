/*
 * Turns a symbol name, colour and weight into a tinted image drawn from a bundled SVG. url() packs
 * the three into an address, and SymbolProvider unpacks them and calls render(). That fetches the
 * drawing through svg(), asks inkBounds() where its visible part lies and optical() how large it
 * should appear, then paints and recolours it. The measured bounds are shared by all threads
 * behind a mutex; the other tables are constant once built.
 */
#include "symbols.h"

#include "artwork.h"

#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrlQuery>

Symbols *Symbols::create(QQmlEngine *engine, QJSEngine *)
{
    installImageProviders(engine);
    return new Symbols(engine);
}

const QHash<QString, QString> &Symbols::table()
{
    // Names may share a drawing: "chart.bar" and "chart.bar.xaxis" both use "chart-column". Each
    // value must match the name of an SVG file in folder(), without its extension.
    static const QHash<QString, QString> map{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("rotate-cw")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow-right")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up")},
        {QStringLiteral("bell"), QStringLiteral("bell")},
        {QStringLiteral("chart.bar"), QStringLiteral("chart-column")},
        {QStringLiteral("chart.bar.fill"), QStringLiteral("chart-column-fill")},
        {QStringLiteral("chart.bar.xaxis"), QStringLiteral("chart-column")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("shield-check")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code-xml")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        {QStringLiteral("chevron.up"), QStringLiteral("chevron-up")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("chevrons-up-down")},
        {QStringLiteral("clock"), QStringLiteral("clock")},
        {QStringLiteral("cloud"), QStringLiteral("cloud")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("monitor")},
        {QStringLiteral("doc.text"), QStringLiteral("file-text")},
        {QStringLiteral("ellipsis"), QStringLiteral("ellipsis")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("circle-alert")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-plus")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("house"), QStringLiteral("house")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("laptop")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("menu")},
        {QStringLiteral("lock"), QStringLiteral("lock")},
        {QStringLiteral("lock.shield"), QStringLiteral("shield-lock")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("map"), QStringLiteral("map")},
        {QStringLiteral("map.fill"), QStringLiteral("map-fill")},
        {QStringLiteral("paperclip"), QStringLiteral("paperclip")},
        {QStringLiteral("person"), QStringLiteral("user")},
        {QStringLiteral("person.fill"), QStringLiteral("user-fill")},
        {QStringLiteral("person.2"), QStringLiteral("users")},
        {QStringLiteral("person.badge.plus"), QStringLiteral("user-plus")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("pin"), QStringLiteral("pin")},
        {QStringLiteral("pin.fill"), QStringLiteral("pin-fill")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("sidebar.left"), QStringLiteral("panel-left")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkles")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("square-pen")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("layout-grid")},
        {QStringLiteral("stop"), QStringLiteral("square")},
        {QStringLiteral("stop.fill"), QStringLiteral("square-fill")},
        {QStringLiteral("terminal"), QStringLiteral("terminal")},
        {QStringLiteral("terminal.fill"), QStringLiteral("square-terminal-fill")},
        {QStringLiteral("apple.terminal"), QStringLiteral("square-terminal")},
        {QStringLiteral("text.alignleft"), QStringLiteral("text-align-start")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("xmark.circle"), QStringLiteral("circle-x")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x-fill")},
    };
    return map;
}

QString Symbols::folder() { return QStringLiteral(":/qt/qml/Lumvark/Design/icons"); }

QByteArray Symbols::svg(const QString &name, const QString &weight)
{
    // An unknown name gives an empty file name, and the empty data returned for it makes render()
    // answer with a null image.
    const QString file = table().value(name);
    if (file.isEmpty())
        return {};
    QFile f(folder() + QLatin1Char('/') + file + QStringLiteral(".svg"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    // The drawings use a 2-unit stroke on a 24-unit grid; heavier weights thicken it.
    static const QHash<QString, QByteArray> widths{
        {QStringLiteral("light"), "1.5"},
        {QStringLiteral("medium"), "2.25"},
        {QStringLiteral("semibold"), "2.5"},
        {QStringLiteral("bold"), "2.75"},
        {QStringLiteral("heavy"), "3"},
    };
    // Only the exact text stroke-width="2" is replaced, so a drawing that writes its stroke
    // otherwise keeps it. A weight not listed, or an empty one, leaves the width at 2.
    if (const auto it = widths.constFind(weight); it != widths.constEnd())
        data.replace("stroke-width=\"2\"", "stroke-width=\"" + it.value() + '"');
    // QtSvg has no notion of currentColor; the tint is applied afterwards anyway.
    data.replace("currentColor", "#000");
    return data;
}

// Finds the box around a symbol's visible pixels, in grid units, by drawing it on a 96-pixel probe
// and scanning it. The drawing is fetched without a weight and the result is stored by name alone,
// so all weights of a symbol share one scale and position.
QRectF Symbols::inkBounds(const QString &name)
{
    // Measured once per name (the provider renders on the image loader's threads too).
    static QMutex lock;
    static QHash<QString, QRectF> measured;
    // Held until the result is stored, so threads asking for the same name measure it once and
    // none reads the hash while it changes.
    const QMutexLocker locked(&lock);
    if (const auto it = measured.constFind(name); it != measured.constEnd())
        return *it;
    // The whole grid stands in when the drawing is invalid or blank. It also keeps both sides
    // above zero for the division in render().
    QRectF bounds(0, 0, 24, 24);
    QSvgRenderer renderer(svg(name));
    if (renderer.isValid()) {
        constexpr int side = 96; // 4 pixels a unit
        QImage probe(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and leftovers would be measured as ink.
        probe.fill(Qt::transparent);
        {
            QPainter p(&probe);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(&p, QRectF(0, 0, side, side));
        }
        // The edges start inside out, so a probe without ink leaves right below left and the check
        // after the loops keeps the whole grid.
        int left = side, top = side, right = -1, bottom = -1;
        for (int y = 0; y < side; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
            for (int x = 0; x < side; ++x) {
                // Pixels under about an eighth of full alpha are ignored, so a faint antialiased
                // fringe does not widen the box.
                if (qAlpha(line[x]) < 32)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        // Right and bottom are the last inked pixels, hence the + 1. Ink from pixel 12 to 83
        // covers 72 pixels: it starts at unit 3 and is 18 units wide.
        if (right >= left && bottom >= top)
            bounds = QRectF(left / 4.0, top / 4.0, (right - left + 1) / 4.0, (bottom - top + 1) / 4.0);
    }
    measured.insert(name, bounds);
    return bounds;
}

qreal Symbols::optical(const QString &name)
{
    // The share of the symbol's size its ink spans, as the system's symbols draw: most fill
    // about nine tenths of their point size; a few read larger or smaller at that share.
    static const QHash<QString, qreal> exceptions{
        {QStringLiteral("circle"), 0.8},
        {QStringLiteral("ellipsis"), 0.85},
        {QStringLiteral("checkmark"), 0.8},
    };
    return exceptions.value(name, 0.9);
}

QImage Symbols::render(const QString &name, const QColor &color, QSize size, const QString &weight)
{
    const QByteArray data = svg(name, weight);
    // A null image is the answer to an unknown name, an unreadable file, an empty size or a
    // drawing that does not parse.
    if (data.isEmpty() || size.isEmpty())
        return {};
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The drawings keep a margin inside their 24-unit grid, so drawn at the grid's size
        // the ink comes out near two thirds of it. Scale the ink itself to the symbol's
        // optical share of the size and centre it.
        const QRectF ink = inkBounds(name);
        // The shorter side sets the scale, so the ink fits an image that is not square.
        const qreal side = std::min(size.width(), size.height());
        // Pixels per grid unit. Ink 18 units across in a 48-pixel image at a share of 0.9 gives
        // 0.9 * 48 / 18 = 2.4, so the ink spans 43.2 pixels.
        const qreal scale = optical(name) * side / std::max(ink.width(), ink.height());
        const QPointF centre(size.width() / 2.0, size.height() / 2.0);
        // Places the grid so that the ink's centre, not the grid's, falls on the image's centre.
        // With a scale of 2.4 and ink centred on unit 12, the grid starts at 24 - 28.8 = -4.8 and
        // is 57.6 pixels wide. It may overhang the image, since what lies outside is mostly the
        // empty margin.
        const QRectF grid(centre.x() - (ink.center().x()) * scale, centre.y() - (ink.center().y()) * scale,
                          24 * scale, 24 * scale);
        // The painter lives in its own block so that it has finished with the image before the
        // conversion below replaces it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, grid);
    }
    // Tint: the drawing's coverage times its darkness becomes the colour's alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const int r = color.red(), g = color.green(), b = color.blue();
    const double alpha = color.alphaF();
    // The pixels are in straight ARGB now, so the colour is written unchanged and only the alpha
    // varies along the edges.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            // Perceived brightness from 0 for black to 1 for white. Black keeps its full coverage
            // and white disappears.
            const double light = (0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)) / 255.0;
            // An opaque mid grey of 128 has a light of about 0.502, so an opaque colour gets alpha
            // 127 there. A half-covered black pixel of alpha 128 under a colour of alpha 0.5 gets
            // 64.
            line[x] = qRgba(r, g, b, int(std::lround(a * (1.0 - light) * alpha)));
        }
    }
    return image;
}

// The colour is written as eight hex digits with alpha first, so a translucent tint survives the
// trip through the address. The part after the provider's name looks like
// bell?color=80ff0000&weight=bold.
QString Symbols::url(const QString &name, const QColor &color, const QString &weight) const
{
    if (!has(name))
        return {};
    // The colour goes without its "#", which a URL would take for a fragment.
    QString out = QStringLiteral("image://lvicon/") + name + QStringLiteral("?color=")
        + color.name(QColor::HexArgb).mid(1);
    if (!weight.isEmpty())
        out += QStringLiteral("&weight=") + weight;
    return out;
}

QImage SymbolProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // An id without a question mark is all name, and the empty query then leads to black at the
    // normal weight.
    const qsizetype mark = id.indexOf(QLatin1Char('?'));
    const QString name = mark < 0 ? id : id.left(mark);
    const QUrlQuery query(mark < 0 ? QString() : id.mid(mark + 1));
    // Puts back the "#" that url() left off. A missing or malformed colour makes an invalid
    // QColor, which is replaced by black below.
    const QColor color(QLatin1Char('#') + query.queryItemValue(QStringLiteral("color")));
    // A view that asks for no size, or for one with a zero side, gets 48 by 48 pixels, as render()
    // draws nothing for an empty size.
    const QSize want = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(48, 48);
    const QImage image = Symbols::render(name, color.isValid() ? color : QColor(Qt::black), want,
                                         query.queryItemValue(QStringLiteral("weight")));
    if (size)
        *size = image.size();
    return image;
}
