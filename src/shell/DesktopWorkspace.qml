import QtQuick
import Lumvark.Design
import QtQuick.Controls as C
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Lumvark.Core
import Lumvark.Shell
import Lumvark.Conversation
import Lumvark.Pages

// The main window's layout: the sidebar, the top bar over the content that the screen
// selects, and the quick-search overlay over all of it.
Item {
    id: desk
    objectName: "desktopWorkspace"
    property bool dark: true
    // The composer column's last measured height; the transcript keeps it free.
    property real composerHeight: 175
    // The transcript is zoomed (it sets this; leaving the chat screen clears it).
    property bool zoomed: false
    property alias notifications: bar.notifications
    readonly property alias bar: bar
    readonly property alias layout: layout

    WindowLayout {
        id: layout
        windowWidth: desk.width
        chatWidth: column.width
        readerOpen: Session.readerOpen
        zoomed: desk.zoomed
        dark: desk.dark
    }

    // The three shortcuts; off while quick search (or a sheet) covers the window.
    ShortcutFilter {
        window: desk.Window.window
        enabled: !Session.finding && Session.sheet === "" && desk.visible
        onToggleSidebar: bar.toggleSidebar()
        onFind: Session.finding = true
        onSettings: Session.show("account")
    }

    // Quick search closes when the screen, the chat or the space changes.
    Connections {
        target: Session
        function onScreenChanged() { Qt.callLater(desk.closeSearch) } // qmllint disable type
        function onThreadChanged() { Qt.callLater(desk.closeSearch) } // qmllint disable type
        function onSpaceChanged() { Qt.callLater(desk.closeSearch) } // qmllint disable type
    }
    function closeSearch() {
        Session.finding = false
    }
    Component.onDestruction: Session.finding = false

    Item {
        id: frame
        objectName: "frame"
        anchors.fill: parent
        enabled: !Session.finding
        Accessible.ignored: Session.finding
        // Blur needs a GPU scene graph; the software one shows the content unblurred.
        layer.enabled: Session.finding && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: FastBlur { radius: 9 }

        // 0 hidden .. 1 shown; the toggle eases over 0.18 s.
        property real reveal: layout.hidden ? 0 : 1
        Behavior on reveal {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }

        Rectangle {
            id: sidebarPane
            objectName: "sidebarPane"
            visible: frame.reveal > 0
            width: layout.railWidth
            height: parent.height
            x: -(1 - frame.reveal) * width
            color: layout.sidebarColor
            DesktopSidebar {
                anchors.fill: parent
            }
            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Color.fade(desk.palette.windowText, 0.1)
            }
        }

        ColumnLayout {
            id: column
            objectName: "column"
            x: sidebarPane.width * frame.reveal
            width: parent.width - x
            height: parent.height
            spacing: 0

            TopBar {
                id: bar
                Layout.fillWidth: true
                Layout.preferredHeight: 61
                layout: layout
            }

            Item {
                id: content
                objectName: "content"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                // A new page for every screen key, so each starts with fresh state.
                Repeater {
                    model: [Session.screen]
                    delegate: Loader {
                        required property string modelData
                        objectName: "page"
                        width: content.width
                        height: content.height
                        sourceComponent: modelData === "library" ? home
                                       : modelData === "chat" ? chat
                                       : modelData === "projects" ? directory
                                       : inspect
                    }
                }
            }
        }
    }

    Loader {
        id: finder
        objectName: "finder"
        anchors.fill: parent
        active: Session.finding
        sourceComponent: QuickSearch { rowHeight: 54 }
    }

    Component {
        id: home
        DesktopHome {
            viewportWidth: desk.width
            composeHeight: 155
            skillsBelow: false
        }
    }
    Component {
        id: directory
        DirectoryPage {}
    }
    Component {
        id: inspect
        Inspect {}
    }
    Component {
        id: chat
        Item {
            id: chatArea
            objectName: "chatScreen"
            Component.onDestruction: desk.zoomed = false

            MacTranscript {
                anchors.fill: parent
                inset: desk.composerHeight
                light: !desk.dark
                zoomed: desk.zoomed
                onZoomedChanged: desk.zoomed = zoomed
            }

            ColumnLayout {
                id: composerColumn
                objectName: "composerColumn"
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                width: parent.width - layout.composerTrailing
                spacing: 0
                // Hidden, it stays in the layout and keeps being measured.
                opacity: layout.hideComposer ? 0 : 1
                enabled: !layout.hideComposer
                Accessible.ignored: layout.hideComposer
                onHeightChanged: desk.composerHeight = height
                Component.onCompleted: desk.composerHeight = height

                // A new composer for every project and chat opened.
                Repeater {
                    model: [Session.project + Session.thread]
                    delegate: Chat {
                        Layout.fillWidth: true
                        Layout.maximumWidth: layout.composerMaxWidth
                        Layout.leftMargin: layout.composerSidePadding
                        Layout.rightMargin: layout.composerSidePadding
                        Layout.alignment: Qt.AlignHCenter
                        inline: false
                        skillsBelow: false
                        draft: Session.composer
                    }
                }
                DesktopButton {
                    objectName: "deviceRow"
                    Layout.fillWidth: true
                    Layout.preferredHeight: layout.deviceRowHeight
                    bottomPadding: 4
                    onClicked: Session.show("devices")
                    Accessible.name: Session.device.title
                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 5
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "desktopcomputer"
                                size: 11
                                color: Color.secondary(desk.palette.windowText)
                            }
                            PlainText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Session.device.title
                                color: Color.secondary(desk.palette.windowText)
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }
        }
    }
}
