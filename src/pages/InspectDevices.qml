import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Pages

// The devices screen: one card per bound Mac; an open card lists its agents with their
// models, its projects and, for the owner, Agents & folders, Refresh and Remove.
ColumnLayout {
    id: section
    required property Inspector inspector
    spacing: 18

    PlainText {
        objectName: "noDevices"
        visible: section.inspector.devices.count === 0
        text: Texts.l(Session.lang, "在 Mac 上打开Lumvark并选择项目目录", "Open Lumvark on Mac and select a project folder")
        color: Color.secondary(section.palette.windowText)
        font.pixelSize: 13
    }

    PageList {
        objectName: "deviceCards"
        Layout.fillWidth: true
        model: section.inspector.devices
        delegate: Surface {
            id: card
            required property var item
            required property string itemId
            readonly property bool open: item.yes("open")
            objectName: "device-" + itemId
            width: ListView.view.width

            ColumnLayout {
                width: parent.width
                spacing: 16
                DeviceSummary {
                    Layout.fillWidth: true
                    d: card.item
                    open: card.open
                    onAction: section.inspector.toggle(card.itemId)
                }
                // The open part eases in and out over 0.18 s where motion is allowed.
                Item {
                    id: reveal
                    Layout.fillWidth: true
                    implicitHeight: card.open ? details.implicitHeight : 0
                    visible: card.open || height > 0
                    clip: true
                    Behavior on implicitHeight {
                        enabled: Theme.moving
                        NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
                    }
                    Loader {
                        id: details
                        width: parent.width
                        active: reveal.visible
                        sourceComponent: DeviceDetails {
                            inspector: section.inspector
                            deviceId: card.itemId
                        }
                    }
                }
            }
        }
    }
}
