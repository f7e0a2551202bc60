#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

// The brand mark, filled with `color` and stretched to the item's size:
// `LumvarkSymbol { width: 29; height: 29; color: Theme.accent }`.
class LumvarkSymbol : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit LumvarkSymbol(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The mark's outline for a rectangle: the 48-unit design scaled by (w/48, h/48) about
    // the origin; the rectangle's origin is not added.
    static QPainterPath path(const QRectF &rect);

    void paint(QPainter *painter) override;

signals:
    void colorChanged();

private:
    QColor m_color = Qt::white;
};
