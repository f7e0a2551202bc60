import QtQuick
import Lumvark.Design
import QtQuick.Controls as C

// A drop-down menu in the app's look; its items are MenuRow.
//   MenuPanel { host: row; MenuRow { text: "Pin"; onTriggered: ... } }
C.Menu {
    id: menu
    // The item whose light or dark palette the menu takes.
    property Item host
    palette: host ? host.palette : undefined
    padding: 5
    background: Rectangle {
        implicitWidth: 180
        radius: 9
        color: menu.palette.base
        border.width: 1
        border.color: Color.fade(menu.palette.windowText, 0.12)
    }
}
