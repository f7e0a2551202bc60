import QtQuick
import Lumvark.Core
import Lumvark.Design
import QtQuick.Controls as C

// One item of a MenuPanel. A hidden row takes no room, and it is disabled too: the menu's
// arrow keys skip disabled rows only, so a hidden one could otherwise fire on Return.
C.MenuItem {
    id: item
    implicitHeight: visible ? 26 : 0
    height: implicitHeight
    enabled: visible
    leftPadding: 12
    rightPadding: 12
    contentItem: PlainText {
        text: item.text
        color: item.highlighted ? "black" : item.palette.windowText
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    background: Rectangle {
        radius: 5
        color: item.highlighted ? Session.accent : "transparent"
    }
    Accessible.name: text
}
