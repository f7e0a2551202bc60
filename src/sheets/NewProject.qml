pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Sheets

// The sheet for a new project folder ("project"), a temporary chat ("temporary") and a
// temporary chat made a project ("promote:<id>"): the name, the Mac, the edit switch for
// owners, the first broken rule, and Create, which polls until the project is there.
PanelSurface {
    id: surface
    objectName: "newProject"
    property alias key: router.key
    readonly property alias form: form
    readonly property bool temporary: router.action === "temporary"
    readonly property bool promote: router.action === "promote"
    working: form.working
    focus: true

    SheetRouter { id: router }
    NewProjectForm {
        id: form
        action: router.action
        target: router.target
    }

    Keys.onReturnPressed: form.create()
    Keys.onEnterPressed: form.create()

    function settleFocus() {
        if (field.visible && field.enabled)
            field.forceActiveFocus()
        else
            surface.forceActiveFocus()
    }
    onWorkingChanged: if (!working) Qt.callLater(settleFocus) // qmllint disable type
    Component.onCompleted: {
        form.showDefaults()
        Qt.callLater(settleFocus) // qmllint disable type
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        PanelHeading {
            Layout.fillWidth: true
            title: router.title
            symbol: surface.temporary ? "clock" : "folder"
        }
        PlainText {
            objectName: "newProjectCaption"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 23
            text: surface.temporary ? Texts.l(Session.lang, "仅自己可见，稍后可转为项目", "Only you can see this chat. Turn it into a project at any time.")
                : surface.promote ? Texts.l(Session.lang, "保留原会话和文件，目录沿用设备权限", "Keep the conversation and files. Device permissions apply.")
                : Texts.l(Session.lang, "在所选 Mac 上创建空目录", "Create an empty folder on the selected Mac")
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize + 6
            font.pixelSize: 13
            color: Kit.secondary(surface.palette.windowText)
        }
        PlainText {
            visible: !surface.temporary
            Layout.bottomMargin: 8
            text: Texts.l(Session.lang, "项目名称", "Project name")
            font.pixelSize: 13
            font.weight: Font.Medium
            color: surface.palette.windowText
        }
        PanelInput {
            id: field
            objectName: "projectName"
            visible: !surface.temporary
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            placeholderText: Texts.l(Session.lang, "输入项目名称", "Enter a project name")
            text: form.name
            invalid: form.issue !== "" && form.online
            Accessible.name: Texts.l(Session.lang, "项目名称", "Project name")
            onTextChanged: form.name = text
        }

        SheetCard {
            Layout.fillWidth: true
            implicitHeight: settings.implicitHeight
            fill: 0.032
            edge: 0.08
            ColumnLayout {
                id: settings
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 13
                anchors.rightMargin: 13
                spacing: 0

                // Plain anchors: the Mac's title takes what the caption leaves.
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 46
                    Row {
                        id: deviceCaption
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 9
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 17
                            name: "desktopcomputer"
                            size: 14
                            color: Kit.secondary(surface.palette.windowText)
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.l(Session.lang, "设备", "Device")
                            color: surface.palette.windowText
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 9
                        readonly property real room: parent.width - deviceCaption.width - 4 - 15
                        Rectangle {
                            objectName: "onlineLight"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: form.online ? Kit.rgb(0x59C6A9) : "grey"
                        }
                        PlainText {
                            objectName: "promotedDevice"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: surface.promote
                            width: Math.min(implicitWidth, parent.room)
                            text: form.deviceTitle
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: surface.palette.windowText
                        }
                        DeviceMenu {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !surface.promote
                            width: Math.min(implicitWidth, parent.room)
                            form: form
                        }
                    }
                }
                Rectangle {
                    visible: edits.visible
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Kit.fade(surface.palette.windowText, 0.08)
                }
                Item {
                    id: edits
                    visible: !surface.promote && Session.owner
                    Layout.fillWidth: true
                    Layout.preferredHeight: 46
                    Row {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 9
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 17
                            name: "square.and.pencil"
                            size: 14
                            color: Kit.secondary(surface.palette.windowText)
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.l(Session.lang, "允许项目编辑", "Allow project edits")
                            color: surface.palette.windowText
                        }
                    }
                    // The small switch: the form's toggle at four fifths of its size.
                    Toggle {
                        objectName: "editSwitch"
                        implicitWidth: 32
                        implicitHeight: 19
                        accent: Session.accent
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: form.edit
                        Accessible.name: Texts.l(Session.lang, "允许项目编辑", "Allow project edits")
                        onToggled: form.edit = checked
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                }
            }
        }

        PlainText {
            objectName: "projectIssue"
            visible: form.issue !== ""
            Layout.fillWidth: true
            Layout.topMargin: 9
            text: form.issue
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: "red"
        }

        PanelButtons {
            objectName: "newProjectButtons"
            Layout.fillWidth: true
            Layout.topMargin: 26
            label: form.working ? Texts.l(Session.lang, "创建中", "Creating")
                 : surface.temporary ? Texts.l(Session.lang, "开始会话", "Start chat")
                 : Texts.l(Session.lang, "创建项目", "Create project")
            valid: form.valid
            working: form.working
            onSubmit: form.create()
        }
    }
}
