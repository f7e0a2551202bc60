import QtQuick
import Lumvark.Design
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Shell

// The row above the content: sidebar toggle, the screen's title or the open chat, the chat
// tools or the online Macs, find, notifications and settings.
Item {
    id: bar
    objectName: "bar"
    // The main window's layout (sidebar toggle) and its notifications flag.
    property WindowLayout layout
    property bool notifications: false

    readonly property color primary: palette.windowText
    readonly property color secondary: Color.secondary(palette.windowText)
    readonly property color ink: Color.fade(palette.windowText, 0.76)

    implicitHeight: 61

    BarState {
        id: info
        chatsShown: false
    }

    function toggleSidebar() {
        layout.toggleSidebar()
    }


    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.layout ? bar.layout.barLeading : 26
        anchors.rightMargin: 26
        spacing: 15

        // 1. Sidebar toggle.
        BarIcon {
            objectName: "sidebarToggle"
            symbol: "sidebar.left"
            tip: Texts.l(Session.lang, "切换侧栏", "Toggle sidebar")
            onClicked: bar.toggleSidebar()
        }

        // 2. Title area.
        PlainText {
            objectName: "barTitle"
            visible: !info.chatScreen
            text: info.title
            color: bar.ink
            font.pixelSize: 13
            font.weight: Font.Medium
            elide: Text.ElideRight
            Layout.minimumWidth: 0
            Layout.fillWidth: false
        }
        DesktopButton {
            objectName: "barProject"
            visible: info.chatScreen
            symbol: "folder"
            text: info.projectTitle
            color: bar.ink
            // Shortens before the fixed buttons move, down to its symbol and an ellipsis.
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(implicitWidth, 20)
            Layout.maximumWidth: implicitWidth
            onClicked: info.show("projects")
        }
        Icon {
            visible: info.chatScreen
            name: "chevron.right"
            size: 10
            color: bar.ink
            Layout.minimumWidth: 10
        }
        DesktopButton {
            id: chatMenuButton
            objectName: "barChatMenu"
            visible: info.chatScreen
            // The chat title with its chevron keeps about 90 px whatever the window width.
            Layout.minimumWidth: Math.min(implicitWidth, 88)
            Layout.maximumWidth: implicitWidth
            Layout.fillWidth: true
            onClicked: chatMenu.popup(chatMenuButton, 0, chatMenuButton.height)
            contentItem: SymbolLabel {
                objectName: "barChatTitle"
                text: info.chatTitle
                symbol: "chevron.down"
                symbolSize: 10
                symbolAfter: true
                color: bar.ink
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            Accessible.name: info.chatTitle
            MenuPanel {
                id: chatMenu
                host: bar
                objectName: "barChats"
                listWidth: chatMenuList.implicitWidth
                // The project's chats, then "New chat"; a project may hold thousands, whose
                // rows exist only while the menu shows.
                onAboutToShow: {
                    info.chatsShown = true
                    chatMenuList.reset()
                }
                onClosed: info.chatsShown = false
                // Made here and handed over, so the menu's content item holds no id of its own.
                readonly property MenuList list: MenuList {
                    id: chatMenuList
                    objectName: "barChatList"
                    model: info.chats
                    live: info.chatsShown
                    lastText: info.temporary ? "" : Texts.l(Session.lang, "新会话", "New chat")
                    onChosen: (id) => {
                        chatMenu.close()
                        info.openChat(id)
                    }
                    onLastChosen: {
                        chatMenu.close()
                        info.newChat()
                    }
                }
                contentItem: chatMenuList
            }
        }

        // 3. Flexible space.
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 4
        }

        // 4. Chat tools, or the online Macs.
        BarIcon {
            objectName: "barPin"
            visible: info.chatScreen && info.hasChat
            implicitWidth: 28
            symbol: info.pinned ? "pin.fill" : "pin"
            iconRotation: 45
            tint: info.pinned ? Session.accent : bar.secondary
            hover: false
            tip: info.pinned ? Texts.l(Session.lang, "取消置顶", "Unpin chat") : Texts.l(Session.lang, "会话置顶", "Pin chat")
            onClicked: info.pin()
        }
        DesktopButton {
            objectName: "barPromote"
            visible: info.chatScreen && info.temporary
            text: Texts.l(Session.lang, "创建项目", "Create project")
            color: bar.ink
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(implicitWidth, 20)
            Layout.maximumWidth: implicitWidth
            onClicked: info.promote()
        }
        BarIcon {
            objectName: "barNewChatIcon"
            visible: info.chatScreen && !info.temporary
            implicitWidth: 28
            symbol: "square.and.pencil"
            tint: bar.secondary
            hover: false
            tip: Texts.l(Session.lang, "新会话", "New chat")
            onClicked: info.newChat()
        }
        Item {
            objectName: "barShared"
            visible: info.chatScreen && info.shared
            implicitWidth: Math.ceil(sharedIcon.width + 4 + sharedText.implicitWidth)
            implicitHeight: Math.max(sharedIcon.height, sharedText.implicitHeight)
            Layout.fillWidth: true
            // Down to its symbol alone.
            Layout.minimumWidth: 12
            Layout.maximumWidth: implicitWidth
            // The caption size.
            Icon {
                id: sharedIcon
                anchors.verticalCenter: parent.verticalCenter
                name: "person.2"
                size: 10
                color: bar.ink
            }
            PlainText {
                id: sharedText
                anchors.verticalCenter: parent.verticalCenter
                x: sharedIcon.width + 4
                width: Math.max(0, Math.min(implicitWidth, parent.width - x))
                text: Texts.l(Session.lang, "已共享", "Shared")
                color: bar.ink
                font.pixelSize: 10
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        BarIcon {
            objectName: "barPreview"
            visible: info.chatScreen
            implicitWidth: 28
            symbol: "doc.text"
            tint: Session.readerOpen ? Session.accent : bar.secondary
            hover: false
            tip: Texts.l(Session.lang, "文件预览", "Preview files")
            onClicked: info.togglePreview()
        }
        DesktopButton {
            objectName: "barOnline"
            visible: !info.chatScreen
            Layout.minimumWidth: implicitWidth
            onClicked: info.show("devices")
            Accessible.name: info.onlineText
            contentItem: Row {
                spacing: 7
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: info.onlineCount >= 1 ? Color.at(4) : bar.secondary
                }
                PlainText {
                    objectName: "barOnlineText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: info.onlineText
                    color: bar.ink
                    font.pixelSize: 12
                }
            }
        }

        // 5. Find.
        DesktopButton {
            id: findButton
            objectName: "barFind"
            implicitWidth: 69
            implicitHeight: 29
            Layout.minimumWidth: implicitWidth
            onClicked: info.find()
            background: Plate {
                radius: 8
                fill: "transparent"
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 9
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "magnifyingglass"
                        size: 12
                        color: bar.ink
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        // The Command key is Ctrl off the Mac.
                        text: Qt.platform.os === "osx" ? "⌘ K" : "Ctrl K"
                        color: bar.ink
                        font.pixelSize: 12
                    }
                }
            }
            Tip {
                id: findTip
                shown: findButton.hovered
                text: Texts.l(Session.lang, "查找项目或会话", "Find project or chat")
            }
            Accessible.name: findTip.text
        }

        // 6. Notifications.
        BarIcon {
            id: bell
            objectName: "barBell"
            symbol: "bell"
            selected: bar.notifications
            tipHidden: bar.notifications
            tip: Texts.l(Session.lang, "通知", "Notifications")
            onClicked: bar.notifications = true
            Rectangle {
                objectName: "barBellDot"
                visible: info.notificationCount >= 1
                x: parent.width - width - 5
                y: 5
                width: 7
                height: 7
                radius: 3.5
                color: Session.accent
            }
            Popover {
                objectName: "barNotifications"
                parent: bell
                padding: 22
                visible: bar.notifications
                onClosed: bar.notifications = false
                contentItem: ColumnLayout {
                    spacing: 12
                    PlainText {
                        Layout.minimumWidth: 245
                        text: Texts.l(Session.lang, "通知", "Notifications")
                        color: bar.primary
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    PlainText {
                        objectName: "barCaughtUp"
                        visible: info.notificationCount < 1
                        text: info.notificationText
                        color: bar.secondary
                        font.pixelSize: 13
                    }
                    DesktopButton {
                        objectName: "barTeamNotice"
                        visible: info.notificationCount >= 1
                        text: info.notificationText
                        color: Session.accent
                        onClicked: {
                            bar.notifications = false
                            info.show("team")
                        }
                    }
                }
            }
        }

        // 7. Settings.
        BarIcon {
            objectName: "barSettings"
            symbol: "gearshape"
            iconSize: 15
            selected: Session.screen === "account"
            tint: Session.screen === "account" ? Session.accent : bar.secondary
            tip: Texts.l(Session.lang, "设置", "Settings")
            onClicked: info.show("account")
        }
    }

    // The bar's bottom divider, on the chat screen only.
    Rectangle {
        visible: info.chatScreen
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Color.fade(bar.primary, 0.1)
    }

    component BarIcon: DesktopButton {
        id: button
        property string symbol
        property string tip
        property real iconSize: 14
        property real iconRotation: 0
        property color tint: Color.fade(palette.windowText, 0.76)
        property bool hover: true
        property bool selected: false
        // The bell's tooltip gives way to its popover.
        property bool tipHidden: false
        implicitWidth: 30
        implicitHeight: 30
        // Fixed: the texts of the bar shorten first.
        Layout.minimumWidth: implicitWidth
        contentItem: Item {
            HoverLine {
                visible: button.hover
                selected: button.selected
            }
            Icon {
                anchors.centerIn: parent
                name: button.symbol
                size: button.iconSize
                rotation: button.iconRotation
                color: button.tint
            }
        }
        Tip {
            shown: button.hovered && button.tip !== "" && !button.tipHidden
            text: button.tip
        }
        Accessible.name: tip
    }
}
