import QtQuick
import QtQuick.Controls
import Lumvark.App
import Lumvark.Core
import Lumvark.Design

// The text field of a sheet form: 15 px text on a rounded well, outlined red while
// `invalid`, in the accent colour while focused, with a faint accent glow.
//   PanelInput { placeholderText: form.hint; invalid: form.tooLong }
TextField {
    id: field
    property bool invalid: false

    implicitHeight: 42
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 15
    color: palette.windowText
    placeholderTextColor: Kit.secondary(palette.windowText)
    selectionColor: Kit.fade(Session.accent, 0.45)
    selectedTextColor: palette.windowText
    selectByMouse: true

    background: Item {
        Rectangle {
            // The glow: a ring just outside the outline.
            anchors.fill: parent
            anchors.margins: -3
            radius: 13
            color: "transparent"
            border.width: 3
            border.color: field.activeFocus ? Kit.fade(Session.accent, 0.12) : "transparent"
        }
        Rectangle {
            objectName: "panelInputWell"
            anchors.fill: parent
            radius: 10
            color: Appearance.dark ? Kit.rgb(0x0E0E12) : Kit.rgb(0xF7F7FA)
            border.width: 1
            border.color: field.invalid ? "red"
                        : field.activeFocus ? Session.accent
                        : Kit.fade(field.palette.windowText, 0.11)
        }
    }
}
