pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumvark.App
import Lumvark.Core
import Lumvark.Design
import Lumvark.Sheets

// The new-project form's Mac picker: the chosen Mac's title and a chevron; a click lists the
// Macs a project can go to, the chosen one ticked.
DesktopButton {
    id: menu
    objectName: "deviceMenu"
    required property NewProjectForm form

    implicitHeight: 30
    leftPadding: 6
    rightPadding: 0
    Accessible.name: Texts.l(Session.lang, "设备", "Device")
    Accessible.description: form.deviceTitle

    contentItem: RowLayout {
        spacing: 6
        PlainText {
            objectName: "deviceMenuLabel"
            Layout.fillWidth: true
            text: menu.form.deviceTitle
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignRight
            font.pixelSize: 13
            color: menu.palette.windowText
        }
        Icon {
            name: "chevron.down"
            size: 10
            color: Kit.secondary(menu.palette.windowText)
        }
    }
    background: Item {}
    onClicked: list.open()

    Popup {
        id: list
        objectName: "deviceList"
        x: menu.width - width
        y: menu.height + 4
        width: 220
        height: Math.min(rows.contentHeight + topPadding + bottomPadding, 240)
        padding: 5
        focus: true
        // Taken after the click that opened it has settled: the button keeps the focus
        // otherwise, and Escape would close the sheet under the list.
        onOpened: Qt.callLater(rows.forceActiveFocus) // qmllint disable type
        // Modal over the modal sheet, so Escape reaches the list first.
        modal: true
        dim: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 10
            color: Appearance.dark ? Kit.rgb(0x24242C) : "white"
            border.width: 1
            border.color: Kit.fade(list.palette.windowText, 0.1)
        }
        ListView {
            id: rows
            anchors.fill: parent
            clip: true
            model: menu.form.devices
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}
            delegate: DesktopButton {
                id: choice
                objectName: "deviceRow"
                required property var item
                readonly property string device: item.id
                width: ListView.view.width
                implicitHeight: 30
                leftPadding: 8
                rightPadding: 8
                Accessible.name: item.title
                contentItem: RowLayout {
                    spacing: 6
                    Icon {
                        name: "checkmark"
                        size: 12
                        color: choice.device === menu.form.device ? choice.palette.windowText : "transparent"
                    }
                    PlainText {
                        Layout.fillWidth: true
                        text: choice.item.title
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: choice.palette.windowText
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: choice.hovered ? Kit.fade(choice.palette.windowText, 0.07) : "transparent"
                }
                onClicked: {
                    menu.form.device = device
                    list.close()
                }
            }
        }
    }
}
