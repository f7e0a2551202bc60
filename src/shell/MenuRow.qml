import QtQuick
import Lumvark.Core
import Lumvark.Design
import QtQuick.Controls as C

// One item of a MenuPanel, with an optional leading symbol. Rows without a symbol in a menu
// whose other rows have one set `symbolSlot`, so every text starts at the same place.
// A hidden row takes no room, and it is disabled too: the menu's arrow keys skip disabled
// rows only, so a hidden one could otherwise fire on Return.
C.MenuItem {
    id: item
    property string symbol: ""
    property bool symbolSlot: symbol !== ""
    readonly property real textStart: symbolSlot ? 12 + 7 : 0
    readonly property color ink: highlighted ? "black" : palette.windowText

    implicitHeight: visible ? 26 : 0
    height: implicitHeight
    enabled: visible
    leftPadding: 12
    rightPadding: 12
    contentItem: Item {
        implicitWidth: item.textStart + children[1].implicitWidth
        implicitHeight: children[1].implicitHeight
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: item.symbol !== ""
            name: item.symbol
            size: 12
            color: item.ink
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            x: item.textStart
            width: Math.max(0, parent.width - x)
            text: item.text
            color: item.ink
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    background: Rectangle {
        radius: 5
        color: item.highlighted ? Session.accent : "transparent"
    }
    Accessible.name: text
}
