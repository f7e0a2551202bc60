pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Sheets

// The sheet that binds this machine ("bind"), manages a device it is bound as ("bind:<id>")
// or connects a local folder ("folder"): it waits for the agent scan, then offers the name,
// the agents, the folder and its options, and a review before anything is bound.
PanelSurface {
    id: surface
    objectName: "bindMac"
    property alias key: router.key
    readonly property alias form: form
    readonly property alias review: review
    readonly property alias folderDialog: folderDialog
    formWidth: 448
    working: form.working
    focus: true

    SheetRouter { id: router }
    BindMacForm {
        id: form
        target: router.target
        findLocal: router.action === "folder"
    }

    // Return reviews a valid form, or tries the scan again after a failure.
    function returnKey() {
        if (form.phase === "failure")
            form.retry()
        else if (form.phase === "form" && form.valid)
            review.open()
    }
    Keys.onReturnPressed: returnKey()
    Keys.onEnterPressed: returnKey()

    function settleFocus() {
        if (nameField.visible && nameField.enabled)
            nameField.forceActiveFocus()
        else
            surface.forceActiveFocus()
    }
    readonly property string phase: form.phase
    onPhaseChanged: Qt.callLater(settleFocus) // qmllint disable type
    onWorkingChanged: if (!working) Qt.callLater(settleFocus) // qmllint disable type
    Component.onCompleted: {
        form.applyDefaults()
        Qt.callLater(settleFocus) // qmllint disable type
    }

    ColumnLayout {
        width: parent.width
        spacing: 18

        PanelHeading {
            Layout.fillWidth: true
            title: router.title
            symbol: form.findLocal ? "folder.badge.plus" : "desktopcomputer"
        }

        // Waiting for the scan's first answer.
        SheetCard {
            objectName: "scanWaiting"
            visible: form.phase === "waiting"
            Layout.fillWidth: true
            implicitHeight: waiting.implicitHeight + 32
            RowLayout {
                id: waiting
                anchors.fill: parent
                anchors.margins: 16
                spacing: 13
                AgentScanIndicator {
                    active: Theme.moving
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    PlainText {
                        Layout.fillWidth: true
                        text: Texts.l(Session.lang, "正在检测本机 Agent", "Checking agents on this Mac")
                        wrapMode: Text.Wrap
                        font.weight: Font.Medium
                        color: surface.palette.windowText
                    }
                    PlainText {
                        Layout.fillWidth: true
                        text: Texts.l(Session.lang, "检查登录状态与可用模型", "Checking sign-in and available models")
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Kit.secondary(surface.palette.windowText)
                    }
                }
            }
        }

        // The scan failed, or the device cannot be managed from here.
        RowLayout {
            objectName: "scanFailure"
            visible: form.phase === "failure"
            Layout.fillWidth: true
            spacing: 6
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.circle"
                size: 14
                color: Kit.secondary(surface.palette.windowText)
            }
            PlainText {
                objectName: "scanFailureText"
                Layout.fillWidth: true
                text: form.failure !== "" ? form.failure
                    : Texts.l(Session.lang, "未能读取本机 Agent，请重新检测", "Couldn’t check local agents. Try again.")
                wrapMode: Text.Wrap
                color: Kit.secondary(surface.palette.windowText)
            }
        }
        PanelButtons {
            objectName: "retryButtons"
            visible: form.phase === "failure"
            Layout.fillWidth: true
            label: Texts.l(Session.lang, "重新检测", "Try again")
            valid: true
            working: false
            onSubmit: form.retry()
        }

        // The form.
        RowLayout {
            objectName: "deviceLine"
            visible: form.phase === "form" && form.id !== ""
            Layout.fillWidth: true
            spacing: 6
            Icon {
                name: "laptopcomputer"
                size: 14
                color: Kit.secondary(surface.palette.windowText)
            }
            PlainText {
                Layout.fillWidth: true
                text: form.deviceTitle
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Kit.secondary(surface.palette.windowText)
            }
        }
        ColumnLayout {
            visible: form.phase === "form" && form.id === ""
            Layout.fillWidth: true
            spacing: 7
            PlainText {
                text: Texts.l(Session.lang, "设备名称", "Mac name")
                font.weight: Font.Medium
                color: surface.palette.windowText
            }
            PanelInput {
                id: nameField
                objectName: "macName"
                Layout.fillWidth: true
                placeholderText: Texts.l(Session.lang, "输入设备名称", "Enter a Mac name")
                text: form.name
                invalid: form.invalidName
                Accessible.name: Texts.l(Session.lang, "设备名称", "Mac name")
                onTextChanged: form.name = text
            }
            PlainText {
                objectName: "nameLimit"
                visible: form.invalidName
                text: Texts.l(Session.lang, "最多 80 个字符", "Use up to 80 characters")
                color: "red"
            }
        }
        SheetCard {
            visible: form.phase === "form"
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 14
            ColumnLayout {
                id: card
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 13
                anchors.topMargin: 7
                spacing: 0

                ListView {
                    id: agentList
                    objectName: "agentRows"
                    Layout.fillWidth: true
                    implicitHeight: count * 36
                    interactive: false
                    model: form.rows
                    delegate: RowLayout {
                        id: agentRow
                        objectName: "agentRow"
                        required property var item
                        width: ListView.view.width
                        height: 36
                        spacing: 10
                        SheetCheck {
                            id: tick
                            objectName: "agentTick"
                            checked: agentRow.item.yes("checked")
                            enabled: agentRow.item.yes("enabled")
                            Accessible.name: agentRow.item.str("name")
                            onToggled: form.toggleAgent(agentRow.item.id, checked)
                            contentItem: RowLayout {
                                spacing: 9
                                AgentLabel { agent: agentRow.item.id }
                                PlainText {
                                    text: agentRow.item.str("name")
                                    color: tick.enabled ? surface.palette.windowText : Kit.secondary(surface.palette.windowText)
                                }
                            }
                        }
                        Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                        PlainText {
                            objectName: "agentDetail"
                            text: agentRow.item.str("detail")
                            font.pixelSize: 12
                            color: Kit.secondary(surface.palette.windowText)
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 5
                    Layout.bottomMargin: 5
                    implicitHeight: 1
                    color: Kit.fade(surface.palette.windowText, 0.08)
                }
                DesktopButton {
                    id: folderButton
                    objectName: "folderButton"
                    Layout.fillWidth: true
                    implicitHeight: 34
                    leftPadding: 4
                    rightPadding: 4
                    readonly property string label: form.path !== "" ? form.path
                        : Texts.l(Session.lang, "选择项目目录", "Choose project folder")
                    Accessible.name: label
                    Tip {
                        text: folderButton.label
                        shown: folderButton.hovered
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        Icon {
                            name: "folder"
                            size: 14
                            color: Session.accent
                        }
                        PlainText {
                            Layout.fillWidth: true
                            text: folderButton.label
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            color: surface.palette.windowText
                        }
                        Icon {
                            name: "chevron.right"
                            size: 10
                            color: Kit.secondary(surface.palette.windowText)
                        }
                    }
                    background: Rectangle {
                        radius: 9
                        color: Kit.fade(surface.palette.windowText, folderButton.hovered ? 0.042 : 0)
                    }
                    onClicked: folderDialog.open()
                }
                SheetCheck {
                    objectName: "historyOption"
                    visible: form.path !== ""
                    Layout.preferredHeight: 29
                    text: Texts.l(Session.lang, "将此目录的原生会话导入私有列表", "Import native chats as private")
                    checked: form.history
                    onToggled: form.history = checked
                }
                SheetCheck {
                    objectName: "editOption"
                    visible: form.path !== ""
                    Layout.preferredHeight: 29
                    text: Texts.l(Session.lang, "允许机主逐次确认项目内编辑", "Allow owner-approved edits")
                    checked: form.edit
                    onToggled: form.edit = checked
                }
            }
        }
        PlainText {
            visible: form.phase === "form"
            Layout.fillWidth: true
            text: Texts.l(Session.lang, "仅选择可供成员读取的可信目录。共享会消耗本机额度，服务将保存文件名、发送的内容和所选历史。",
                            "Choose a trusted directory readable by members. Usage counts against this Mac’s quota. The relay stores filenames, messages, attachments and selected history.")
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize + 6
            font.pixelSize: 12
            color: Kit.secondary(surface.palette.windowText)
        }
        PanelButtons {
            objectName: "reviewButtons"
            visible: form.phase === "form"
            Layout.fillWidth: true
            label: form.working ? Texts.l(Session.lang, "正在同步", "Syncing") : Texts.l(Session.lang, "确认授权", "Review access")
            valid: form.valid
            working: form.working
            onSubmit: review.open()
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: Texts.l(Session.lang, "选择项目目录", "Choose project folder")
        onAccepted: form.chooseFolderAt(selectedFolder)
    }

    Alert {
        id: review
        objectName: "reviewAlert"
        host: surface
        title: form.reviewTitle
        cancelText: Texts.l(Session.lang, "取消", "Cancel")
        confirmText: Texts.l(Session.lang, "允许", "Allow")
        onConfirmed: form.connect()
        PlainText {
            objectName: "reviewMessage"
            width: parent ? parent.width : 0
            text: form.reviewMessage
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            color: review.palette.windowText
        }
    }
}
