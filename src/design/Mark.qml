import QtQuick
import Lumvark.Design

// The brand lockup: the mark in the accent colour and the product name.
//   Mark {}      Mark { color: "white" }
Row {
    id: mark
    property color color: palette.windowText
    spacing: 8

    LumvarkSymbol {
        anchors.verticalCenter: parent.verticalCenter
        width: 29
        height: 29
        color: Theme.accent
    }
    PlainText {
        anchors.verticalCenter: parent.verticalCenter
        text: "Lumvark"
        color: mark.color
        font.pixelSize: 22
        font.bold: true
        font.letterSpacing: -1
    }
}
