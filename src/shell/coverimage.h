#pragma once

#include <QColor>
#include <QQuickPaintedItem>

// A bundled picture filled into the item (aspect kept, overflow cut) and clipped to a
// rounded rectangle; the "photo" symbol when the app has no such picture. Painted, so the
// corners are clipped under every scene graph backend.
class CoverImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor symbolColor READ symbolColor WRITE setSymbolColor NOTIFY changed)
    // True when the picture is the fallback symbol.
    Q_PROPERTY(bool fallback READ fallback NOTIFY changed)

public:
    explicit CoverImage(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    QColor symbolColor() const { return m_symbolColor; }
    void setSymbolColor(const QColor &color);
    bool fallback() const;

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QString m_name;
    double m_radius = 0;
    QColor m_symbolColor = Qt::gray;
};
