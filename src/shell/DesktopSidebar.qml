import QtQuick
import Lumvark.Design
// Qualified: QtQuick.Controls brings a Color singleton of its own that would hide the kit's.
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Shell

// The left rail: brand, space menu, screen rows, view modes and create button, the recent
// list or the project tree (both reorderable by drag), and the footer.
Item {
    id: sidebar
    objectName: "sidebar"
    readonly property color primary: palette.windowText
    readonly property color secondary: Color.secondary(palette.windowText)
    readonly property alias model: model
    readonly property alias map: region.map

    SidebarModel { id: model }

    // Rows move over 0.17 s after a drop, unless motion is reduced; otherwise they jump.
    readonly property int moveDuration: region.map.moveDuration
    component Slide: Transition {
        enabled: sidebar.moveDuration > 0
        NumberAnimation {
            properties: "x,y"
            duration: sidebar.moveDuration
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Color.fade(sidebar.primary, 0.1)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 13
        anchors.rightMargin: 13
        anchors.topMargin: 43
        spacing: 0

        Mark {
            Layout.leftMargin: 9
            Layout.bottomMargin: 12
        }

        // The space menu.
        DesktopButton {
            id: spaceButton
            objectName: "spaceMenu"
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            Layout.bottomMargin: 9
            leftPadding: 12
            rightPadding: 12
            onClicked: spaceMenu.popup(spaceButton, 0, spaceButton.height + 4)
            Accessible.name: Session.spaceName
            background: Plate {
                radius: 11
                fill: Color.fade(sidebar.primary, 0.022)
            }
            contentItem: RowLayout {
                spacing: 10
                Rectangle {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    radius: 6
                    color: Color.rgb(0x514D88)
                    Icon {
                        anchors.centerIn: parent
                        name: Session.personal ? "person.fill" : "map.fill"
                        size: 13
                        color: Color.rgb(0xDAD7FF)
                    }
                }
                PlainText {
                    Layout.fillWidth: true
                    text: Session.spaceName
                    color: sidebar.primary
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Icon {
                    name: "chevron.up.chevron.down"
                    size: 10
                    color: sidebar.secondary
                }
            }

            // In the app's menu look, like the chat row's and the top bar's menus.
            MenuPanel {
                id: spaceMenu
                objectName: "spaceMenuPopup"
                host: sidebar
                Instantiator {
                    model: sidebar.model.spaces
                    delegate: MenuRow {
                        required property var modelData
                        objectName: "space-" + modelData.id
                        text: modelData.title
                        symbol: modelData.current ? "checkmark" : "circle"
                        // The current space too: choosing it switches to it anew.
                        onTriggered: Session.switchSpaceNow(modelData.id)
                    }
                    onObjectAdded: (index, object) => spaceMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => spaceMenu.removeItem(object)
                }
                C.MenuSeparator {
                    contentItem: Rectangle {
                        implicitHeight: 1
                        color: Color.fade(spaceMenu.palette.windowText, 0.12)
                    }
                }
                MenuRow {
                    objectName: "createTeam"
                    symbolSlot: true
                    text: Texts.l(Session.lang, "创建团队", "Create team")
                    onTriggered: Session.sheet = "create"
                }
                MenuRow {
                    objectName: "joinTeam"
                    symbolSlot: true
                    text: Texts.l(Session.lang, "加入团队", "Join team")
                    onTriggered: Session.sheet = "join"
                }
            }
        }

        // The screen rows: the first two sections.
        Column {
            Layout.fillWidth: true
            spacing: 2
            Repeater {
                model: sidebar.model.screens
                delegate: DesktopButton {
                    required property var modelData
                    objectName: "screen-" + modelData.key
                    width: parent.width
                    height: 33
                    leftPadding: 11
                    rightPadding: 11
                    onClicked: Session.show(modelData.key)
                    Accessible.name: modelData.title
                    Accessible.selected: modelData.selected
                    background: HoverLine { selected: modelData.selected }
                    contentItem: RowLayout {
                        spacing: 11
                        Item {
                            Layout.preferredWidth: 17
                            Layout.preferredHeight: 17
                            Icon {
                                anchors.centerIn: parent
                                name: modelData.icon
                                size: 14
                                weight: "medium"
                                color: modelData.selected ? Session.accent : sidebar.secondary
                            }
                        }
                        PlainText {
                            Layout.fillWidth: true
                            text: modelData.title
                            color: Color.fade(sidebar.primary, modelData.selected ? 1 : 0.7)
                            font.pixelSize: 13
                            font.weight: modelData.selected ? Font.DemiBold : Font.Medium
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        Divider {
            Layout.topMargin: 10
            Layout.bottomMargin: 10
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 7
            spacing: 8
            ViewModes { Layout.fillWidth: true }
            CreateButton { compact: true }
        }

        // The list: recent chats or the project tree, reorderable within this region.
        SortRegion {
            id: region
            objectName: "sidebarRegion"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Loader {
                anchors.fill: parent
                sourceComponent: sidebar.model.recent ? recentList : projectTree
            }
        }

        Divider { Layout.topMargin: 8 }

        // The footer: the account button and three screen icons.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 9
            Layout.bottomMargin: 9
            spacing: 3

            DesktopButton {
                id: account
                objectName: "account"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredHeight: 39
                leftPadding: 6
                rightPadding: 6
                onClicked: Session.show("account")
                Accessible.name: sidebar.model.handle
                Accessible.selected: sidebar.model.accountSelected
                // Where the avatar's gradient starts and ends along its turned circle.
                readonly property real edge: (1 - Math.SQRT1_2) / 2
                Tip {
                    shown: account.hovered && sidebar.model.email !== ""
                    text: sidebar.model.email
                }
                background: HoverLine { selected: sidebar.model.accountSelected }
                contentItem: RowLayout {
                    spacing: 9
                    Item {
                        objectName: "avatar"
                        Layout.preferredWidth: 29
                        Layout.preferredHeight: 29
                        // Accent at the top-leading corner to 0x60243D at the bottom-trailing
                        // one. That gradient spans the frame's diagonal, of which the circle
                        // (turned to lay its own gradient along it) covers the middle 1/√2.
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            rotation: -45
                            gradient: Gradient {
                                GradientStop { position: 0; color: Qt.tint(Session.accent, Color.fade(Color.rgb(0x60243D), account.edge)) }
                                GradientStop { position: 1; color: Qt.tint(Session.accent, Color.fade(Color.rgb(0x60243D), 1 - account.edge)) }
                            }
                        }
                        PlainText {
                            anchors.centerIn: parent
                            text: sidebar.model.avatar
                            color: "white"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                    PlainText {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: sidebar.model.handle
                        color: sidebar.primary
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            Repeater {
                model: sidebar.model.footer
                delegate: DesktopButton {
                    id: footerButton
                    required property var modelData
                    objectName: "footer-" + modelData.key
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    onClicked: Session.show(modelData.key)
                    Accessible.name: modelData.tip
                    Accessible.selected: modelData.selected
                    Tip {
                        shown: footerButton.hovered
                        text: modelData.tip
                    }
                    background: HoverLine { selected: modelData.selected }
                    contentItem: Item {
                        Icon {
                            anchors.centerIn: parent
                            name: modelData.icon
                            size: 15
                            weight: "medium"
                            color: modelData.selected ? Session.accent : Color.fade(sidebar.primary, 0.65)
                        }
                        Rectangle {
                            objectName: "badge"
                            visible: modelData.badge
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: 3
                            width: 6
                            height: 6
                            radius: 3
                            color: Session.accent
                        }
                    }
                }
            }
        }
    }

    // One chat of a list: the compact chat row with its highlight, the open chat's accent
    // capsule and, while hovered, the grip (13 wide in the gutter under a project, 8 over the
    // row's start in the recent list). Under a project the cell starts 13 before the row, so
    // the gutter lies over the block's indentation; the gutter is part of the drop frame.
    component ChatCell: Item {
        id: cell
        property var chat
        property bool tree: false
        readonly property string chatId: chat ? chat.id : ""
        readonly property string order: tree ? "threadOrder" : "recentOrder"
        readonly property real gutter: tree ? 13 : 0
        readonly property bool current: chatId !== "" && chatId === Session.thread
        readonly property bool hovered: sidebar.model.hoveredRow === chatId

        implicitHeight: Math.max(44, chatRow.implicitHeight)
        objectName: "chat-" + chatId

        Item {
            id: body
            x: cell.gutter
            width: cell.width - cell.gutter
            height: cell.height
            HoverLine { selected: cell.current }
            ChatRow {
                id: chatRow
                anchors.fill: parent
                anchors.leftMargin: 7
                anchors.rightMargin: 7
                chat: cell.chat
                detailed: false
                recent: false
            }
            Rectangle {
                objectName: "currentMark"
                visible: cell.current
                anchors.verticalCenter: parent.verticalCenter
                width: 2
                height: 26
                radius: 1
                color: Session.accent
            }
        }
        Item {
            visible: cell.hovered
            width: cell.tree ? 13 : 8
            height: parent.height
            Grip {
                anchors.centerIn: parent
                interactive: false
            }
        }
        HoverHandler {
            onHoveredChanged: sidebar.model.hover(cell.chatId, hovered)
        }
        SortHandle {
            map: region.map
            rowId: cell.chatId
            order: cell.order
            label: cell.chat ? cell.chat.str("title") : ""
        }
        SortTarget {
            map: region.map
            rowId: cell.chatId
            order: cell.order
        }
    }

    Component {
        id: recentList
        SortList {
            id: list
            objectName: "recentList"
            spacing: 3
            model: sidebar.model.rows
            move: Slide {}
            moveDisplaced: Slide {}
            displaced: Slide {}
            header: PlainText {
                width: ListView.view ? ListView.view.width : 0
                visible: sidebar.model.noChats
                height: visible ? implicitHeight : 0
                padding: 12
                text: sidebar.model.noChatsText
                color: sidebar.secondary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            footer: Item { height: 10 }
            delegate: Loader {
                id: entry
                required property var item
                required property string itemId
                width: ListView.view.width
                sourceComponent: item.str("kind") === "heading" ? heading : chat
                Component {
                    id: heading
                    PlainText {
                        objectName: "heading-" + entry.itemId
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 9
                        bottomPadding: 3
                        text: entry.item.str("title")
                        color: sidebar.secondary
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                }
                Component {
                    id: chat
                    ChatCell {
                        width: entry.width
                        chat: entry.item.obj("chat")
                        tree: false
                    }
                }
            }
        }
    }

    // One project's row. Its drop frame spans the row and the chats listed below it (a
    // ListView keeps rows apart, so the frame reaches down over the following rows).
    component ProjectRow: Item {
        id: block
        property var item
        readonly property string itemId: item ? item.id : ""
        readonly property bool hovered: sidebar.model.hoveredRow === itemId
        readonly property int shown: item ? item.num("shown") : 0
        objectName: "block-" + itemId
        implicitHeight: 33

        Item {
            id: projectRow
            objectName: "project-" + block.itemId
            width: parent.width
            height: 33
            // The block's frame is the drop target; the row fades while it is dragged.
            opacity: region.map.dragging && region.map.sourceOrder === "projectOrder"
                     && region.map.sourceId === block.itemId ? 0.48 : 1
            HoverLine {}
            HoverHandler {
                onHoveredChanged: sidebar.model.hover(block.itemId, hovered)
            }
            SortHandle {
                map: region.map
                rowId: block.itemId
                order: "projectOrder"
                label: block.item.str("title")
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                spacing: 5
                DesktopButton {
                    id: projectMain
                    objectName: "projectMain"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredHeight: 33
                    onClicked: sidebar.model.activate(block.itemId)
                    Accessible.name: block.item.str("title")
                    Tip {
                        shown: projectMain.hovered
                        text: block.item.str("tooltip")
                    }
                    contentItem: RowLayout {
                        spacing: 7
                        Item {
                            Layout.preferredWidth: 12
                            Layout.preferredHeight: 33
                            Icon {
                                objectName: "chevron"
                                anchors.centerIn: parent
                                name: block.item.str("chevron")
                                size: 9
                                color: sidebar.secondary
                                opacity: block.hovered ? 0 : 1
                            }
                            Grip {
                                anchors.centerIn: parent
                                visible: block.hovered
                            }
                        }
                        Cover {
                            p: block.item.obj("p")
                            side: 19
                        }
                        // Its own width at most, shortened with an ellipsis
                        // when the row has less room.
                        PlainText {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            Layout.preferredWidth: Math.ceil(implicitWidth)
                            Layout.maximumWidth: Math.ceil(implicitWidth)
                            objectName: "projectTitle"
                            text: block.item.str("title")
                            textFormat: Text.PlainText
                            color: sidebar.primary
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        PlainText {
                            objectName: "count"
                            visible: text !== ""
                            text: block.item.str("count")
                            color: sidebar.secondary
                            font.pixelSize: 10
                        }
                        Item {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 1
                        }
                    }
                }
                DesktopButton {
                    id: projectPlus
                    objectName: "projectPlus"
                    Layout.preferredWidth: 29
                    Layout.preferredHeight: 29
                    onClicked: sidebar.model.plus(block.itemId)
                    Accessible.name: block.item.str("plusTip")
                    Tip {
                        shown: projectPlus.hovered
                        text: block.item.str("plusTip")
                    }
                    background: HoverLine {}
                    contentItem: Item {
                        Icon {
                            anchors.centerIn: parent
                            name: block.item.str("plusIcon")
                            size: 13
                            color: sidebar.secondary
                        }
                    }
                }
            }
        }

        // The whole block, its chats included, is the project's drop target.
        Item {
            objectName: "blockFrame"
            width: parent.width
            height: 33 + (block.shown > 0 ? 2 + block.shown * sidebar.treeChatHeight + (block.shown - 1) : 0)
            SortTarget {
                map: region.map
                rowId: block.itemId
                order: "projectOrder"
            }
        }
    }

    // Every chat row of the tree is as high as the first one built; a block's drop frame
    // counts its chats at that height.
    property real treeChatHeight: 44

    Component {
        id: projectTree
        SortList {
            id: list
            objectName: "projectTree"
            spacing: 0
            model: sidebar.model.tree
            move: Slide {}
            moveDisplaced: Slide {}
            displaced: Slide {}
            header: DesktopButton {
                objectName: "addProject"
                visible: sidebar.model.noProjects
                height: visible ? implicitHeight : 0
                padding: 12
                text: sidebar.model.addTitle
                symbol: "folder.badge.plus"
                color: sidebar.secondary
                onClicked: sidebar.model.addProject()
            }
            footer: Item { height: 10 }
            // Blocks 3 apart; a block's first chat 2 below its row, its chats 1 apart. Each
            // row keeps the gap above it, so rows built out of order still line up.
            delegate: Loader {
                id: entry
                required property var item
                required property string itemId
                required property int index
                readonly property bool project: item.str("kind") === "project"
                readonly property real gap: project ? (index === 0 ? 0 : 3) : (item.yes("first") ? 2 : 1)
                width: ListView.view.width
                height: gap + implicitHeight
                // A block's frame reaches over its chats: its drop marker shows above them.
                z: project ? 1 : 0
                sourceComponent: project ? projectEntry : chatEntry
                Component {
                    id: projectEntry
                    ProjectRow {
                        y: entry.gap
                        width: entry.width
                        item: entry.item
                    }
                }
                // Under a guide line 10 in; the rows start 21 in, their gutter 13 before.
                Component {
                    id: chatEntry
                    Item {
                        implicitHeight: cell.height
                        // The block fades as a whole while its project is dragged.
                        opacity: region.map.dragging && region.map.sourceOrder === "projectOrder"
                                 && region.map.sourceId === entry.item.str("project") ? 0.48 : 1
                        Rectangle {
                            x: 10
                            // Through the gap above the row, except at the block's first chat.
                            y: entry.item.yes("first") ? entry.gap + 2 : 0
                            width: 1
                            height: parent.height - y - (entry.item.yes("last") ? 2 : 0)
                            color: Color.fade(sidebar.primary, 0.12)
                        }
                        ChatCell {
                            id: cell
                            y: entry.gap
                            x: 21 - 13
                            width: entry.width - x
                            chat: entry.item.obj("chat")
                            tree: true
                            onHeightChanged: if (height > 0) sidebar.treeChatHeight = height
                        }
                    }
                }
            }
        }
    }
}
