#pragma once

#include <QColor>
#include <array>

// The six accent colours; prefs "color" holds an index into this list. The core reads it for
// Session.accent; the design kit shows it.
namespace palette {

inline QColor rgb(qint64 value)
{
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

inline constexpr std::array<quint32, 6> values{0xFF7961, 0x77ABFF, 0xA58DFF, 0xED86B0, 0x55C3A0, 0xEFB455};

inline QColor at(qint64 index)
{
    if (index < 0 || index >= qint64(values.size()))
        index = 0;
    return rgb(values[size_t(index)]);
}

} // namespace palette
