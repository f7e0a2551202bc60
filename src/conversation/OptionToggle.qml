import QtQuick
import QtQuick.Templates as T
import Lumvark.Core
import Lumvark.Design

// A row of the options sheet with a switch at its end: the accent track when on.
T.Switch {
    id: toggle
    implicitWidth: Math.max(200, implicitContentWidth)
    implicitHeight: Math.max(22, implicitContentHeight)
    hoverEnabled: true
    Accessible.name: text
    Accessible.onPressAction: toggle()

    indicator: Rectangle {
        x: toggle.width - width
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 21
        radius: height / 2
        color: toggle.checked ? Session.accent : Color.fade(toggle.palette.windowText, 0.16)
        Rectangle {
            x: toggle.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 17
            height: 17
            radius: width / 2
            color: "white"
        }
    }
    contentItem: PlainText {
        rightPadding: 36 + 12
        verticalAlignment: Text.AlignVCenter
        text: toggle.text
        wrapMode: Text.Wrap
        color: toggle.palette.windowText
        font.pixelSize: 13
    }
    Pointer {}
}
