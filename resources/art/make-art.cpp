// Draws the app's own artwork: the brand band "vorl.png" and the project covers
// "cover0.jpg" to "cover3.jpg". Not part of the build; run it when the artwork changes:
//   g++ -std=c++20 -fPIC -O2 make-art.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-art
//   QT_QPA_PLATFORM=offscreen /tmp/make-art resources/art
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>

namespace {

// One silk ribbon: many thin, faint strands that drift apart and back.
void ribbon(QPainter &p, QSizeF size, double base, double amplitude, double waves, double phase,
            double spread, const QColor &from, const QColor &to, int strands, double width, int alpha)
{
    for (int i = 0; i < strands; ++i) {
        const double t = double(i) / (strands - 1);
        QColor c = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                    from.greenF() + (to.greenF() - from.greenF()) * t,
                                    from.blueF() + (to.blueF() - from.blueF()) * t);
        QPainterPath path;
        for (int x = -20; x <= int(size.width()) + 20; x += 6) {
            const double u = x / size.width();
            const double twist = std::sin(u * M_PI * 1.3 + phase * 0.7 + t * 1.6);
            const double y = base * size.height()
                + amplitude * size.height() * std::sin(u * waves * 2 * M_PI + phase + t * 0.55)
                + spread * size.height() * (t - 0.5) * twist;
            if (x == -20)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        // Strands fade out at both ends, more slowly on the left, so the band has a
        // direction and no hard edge wherever a view cuts it.
        QLinearGradient fade(0, 0, size.width(), 0);
        c.setAlpha(0);
        fade.setColorAt(0, c);
        fade.setColorAt(1, c);
        c.setAlpha(alpha / 3);
        fade.setColorAt(0.35, c);
        c.setAlpha(alpha);
        fade.setColorAt(0.62, c);
        fade.setColorAt(0.8, c);
        p.setPen(QPen(QBrush(fade), width, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
    }
}

QImage band(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const QSizeF s(size);
    // A warm coral family: the hue shifts of the band start from here.
    ribbon(p, s, 0.52, 0.16, 0.9, 0.4, 0.30, QColor(255, 96, 78), QColor(255, 150, 110), 70, 2.2, 34);
    ribbon(p, s, 0.46, 0.20, 0.7, 2.1, 0.22, QColor(255, 70, 110), QColor(255, 120, 90), 60, 1.8, 30);
    ribbon(p, s, 0.58, 0.12, 1.2, 4.0, 0.18, QColor(255, 170, 120), QColor(255, 90, 90), 50, 1.4, 28);
    p.end();

    // A soft glow under the strands: the same picture blurred by scaling down and up.
    QImage glow = image;
    for (int step : {4, 4, 2})
        glow = glow.scaled(glow.size() / step, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int step : {2, 4, 4})
        glow = glow.scaled(glow.size() * step, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    glow = glow.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter q(&out);
    q.setCompositionMode(QPainter::CompositionMode_Plus);
    q.setOpacity(0.9);
    q.drawImage(0, 0, glow);
    q.drawImage(0, 0, glow);
    q.setOpacity(1);
    q.drawImage(0, 0, image);
    q.end();
    // The faintest glow would only show as blocks of noise on a light window: drop it.
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(line[x]) < 10)
                line[x] = 0;
    }
    return out;
}

QImage cover(QSize size, const QColor &a, const QColor &b, const QColor &c, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, size.width(), size.height());
    bg.setColorAt(0, a);
    bg.setColorAt(1, b);
    p.fillRect(image.rect(), bg);
    QRandomGenerator rng(seed);
    for (int i = 0; i < 7; ++i) {
        const QPointF centre(rng.bounded(double(size.width())), rng.bounded(double(size.height())));
        const double r = size.width() * (0.2 + rng.bounded(0.35));
        QRadialGradient glow(centre, r);
        QColor inner = i % 2 ? c : b.lighter(130);
        inner.setAlpha(110);
        glow.setColorAt(0, inner);
        inner.setAlpha(0);
        glow.setColorAt(1, inner);
        p.fillRect(image.rect(), glow);
    }
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    ribbon(p, QSizeF(size), 0.55 + rng.bounded(0.2) - 0.1, 0.12, 0.8, rng.bounded(6.0), 0.35,
           c.lighter(120), a.lighter(160), 36, 1.6, 40);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    if (!band(QSize(2000, 840)).save(out + QStringLiteral("/vorl.png")))
        return 1;
    const QSize size(480, 400);
    const bool ok =
        cover(size, QColor(0x3A, 0x1F, 0x2B), QColor(0xC9, 0x5A, 0x4A), QColor(0xFF, 0xB0, 0x7A), 11)
            .save(out + QStringLiteral("/cover0.jpg"), "JPG", 88)
        && cover(size, QColor(0x14, 0x25, 0x45), QColor(0x3F, 0x7F, 0xD9), QColor(0x9F, 0xD4, 0xFF), 23)
               .save(out + QStringLiteral("/cover1.jpg"), "JPG", 88)
        && cover(size, QColor(0x26, 0x1C, 0x46), QColor(0x7B, 0x62, 0xD8), QColor(0xF0, 0x9C, 0xD0), 37)
               .save(out + QStringLiteral("/cover2.jpg"), "JPG", 88)
        && cover(size, QColor(0x12, 0x33, 0x2C), QColor(0x3C, 0xA3, 0x84), QColor(0xF2, 0xD0, 0x7A), 41)
               .save(out + QStringLiteral("/cover3.jpg"), "JPG", 88);
    return ok ? 0 : 1;
}
