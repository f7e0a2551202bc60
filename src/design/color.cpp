/*
 * Fading multiplies the alpha a colour already has, so 0.5 faded by 0.5 becomes 0.25; the palette
 * list is built once.
 */
#include "color.h"

QColor Kit::fade(const QColor &color, double opacity) const
{
    QColor out = color;
    out.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return out;
}

QVariantList Kit::paletteList()
{
    static const QVariantList list = [] {
        QVariantList out;
        for (quint32 value : palette::values)
            out.append(palette::rgb(value));
        return out;
    }();
    return list;
}
