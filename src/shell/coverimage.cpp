/*
 * Paints a picture from the artwork table, or a rendered symbol when the lookup gives a null
 * image, into a rounded frame. Each setter emits changed() only when its value differs, and the
 * constructor ties that signal to update(), so a repaint follows by itself. paint() looks the
 * picture up by name each time.
 */
#include "coverimage.h"

#include "design/artwork.h"
#include "design/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <cmath>

CoverImage::CoverImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &CoverImage::changed, this, [this] { update(); });
}

void CoverImage::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit changed();
}

void CoverImage::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    emit changed();
}

void CoverImage::setSymbolColor(const QColor &color)
{
    if (m_symbolColor == color)
        return;
    m_symbolColor = color;
    emit changed();
}

bool CoverImage::fallback() const { return !Artwork::table().contains(m_name); }

void CoverImage::paint(QPainter *painter)
{
    const QRectF frame(0, 0, width(), height());
    if (frame.isEmpty())
        return;
    QImage image = Artwork::table().value(m_name);
    if (image.isNull()) {
        // The symbol is rendered in device pixels: a 40 x 30 item at ratio 1.5 asks for a 60 x 60
        // square.
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const int side = int(std::ceil(std::max(width(), height()) * ratio));
        image = Symbols::render(QStringLiteral("photo"), m_symbolColor, QSize(side, side));
        if (image.isNull())
            return;
    }
    // Fill the frame, keep the aspect ratio, cut the overflow (centred).
    const QSizeF scaled = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    // A 200 x 100 image in a 100 x 100 frame keeps its size and starts at x = -50.
    const QRectF target((frame.width() - scaled.width()) / 2, (frame.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    QPainterPath clip;
    clip.addRoundedRect(frame, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, image);
}
