import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Pages

// What an open device card lists: each agent (collapsed, with its models), each project
// (a click opens a new chat in it) and the owner's actions.
ColumnLayout {
    id: details
    required property Inspector inspector
    required property string deviceId
    spacing: 16

    PageList {
        objectName: "deviceAgentGroups"
        Layout.fillWidth: true
        spacing: 6
        model: details.inspector.agentsOf(details.deviceId)
        delegate: ColumnLayout {
            id: group
            required property var item
            required property string itemId
            property bool expanded: false
            objectName: "agent-" + itemId
            width: ListView.view.width
            spacing: 4

            DesktopButton {
                objectName: "agentToggle"
                Layout.fillWidth: true
                onClicked: group.expanded = !group.expanded
                Accessible.name: group.item.str("name")
                contentItem: RowLayout {
                    Icon {
                        name: group.expanded ? "chevron.down" : "chevron.right"
                        size: 10
                        weight: "semibold"
                        color: Color.secondary(group.palette.windowText)
                    }
                    AgentLabel { agent: group.itemId }
                    PlainText {
                        text: group.item.str("name")
                        textFormat: Text.PlainText
                        color: group.palette.windowText
                        font.pixelSize: 13
                    }
                    Item { Layout.fillWidth: true }
                    PlainText {
                        objectName: "modelCount"
                        text: group.item.str("count")
                        color: Color.secondary(group.palette.windowText)
                        font.pixelSize: 13
                    }
                }
            }
            Loader {
                Layout.fillWidth: true
                Layout.leftMargin: 18
                active: group.expanded
                visible: active
                sourceComponent: PageList {
                    spacing: 0
                    model: group.item.items("models")
                    delegate: RowLayout {
                        id: modelRow
                        required property var modelData
                        width: ListView.view.width
                        TextEdit {
                            Layout.margins: 5
                            text: modelRow.modelData.str("title")
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            color: group.palette.windowText
                            selectionColor: group.palette.highlight
                            font.pixelSize: 12
                        }
                        Item { Layout.fillWidth: true }
                        Icon {
                            Layout.rightMargin: 5
                            visible: modelRow.modelData.yes("photo")
                            name: "photo"
                            size: 12
                            color: Color.secondary(group.palette.windowText)
                        }
                    }
                }
            }
        }
    }

    PageList {
        objectName: "deviceProjects"
        Layout.fillWidth: true
        spacing: 8
        model: details.inspector.projectsOf(details.deviceId)
        delegate: DesktopButton {
            id: project
            required property var item
            required property string itemId
            objectName: "project-" + itemId
            width: ListView.view.width
            onClicked: details.inspector.openProject(project.itemId)
            Accessible.name: item.str("title")
            contentItem: RowLayout {
                Cover { p: project.item.obj("p") }
                PlainText {
                    text: project.item.str("title")
                    textFormat: Text.PlainText
                    color: project.palette.windowText
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    Layout.maximumWidth: project.width - 160
                }
                Item { Layout.fillWidth: true }
                PlainText {
                    text: project.item.str("files")
                    color: Color.secondary(project.palette.windowText)
                    font.pixelSize: 11
                }
            }
        }
    }

    Rectangle {
        visible: Session.owner
        Layout.fillWidth: true
        implicitHeight: 1
        color: Color.fade(details.palette.windowText, 0.1)
    }
    RowLayout {
        objectName: "deviceActions"
        visible: Session.owner
        Layout.fillWidth: true
        spacing: 16
        DesktopButton {
            objectName: "manageDevice"
            text: Texts.l(Session.lang, "管理 Agent 与目录", "Agents & folders")
            color: details.palette.highlight
            onClicked: details.inspector.manage(details.deviceId)
        }
        DesktopButton {
            objectName: "refreshDevice"
            text: Texts.l(Session.lang, "刷新", "Refresh")
            color: details.palette.highlight
            onClicked: details.inspector.refreshDevice(details.deviceId)
        }
        Item { Layout.fillWidth: true }
        DesktopButton {
            objectName: "unbindDevice"
            text: Texts.l(Session.lang, "解绑", "Remove")
            color: Color.rgb(0xE5484D)
            onClicked: details.inspector.ask("unbind", details.deviceId)
        }
    }
}
