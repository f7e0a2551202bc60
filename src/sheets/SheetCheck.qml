import QtQuick
import QtQuick.Templates as T
import Lumvark.Core
import Lumvark.Design

// A checkbox in the accent colour with the pointing hand: the box, then `text`, or a
// `contentItem` of the user's own (which then starts after `leftPadding`).
//   SheetCheck { text: "Import native chats"; checked: form.history; onToggled: ... }
T.CheckBox {
    id: control
    implicitWidth: leftPadding + implicitContentWidth
    implicitHeight: Math.max(indicator.implicitHeight, implicitContentHeight)
    padding: 0
    spacing: 9
    leftPadding: indicator.implicitWidth + spacing
    hoverEnabled: true
    font.pixelSize: 13

    indicator: Rectangle {
        implicitWidth: 15
        implicitHeight: 15
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        radius: 4
        color: control.checked ? Session.accent : "transparent"
        border.width: control.checked ? 0 : 1
        border.color: Kit.fade(control.palette.windowText, control.enabled ? 0.35 : 0.15)
        opacity: control.enabled ? 1 : 0.5
        Icon {
            anchors.centerIn: parent
            visible: control.checked
            name: "checkmark"
            size: 10
            weight: "bold"
            color: "black"
        }
    }
    contentItem: PlainText {
        text: control.text
        font: control.font
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? control.palette.windowText : Kit.secondary(control.palette.windowText)
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
