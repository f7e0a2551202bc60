#pragma once

#include "palette.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

// Colours for views: `Color.rgb(0x1E110E)` for a literal, `Color.palette[i]` for an accent,
// `Color.fade(c, 0.08)` for the primary colour at an opacity.
class Color : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList palette READ paletteList CONSTANT)

public:
    using QObject::QObject;

    // Opaque sRGB colour of a 0xRRGGBB value; bits above the low 24 are ignored.
    static QColor fromRgb(qint64 value) { return palette::rgb(value); }
    // JS numbers arrive as doubles; values past 2^53 are not literal colours anyway.
    Q_INVOKABLE QColor rgb(double value) const { return fromRgb(qint64(value)); }
    // The palette colour at `index`, the first one when it is out of range.
    Q_INVOKABLE QColor at(double index) const { return palette::at(qint64(index)); }
    Q_INVOKABLE QColor fade(const QColor &color, double opacity) const;
    // The secondary text colour over a primary one.
    Q_INVOKABLE QColor secondary(const QColor &primary) const { return fade(primary, 0.55); }

    static QVariantList paletteList();
};
