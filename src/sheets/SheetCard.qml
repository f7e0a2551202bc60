import QtQuick
import Lumvark.Design

// The rounded card the sheet forms group their settings on: the primary colour at a low
// opacity, optionally edged.
Rectangle {
    property real fill: 0.04
    property real edge: 0
    radius: 12
    color: Kit.fade(palette.windowText, fill)
    border.width: edge > 0 ? 1 : 0
    border.color: Kit.fade(palette.windowText, edge)
}
