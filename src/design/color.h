#pragma once

#include "core/palette.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

// Colours and field settings for views:
//   Kit.rgb(0x1E110E)                  a literal colour (0xRRGGBB)
//   Kit.palette[i], Kit.at(i)          an accent colour of the palette
//   Kit.fade(palette.windowText, 0.08) the primary colour at an opacity
//   Kit.secondary(palette.windowText)  the secondary text colour
//   TextField { inputMethodHints: Kit.mail }   an e-mail address field
// Use Kit, not Color, in files that import QtQuick.Controls: there `Color` is Controls' own.
class Kit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList palette READ paletteList CONSTANT)
    Q_PROPERTY(int mail READ mail CONSTANT)

public:
    using QObject::QObject;

    // Opaque sRGB colour of a 0xRRGGBB value; bits above the low 24 are ignored.
    static QColor fromRgb(qint64 value) { return palette::rgb(value); }
    // JS numbers arrive as doubles; values past 2^53 are not literal colours anyway.
    Q_INVOKABLE QColor rgb(double value) const { return fromRgb(qint64(value)); }
    // The palette colour at `index`, the first one when it is out of range.
    Q_INVOKABLE QColor at(double index) const { return palette::at(qint64(index)); }
    Q_INVOKABLE QColor fade(const QColor &color, double opacity) const;
    Q_INVOKABLE QColor secondary(const QColor &primary) const { return fade(primary, 0.55); }

    static QVariantList paletteList();
    static int mail() { return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText; }
};

// The same helpers under the name `Color`, for files that do not import QtQuick.Controls.
class Color : public Kit
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Kit::Kit;
};
