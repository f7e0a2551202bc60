/*
 * Paints three slanted bands as one filled path, built on a 48-unit grid and scaled to the item. A
 * change of size renews the texture size and repaints; a change of colour only repaints.
 */
#include "lumvarksymbol.h"

#include <QPainter>
#include <QtMath>

LumvarkSymbol::LumvarkSymbol(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Drawn at three times its size, so it stays sharp when a view scales it up.
    auto resize = [this] {
        // Rounded up, so a fractional size does not lose its last pixel: a width of 29.5 gives 89.
        setTextureSize(QSize(qCeil(width() * 3), qCeil(height() * 3)));
        update();
    };
    connect(this, &QQuickItem::widthChanged, this, resize);
    connect(this, &QQuickItem::heightChanged, this, resize);
}

void LumvarkSymbol::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

QPainterPath LumvarkSymbol::path(const QRectF &rect)
{
    QPainterPath p;
    p.moveTo(1, 36);
    p.lineTo(14.9, 11);
    p.quadTo(17, 7, 22, 7);
    p.lineTo(27, 7);
    p.lineTo(13.3, 32);
    p.quadTo(11, 36, 6.8, 36);
    p.closeSubpath();

    p.moveTo(13, 41);
    p.lineTo(29, 12);
    p.quadTo(31.6, 7, 36.5, 7);
    p.lineTo(41, 7);
    p.lineTo(25, 36);
    p.quadTo(22.5, 41, 18, 41);
    p.closeSubpath();

    p.moveTo(27, 41);
    p.lineTo(38, 21);
    p.cubicTo(39.7, 18, 42.2, 16.4, 46.8, 16.4);
    p.lineTo(36, 36.5);
    p.cubicTo(34.2, 39.9, 31.7, 41, 27, 41);
    p.closeSubpath();

    QTransform scale;
    // The axes scale separately, so an item that is not square stretches the mark: 96 by 48
    // doubles only the x values.
    scale.scale(rect.width() / 48.0, rect.height() / 48.0);
    return scale.map(p);
}

void LumvarkSymbol::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(path(QRectF(0, 0, width(), height())));
}
