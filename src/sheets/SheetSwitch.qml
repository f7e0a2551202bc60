import QtQuick
import QtQuick.Templates as T
import Lumvark.Core
import Lumvark.Design

// A small switch in the accent colour, with the pointing hand; its label is for assistive
// tools only.
T.Switch {
    id: control
    implicitWidth: 32
    implicitHeight: 19
    padding: 0
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5

    indicator: Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? Session.accent : Kit.fade(control.palette.windowText, 0.16)
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - 4
            height: width
            radius: width / 2
            color: "white"
        }
    }
    contentItem: null
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
