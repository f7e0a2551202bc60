import QtQuick

// A soft drop shadow under a floating panel (menu, popover, tooltip) drawn with a few
// widening rounded rectangles: it needs no GPU effect, so it shows under the software
// renderer too. Place it first in the panel's background, filling the panel.
Item {
    id: shadow
    property real radius: 9
    // Stronger on dark backgrounds, where a faint shadow disappears.
    property bool dark: false
    readonly property real strength: dark ? 0.22 : 0.07

    Repeater {
        model: 4
        Rectangle {
            required property int index
            readonly property real spread: index + 1
            x: -spread
            y: -spread + 2
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: Qt.rgba(0, 0, 0, shadow.strength / (index + 2))
        }
    }
}
