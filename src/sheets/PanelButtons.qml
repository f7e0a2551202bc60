import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design

// A sheet form's button row: Cancel (unless `cancel` is false) and the main button, which
// shows progress while `working`. The whole row takes no input while working; Return is the
// form's business (it calls the same action).
//   PanelButtons { label: form.buttonLabel; valid: form.valid; working: form.working; onSubmit: form.submit() }
RowLayout {
    id: row
    property string label
    property bool valid: false
    property bool working: false
    property bool cancel: true
    signal submit()

    readonly property bool lit: valid || working
    spacing: 10
    enabled: !working

    Item { Layout.fillWidth: true }

    DesktopButton {
        id: cancelButton
        objectName: "panelCancel"
        visible: row.cancel
        implicitHeight: 36
        leftPadding: 17
        rightPadding: 17
        text: Texts.l(Session.lang, "取消", "Cancel")
        color: enabled ? palette.windowText : Kit.secondary(palette.windowText)
        background: Rectangle {
            radius: 9
            color: Kit.fade(cancelButton.palette.windowText, 0.06)
        }
        onClicked: Session.sheet = ""
    }

    DesktopButton {
        id: main
        objectName: "panelMain"
        enabled: row.valid && !row.working
        implicitHeight: 36
        leftPadding: 17
        rightPadding: 17
        Accessible.name: row.label
        contentItem: Row {
            spacing: 6
            BusyIndicator {
                objectName: "panelProgress"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.working
                running: row.working
                implicitWidth: 16
                implicitHeight: 16
                padding: 0
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: row.lit ? "black" : Kit.secondary(main.palette.windowText)
            }
        }
        background: Rectangle {
            radius: 9
            color: row.lit ? Session.accent : Kit.fade(main.palette.windowText, 0.075)
        }
        onClicked: row.submit()
    }
}
