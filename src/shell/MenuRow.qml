import QtQuick
import Lumvark.Core
import Lumvark.Design
import QtQuick.Controls as C

// One item of a MenuPanel; a hidden row takes no room.
C.MenuItem {
    id: item
    implicitHeight: visible ? 26 : 0
    height: implicitHeight
    leftPadding: 12
    rightPadding: 12
    contentItem: PlainText {
        text: item.text
        color: item.highlighted ? "black" : item.palette.windowText
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 5
        color: item.highlighted ? Session.accent : "transparent"
    }
    Accessible.name: text
}
