import QtQuick
import Lumvark.Design

// The panel look of the desktop views (plate): `fill` in a rounded rectangle of `radius`,
// with a 1-pixel inner border of the primary colour at 0.08. Use it as a background:
//   DesktopButton { background: Plate { radius: 10; fill: Kit.fade(palette.windowText, 0.075) } }
Rectangle {
    property color fill: "transparent"
    radius: 10
    color: fill
    border.width: 1
    border.color: Kit.fade(palette.windowText, 0.08)
}
