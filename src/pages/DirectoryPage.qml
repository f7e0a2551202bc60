import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as C
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Pages

// The projects-and-chats directory: a header with the counts, the mode switch and the
// create menu, then either every project as a card with its chats or every chat in dated
// sections. One virtualised list: cards and sections are drawn row by row, each row its
// slice of the card.
Item {
    id: page
    objectName: "directory"
    readonly property bool dark: palette.window.hslLightness < 0.5
    readonly property color primary: palette.windowText
    readonly property color secondary: Color.secondary(palette.windowText)
    readonly property alias model: directory
    readonly property alias list: list

    DirectoryModel { id: directory }

    ColumnLayout {
        x: 38
        y: 45
        width: Math.max(0, Math.min(1034, page.width - 76))
        height: page.height - 45
        spacing: 26

        RowLayout {
            objectName: "directoryHeader"
            Layout.fillWidth: true
            spacing: 14
            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 9
                PlainText {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    text: directory.title
                    color: page.primary
                    font.pixelSize: 32
                    font.weight: Font.DemiBold
                    font.letterSpacing: -0.7
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(32 * 0.78)
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                PlainText {
                    objectName: "directorySummary"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 22
                    text: directory.summary
                    textFormat: Text.PlainText
                    color: page.secondary
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
            ViewModes { Layout.preferredWidth: Session.lang === "zh" ? 180 : 194 }
            CreateButton { compact: false }
        }

        StartHere {
            visible: directory.empty === "start"
            Layout.fillWidth: true
        }

        PlainText {
            objectName: "noChats"
            visible: directory.empty === "none"
            Layout.fillWidth: true
            Layout.topMargin: 33
            horizontalAlignment: Text.AlignHCenter
            text: Texts.l(Session.lang, "暂无会话", "No chats yet")
            color: page.secondary
            font.pixelSize: 13
        }

        Item {
            visible: directory.empty !== ""
            Layout.fillHeight: true
        }

        SortRegion {
            id: region
            objectName: "directoryRegion"
            visible: directory.empty === ""
            Layout.fillWidth: true
            Layout.fillHeight: true

            SortList {
                id: list
                objectName: "directoryList"
                anchors.fill: parent
                bottomMargin: 40
                // Rows scrolled out are kept for the rows scrolled in: a fast flick through
                // thousands of chats then builds almost nothing.
                reuseItems: true
                model: directory.rows
                delegate: Loader {
                    // The row's record; the loaded row reads it as `parent.row`.
                    readonly property var row: model.item
                    width: ListView.view.width
                    sourceComponent: row.str("kind") === "section" ? sectionRow
                                   : row.str("kind") === "project" ? projectRow
                                   : directory.recent ? recentChatRow : cardChatRow
                }
            }
        }
    }

    // The card's slice behind a row: rounded at the top for the header, at the bottom for the
    // card's last row.
    component CardSlice: Item {
        property bool roundTop: false
        property bool roundBottom: false
        anchors.fill: parent
        clip: true
        Rectangle {
            x: 0
            y: parent.roundTop ? 0 : -20
            width: parent.width
            height: parent.height + (parent.roundTop ? 0 : 20) + (parent.roundBottom ? 0 : 20)
            radius: 15
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: page.dark ? Color.rgb(0x19191F) : "white" }
                GradientStop { position: 1; color: page.dark ? Color.rgb(0x16161B) : "white" }
            }
            border.width: 1
            border.color: Color.fade(page.primary, 0.08)
        }
    }

    Component {
        id: sectionRow
        Item {
            height: heading.implicitHeight + 6 + 11 + 1 + 5
            PlainText {
                id: heading
                y: 6
                text: parent.parent.row.str("title") // qmllint disable type
                color: page.secondary
                font.pixelSize: 12
            }
            Rectangle {
                y: heading.y + heading.implicitHeight + 11
                width: parent.width
                height: 1
                color: Color.fade(page.primary, 0.1)
            }
        }
    }

    Component {
        id: recentChatRow
        ChatLine {
            chat: parent.row.obj("chat") // qmllint disable type
            order: "recentOrder"
            // A section's last chat keeps the gap below its block.
            height: 61 + (parent.row.yes("last") ? 9 : 0) // qmllint disable type
        }
    }

    Component {
        id: cardChatRow
        Item {
            id: slot
            readonly property bool last: parent.row.yes("last") // qmllint disable type
            height: 61 + (last ? 12 + 12 : 0)
            CardSlice { roundBottom: slot.last; anchors.bottomMargin: slot.last ? 12 : 0 }
            ChatLine {
                x: 44
                width: parent.width - 44 - 20
                height: 61
                chat: slot.parent.row.obj("chat") // qmllint disable type
                order: "threadOrder"
            }
        }
    }

    // One draggable chat row: the grip, then the detailed chat row.
    component ChatLine: Item {
        id: line
        property var chat
        property string order
        width: parent ? parent.width : 0
        Item {
            id: body
            width: parent.width - 5
            height: 61
            HoverLine { anchors.fill: parent }
            RowLayout {
                anchors.fill: parent
                spacing: 7
                Grip {
                    Layout.preferredWidth: 14
                    interactive: false
                }
                ChatRow {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    chat: line.chat
                    detailed: true
                    recent: directory.recent
                }
            }
            SortHandle {
                map: region.map
                rowId: line.chat ? line.chat.id : ""
                order: line.order
                compact: false
                label: line.chat ? line.chat.str("title") : ""
            }
            SortTarget {
                map: region.map
                rowId: line.chat ? line.chat.id : ""
                order: line.order
                compact: false
            }
        }
    }

    Component {
        id: projectRow
        Item {
            id: card
            readonly property var row: parent.row // qmllint disable type
            readonly property bool expanded: row.yes("expanded")
            readonly property string projectId: row.str("id")
            height: (expanded ? 65 + 6 : 68) + (row.yes("last") ? 12 : 0)
            CardSlice {
                roundTop: true
                roundBottom: !card.expanded
                anchors.bottomMargin: card.expanded ? 0 : 12
            }
            Item {
                id: header
                width: parent.width
                height: card.expanded ? 65 : 68
                SortHandle {
                    map: region.map
                    rowId: card.projectId
                    order: "projectOrder"
                    compact: false
                    label: card.row.str("title")
                }
                SortTarget {
                    map: region.map
                    rowId: card.projectId
                    order: "projectOrder"
                    compact: false
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 11
                    anchors.rightMargin: 20
                    spacing: 12
                    Grip { interactive: false }
                    DesktopButton {
                        id: projectHeader
                        objectName: "projectHeader-" + card.projectId
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredHeight: 48
                        onClicked: directory.activate(card.projectId)
                        Accessible.name: card.row.str("title")
                        Tip {
                            shown: projectHeader.hovered
                            text: card.row.str("title")
                        }
                        contentItem: RowLayout {
                            spacing: 12
                            Icon {
                                Layout.preferredWidth: 13
                                name: card.expanded ? "chevron.down" : "chevron.right"
                                size: 10
                                weight: "medium"
                                color: page.secondary
                            }
                            Cover {
                                p: card.row.obj("project")
                                side: 29
                            }
                            PlainText {
                                Layout.minimumWidth: 0
                                Layout.fillWidth: false
                                Layout.maximumWidth: implicitWidth
                                text: card.row.str("title")
                                textFormat: Text.PlainText
                                color: page.primary
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                Layout.preferredWidth: Math.max(22, children[0].implicitWidth + 12)
                                Layout.preferredHeight: 19
                                radius: 6
                                color: Color.fade(page.primary, 0.05)
                                PlainText {
                                    anchors.centerIn: parent
                                    text: String(card.row.num("count"))
                                    color: page.secondary
                                    font.pixelSize: 12
                                }
                            }
                            Item { Layout.fillWidth: true }
                        }
                    }
                    Row {
                        Layout.maximumWidth: 170
                        leftPadding: 10
                        rightPadding: 10
                        spacing: 7
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: card.row.yes("online") ? Color.rgb(0x59C6A9) : "grey"
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 170 - 20 - 13)
                            text: card.row.str("device")
                            textFormat: Text.PlainText
                            color: page.secondary
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                    }
                    DesktopButton {
                        objectName: "projectAction-" + card.projectId
                        Layout.preferredHeight: 31
                        leftPadding: 11
                        rightPadding: 11
                        spacing: 5
                        symbol: card.row.yes("temporary") ? "folder.badge.plus" : "plus"
                        text: card.row.yes("temporary") ? Texts.l(Session.lang, "创建项目", "Create project") : Texts.l(Session.lang, "新会话", "New chat")
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        onClicked: directory.plus(card.projectId)
                        Accessible.name: text
                        background: Rectangle {
                            radius: 8
                            color: Color.fade(page.primary, 0.052)
                            HoverLine { anchors.fill: parent }
                        }
                    }
                }
            }
            Rectangle {
                visible: card.expanded
                x: 44
                y: header.height
                width: parent.width - 44 - 20
                height: 1
                color: Color.fade(page.primary, 0.1)
            }
        }
    }
}
