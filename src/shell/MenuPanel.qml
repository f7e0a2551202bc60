import QtQuick
import Lumvark.Design
import QtQuick.Controls as C

// A drop-down menu in the app's look; its items are MenuRow. It is as wide as its widest
// shown row, between `minimumWidth` and `maximumWidth`; longer rows end in an ellipsis.
//   MenuPanel { host: row; MenuRow { text: "Pin"; onTriggered: ... } }
C.Menu {
    id: menu
    // The item whose light or dark palette the menu takes.
    property Item host
    property real minimumWidth: 120
    property real maximumWidth: 360
    readonly property OpenPopup tracker: OpenPopup { open: menu.visible }
    // The widest implicit width among the shown rows.
    readonly property real widest: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const row = itemAt(i)
            if (row && row.visible)
                widest = Math.max(widest, row.implicitWidth)
        }
        return widest
    }
    palette: host ? host.palette : undefined
    padding: 5
    // A menu whose content is its own list (MenuList) has no rows of its own: it gives the
    // list's width here.
    property real listWidth: 0
    implicitWidth: Math.min(maximumWidth, Math.max(minimumWidth, widest, listWidth) + leftPadding + rightPadding)
    background: Rectangle {
        radius: 9
        color: menu.palette.base
        border.width: 1
        border.color: Color.fade(menu.palette.windowText, 0.14)
        Shadow {
            z: -1
            anchors.fill: parent
            radius: parent.radius
            dark: menu.palette.base.hslLightness < 0.5
        }
    }
}
