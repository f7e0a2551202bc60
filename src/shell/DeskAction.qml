import QtQuick
import QtQuick.Templates as T
import Lumvark.Core
import Lumvark.Design

// The action button of the create menu's full form and of the pages: 13 semibold, 38
// high, on a plate of radius 11 (the accent colour when `primary`).
//   DeskAction { primary: true; symbol: "plus"; text: Texts.l(Session.lang, "添加项目", "Add project") }
T.AbstractButton {
    id: control
    property bool primary: false
    property string symbol: ""
    readonly property color foreground: primary ? "black" : palette.windowText

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 38
    leftPadding: 16
    rightPadding: 16
    spacing: 6
    hoverEnabled: true
    font.pixelSize: 13
    font.weight: Font.DemiBold
    // No look of its own when disabled: only the pointing hand goes.
    opacity: pressed ? 0.65 : 1

    contentItem: Row {
        spacing: control.symbol !== "" && control.text !== "" ? control.spacing : 0
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol !== ""
            name: control.symbol
            weight: "semibold"
            size: visible ? control.font.pixelSize : 0
            color: control.foreground
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.foreground
        }
    }
    background: Plate {
        radius: 11
        fill: control.primary ? Session.accent : Color.fade(control.palette.windowText, 0.045)
    }

    Pointer {}
    Accessible.name: text
    Accessible.onPressAction: control.clicked()
}
