import QtQuick
import QtQuick.Controls
import Lumvark.Design

// The tinted card (surface): 18 of padding, a rounded fill and outline of the primary
// colour at 0.055. One child sizes it by its implicit size (a Layout, or implicitWidth):
//   Surface { ColumnLayout { ... } }
Pane {
    id: surface
    property real radius: 18
    padding: 18
    background: Rectangle {
        radius: surface.radius
        color: Kit.fade(surface.palette.windowText, 0.055)
        border.width: 1
        border.color: Kit.fade(surface.palette.windowText, 0.055)
    }
}
