import QtQuick
import Lumvark.Design
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Shell

// One chat in a list: opens it on a click; a menu at its end pins, renames or shares it.
// The sidebar's rows are compact; the directory's are `detailed` (age, and with `recent`
// the chat's project).
Item {
    id: row
    // The chat record (an element of the state's "threads").
    property var chat
    property bool detailed: false
    property bool recent: false
    // The rename alert is shown; the share alert is shown; the rename field's text.
    property bool rename: false
    property bool confirm: false
    property string title: ""

    readonly property alias actions: actions
    // A list that reuses rows gives this one another chat: what was open for the last one
    // closes, so it cannot act on the new one.
    readonly property string chatId: chat ? chat.id : ""
    onChatIdChanged: {
        rename = false
        confirm = false
        menu.close()
    }
    readonly property color primary: palette.windowText
    readonly property color secondary: Color.secondary(palette.windowText)

    implicitWidth: 240
    implicitHeight: layout.implicitHeight + 10

    ChatActions {
        id: actions
        chat: row.chat
    }

    function openRename() {
        title = actions.title
        rename = true
    }
    function run(key) {
        if (key === "pin")
            actions.pin()
        else if (key === "rename")
            openRename()
        else if (key === "share")
            confirm = true
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        spacing: 4

        DesktopButton {
            id: main
            objectName: "chatOpen"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredHeight: Math.max(implicitHeight, row.detailed ? 40 : 44)
            onClicked: actions.open()
            Accessible.name: actions.title
            contentItem: RowLayout {
                spacing: row.detailed ? 14 : 10
                Item {
                    Layout.preferredWidth: row.detailed ? 32 : 24
                    Layout.preferredHeight: row.detailed ? 32 : 24
                    AgentLabel {
                        anchors.centerIn: parent
                        agent: row.chat ? row.chat.str("agent") : ""
                        scale: row.detailed ? 1.39 : 1.04
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 5
                        Icon {
                            objectName: "titlePin"
                            visible: !row.detailed && actions.pinned
                            name: "pin.fill"
                            size: 10
                            rotation: 45
                            color: Session.accent
                        }
                        PlainText {
                            objectName: "chatTitle"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            text: actions.title
                            color: row.primary
                            font.pixelSize: row.detailed ? 14 : 12.5
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Icon {
                            objectName: "titleShared"
                            visible: !row.detailed && actions.shared
                            name: "person.2"
                            size: 10
                            color: row.primary
                        }
                    }
                    Row {
                        Layout.fillWidth: true
                        spacing: 6
                        PlainText {
                            objectName: "chatDetail"
                            anchors.verticalCenter: parent.verticalCenter
                            // One line, cut in the middle when too long; the spinner follows it.
                            width: Math.min(implicitWidth, parent.width - (actions.running ? 12 + parent.spacing : 0))
                            text: actions.detail
                            color: row.secondary
                            font.pixelSize: row.detailed ? 12 : 11
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        C.BusyIndicator {
                            objectName: "chatSpinner"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: actions.running
                            running: visible
                            width: 12
                            height: 12
                            padding: 0
                            palette.dark: row.secondary // the Basic style draws its ring in "dark"
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "projectChip"
            visible: row.detailed && row.recent
            // A fixed slot, so the ages and buttons of the rows below line up.
            Layout.preferredWidth: 145
            Layout.maximumWidth: 145
            spacing: 7
            Cover {
                p: actions.project
                side: 19
            }
            PlainText {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: actions.project.title
                color: row.secondary
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        PlainText {
            objectName: "chatAge"
            visible: row.detailed
            Layout.rightMargin: 10
            // Never shortened, in a slot wide enough for most ages ("59 分钟", "23h").
            Layout.minimumWidth: implicitWidth
            Layout.preferredWidth: Math.max(implicitWidth, 48)
            horizontalAlignment: Text.AlignRight
            text: actions.age
            color: row.secondary
            font.pixelSize: 12
        }

        DesktopButton {
            id: menuButton
            objectName: "chatMenu"
            implicitWidth: row.detailed ? 31 : 24
            implicitHeight: 32
            onClicked: menu.popup(menuButton, 0, menuButton.height)
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: !row.detailed ? "ellipsis" : actions.shared ? "person.2" : "lock"
                    size: 14
                    color: row.secondary
                }
            }
            Tip {
                shown: menuButton.hovered && !menu.visible
                text: Texts.l(Session.lang, "会话操作", "Chat actions")
            }
            Accessible.name: Texts.l(Session.lang, "会话操作", "Chat actions")

            MenuPanel {
                id: menu
                objectName: "chatActionsMenu"
                host: row
                // Fixed items shown or hidden: a state refresh never rebuilds an open menu.
                MenuRow {
                    objectName: "menuPin"
                    text: actions.pinned ? Texts.l(Session.lang, "取消置顶", "Unpin") : Texts.l(Session.lang, "置顶", "Pin")
                    onTriggered: row.run("pin")
                }
                MenuRow {
                    objectName: "menuRename"
                    visible: actions.own
                    text: Texts.l(Session.lang, "重命名", "Rename")
                    onTriggered: row.run("rename")
                }
                MenuRow {
                    objectName: "menuShare"
                    visible: actions.shareable
                    text: actions.shared ? Texts.l(Session.lang, "设为私有", "Make private") : Texts.l(Session.lang, "共享会话", "Share chat")
                    onTriggered: row.run("share")
                }
            }
        }

        // The rename button's room on rows without it, so the columns line up.
        Item {
            visible: row.detailed && !actions.own
            Layout.preferredWidth: 31
            Layout.preferredHeight: 32
        }
        DesktopButton {
            id: renameButton
            objectName: "renameButton"
            visible: row.detailed && actions.own
            implicitWidth: 31
            implicitHeight: 32
            onClicked: row.openRename()
            contentItem: Item {
                HoverLine {}
                Icon {
                    anchors.centerIn: parent
                    name: "square.and.pencil"
                    size: 14
                    color: row.secondary
                }
            }
            Tip {
                shown: renameButton.hovered
                text: Texts.l(Session.lang, "重命名", "Rename")
            }
            Accessible.name: Texts.l(Session.lang, "重命名", "Rename")
        }

        DesktopButton {
            id: pinButton
            objectName: "pinButton"
            visible: row.detailed
            implicitWidth: 31
            implicitHeight: 32
            onClicked: actions.pin()
            contentItem: Item {
                HoverLine {}
                Icon {
                    anchors.centerIn: parent
                    name: actions.pinned ? "pin.fill" : "pin"
                    size: 14
                    rotation: 45
                    color: actions.pinned ? Session.accent : row.secondary
                }
            }
            Tip {
                id: pinTip
                shown: pinButton.hovered
                text: actions.pinned ? Texts.l(Session.lang, "取消置顶", "Unpin") : Texts.l(Session.lang, "置顶", "Pin")
            }
            Accessible.name: pinTip.text
        }
    }

    Alert {
        id: renameAlert
        objectName: "renameAlert"
        host: row
        visible: row.rename
        title: Texts.l(Session.lang, "重命名", "Rename")
        confirmText: Texts.l(Session.lang, "保存", "Save")
        cancelText: Texts.l(Session.lang, "取消", "Cancel")
        onClosed: row.rename = false
        onOpened: field.forceActiveFocus()
        // Sent as typed: the row refuses no title, the empty one included.
        onConfirmed: actions.rename(row.title)

        PlainField {
            id: field
            objectName: "renameField"
            width: parent.width
            placeholderText: Texts.l(Session.lang, "会话名称", "Title")
            text: row.title
            onTextEdited: row.title = text
            onAccepted: {
                renameAlert.confirmed()
                renameAlert.accept()
            }
        }
    }

    Alert {
        id: shareAlert
        objectName: "shareAlert"
        host: row
        width: 320
        visible: row.confirm
        title: actions.shareTitle
        confirmText: Texts.l(Session.lang, "确认", "Confirm")
        cancelText: Texts.l(Session.lang, "取消", "Cancel")
        onClosed: row.confirm = false
        onConfirmed: actions.share()
    }
}
