import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import QtQuick.Controls as C

// A small modal alert centred in the window: a title, optional content (a field), and a
// cancel and a confirm button. Either button closes it.
//   Alert { host: row; title: "Rename"; confirmText: "Save"; onConfirmed: ...; TextField {} }
C.Dialog {
    id: alert
    // The item whose light or dark palette the alert takes.
    property Item host
    property string confirmText
    property string cancelText
    // The confirm button does something that cannot be undone.
    property bool destructive: false
    signal confirmed()
    readonly property OpenPopup tracker: OpenPopup { open: alert.visible }

    parent: C.Overlay.overlay
    palette: host ? host.palette : undefined
    anchors.centerIn: parent
    width: 300
    modal: true
    padding: 20
    topPadding: 0
    bottomPadding: 0

    C.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.28) }
    background: Rectangle {
        radius: 12
        color: alert.palette.base
        border.width: 1
        border.color: Color.fade(alert.palette.windowText, 0.12)
    }
    header: PlainText {
        topPadding: 20
        bottomPadding: alert.contentChildren.length > 0 ? 12 : 4
        leftPadding: 20
        rightPadding: 20
        text: alert.title
        color: alert.palette.windowText
        font.pixelSize: 13
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    footer: Item {
        implicitHeight: buttons.implicitHeight + 36
        RowLayout {
            id: buttons
            anchors.fill: parent
            anchors.margins: 18
            spacing: 8
            AlertButton {
                objectName: "alertCancel"
                text: alert.cancelText
                onClicked: alert.reject()
            }
            AlertButton {
                objectName: "alertConfirm"
                text: alert.confirmText
                primary: true
                destructive: alert.destructive
                onClicked: {
                    alert.confirmed()
                    alert.accept()
                }
            }
        }
    }

    component AlertButton: DesktopButton {
        id: button
        property bool primary: false
        property bool destructive: false
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 28
        font.pixelSize: 13
        font.weight: primary ? Font.DemiBold : Font.Normal
        color: destructive ? "white" : primary ? "black" : palette.windowText
        contentItem: PlainText {
            text: button.text
            font: button.font
            color: button.color
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 7
            color: button.destructive ? Color.rgb(0xE5484D)
                 : button.primary ? Session.accent : Color.fade(button.palette.windowText, 0.1)
        }
        Accessible.name: text
    }
}
