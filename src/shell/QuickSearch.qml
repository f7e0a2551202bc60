import QtQuick
import Lumvark.Design
// Qualified: QtQuick.Controls brings a Color singleton of its own that would hide the kit's.
import QtQuick.Controls as C
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Lumvark.Core
import Lumvark.Shell

// The quick-search overlay: a dimmed backdrop and a card with the search field and the
// hits. Up and Down move through the hits (wrapping), Return opens the active one, Escape
// closes; while an input method composes, those keys are the input method's.
Item {
    id: search
    objectName: "quickSearch"
    property real rowHeight: 54
    readonly property bool dark: palette.window.hslLightness < 0.5
    readonly property color primary: palette.windowText
    readonly property color secondary: Color.secondary(palette.windowText)
    readonly property alias model: find
    readonly property alias field: field

    QuickSearchModel {
        id: find
        rowHeight: search.rowHeight
        onQueryChanged: list.positionViewAtBeginning()
        onActiveChanged: if (find.activeIndex >= 0 && list.count > 0) list.positionViewAtIndex(find.activeIndex, ListView.Contain)
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Color.fade(Color.rgb(0x04040A), 0.46)
        // Takes every pointer event: hover, wheel and every button stop here, so the rows
        // under the blur neither highlight nor show their grips.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onClicked: Session.finding = false
            onWheel: (wheel) => wheel.accepted = true
        }
        HoverHandler {
            blocking: true
        }
    }

    DropShadow {
        anchors.fill: card
        source: card
        visible: GraphicsInfo.api !== GraphicsInfo.Software
        color: Qt.rgba(0, 0, 0, 0.25)
        radius: 36
        samples: 73
        horizontalOffset: 0
        verticalOffset: 15
    }

    Rectangle {
        id: card
        objectName: "searchCard"
        anchors.centerIn: parent
        width: 445
        height: content.implicitHeight + 23 + 21
        radius: 21
        color: search.dark ? Color.rgb(0x19191F) : Color.rgb(0xFFFFFF)
        border.width: 1
        border.color: Color.fade(search.primary, 0.14)
        // Clicks on the card stay on the card.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: content
            x: 26
            y: 23
            width: parent.width - 52
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 17
                PlainText {
                    text: Texts.l(Session.lang, "搜索", "Search")
                    color: search.primary
                    font.pixelSize: 19
                    font.weight: Font.DemiBold
                }
                Item { Layout.fillWidth: true }
                DesktopButton {
                    objectName: "closeSearch"
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 30
                    onClicked: Session.finding = false
                    Accessible.name: Texts.l(Session.lang, "关闭", "Close")
                    background: HoverLine {}
                    contentItem: Item {
                        Icon {
                            anchors.centerIn: parent
                            name: "xmark"
                            size: 13
                            color: search.secondary
                        }
                    }
                }
            }

            PlainText {
                Layout.preferredHeight: 18
                Layout.bottomMargin: 8
                verticalAlignment: Text.AlignVCenter
                text: Texts.l(Session.lang, "项目与会话", "Projects and chats")
                color: search.secondary
                font.pixelSize: 13
            }

            Rectangle {
                id: fieldBox
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                Layout.bottomMargin: 23
                radius: 9
                color: search.dark ? Color.rgb(0x0E0E12) : Color.rgb(0xF4F4F7)
                border.width: 1
                border.color: Color.fade(search.primary, 0.14)

                C.TextField {
                    id: field
                    objectName: "searchField"
                    anchors.fill: parent
                    anchors.leftMargin: 11
                    anchors.rightMargin: 11
                    leftPadding: 0
                    rightPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    background: Item {}
                    color: search.primary
                    placeholderText: Texts.l(Session.lang, "搜索项目、会话或模型", "Search projects, chats or models")
                    placeholderTextColor: search.secondary
                    font.pixelSize: 14
                    selectByMouse: true
                    Accessible.name: placeholderText
                    onTextChanged: find.query = text

                    // Composition in progress: every key belongs to the input method.
                    readonly property bool composing: inputMethodComposing || preeditText !== ""
                    // Plain arrows move through the hits and Return (or Shift+Return) opens;
                    // with other modifiers they stay the field's own (Shift+Up selects).
                    Keys.onPressed: (event) => {
                        if (field.composing)
                            return
                        const modifiers = event.modifiers & ~Qt.KeypadModifier
                        switch (event.key) {
                        case Qt.Key_Up:
                        case Qt.Key_Down:
                            if (modifiers !== Qt.NoModifier)
                                return
                            find.move(event.key === Qt.Key_Up ? -1 : 1)
                            break
                        case Qt.Key_Return:
                        case Qt.Key_Enter:
                            if (modifiers & ~Qt.ShiftModifier)
                                return
                            find.submit()
                            break
                        case Qt.Key_Escape:
                            find.cancel()
                            break
                        default:
                            return
                        }
                        event.accepted = true
                    }
                }

                // The focus ring, 3 outside the field.
                Rectangle {
                    objectName: "focusRing"
                    visible: field.activeFocus
                    anchors.fill: parent
                    anchors.margins: -3
                    radius: 12
                    color: "transparent"
                    border.width: 2
                    border.color: Session.accent
                }
            }

            PlainText {
                objectName: "noMatches"
                visible: find.count === 0
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? search.rowHeight : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: Texts.l(Session.lang, "无匹配结果", "No matches")
                color: search.secondary
                font.pixelSize: 13
            }

            ListView {
                id: list
                objectName: "hits"
                visible: find.count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: find.listHeight
                clip: true
                spacing: 0
                boundsBehavior: Flickable.StopAtBounds
                model: find.hits
                // Indicators while the list scrolls, when there is anything to scroll.
                C.ScrollBar.vertical: C.ScrollBar { policy: find.count > 6 ? C.ScrollBar.AsNeeded : C.ScrollBar.AlwaysOff }
                delegate: DesktopButton {
                    id: hit
                    required property var item
                    required property string itemId
                    required property int index
                    readonly property bool active: index === find.activeIndex
                    readonly property bool chat: item.str("kind") === "chat"
                    objectName: "hit-" + itemId
                    width: ListView.view.width
                    height: search.rowHeight
                    leftPadding: 10
                    rightPadding: 10
                    onClicked: find.open(itemId)
                    Accessible.name: item.str("title")
                    Accessible.description: item.str("subtitle")
                    Accessible.selected: active
                    background: Rectangle {
                        radius: 8
                        color: Color.fade(search.primary, hit.active ? 0.09 : 0)
                        HoverLine {}
                    }
                    contentItem: RowLayout {
                        spacing: 9
                        Item {
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            AgentLabel {
                                anchors.centerIn: parent
                                visible: hit.chat
                                agent: hit.item.str("agent")
                            }
                            Cover {
                                visible: !hit.chat
                                p: hit.item.obj("p")
                                side: 24
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            spacing: 3
                            PlainText {
                                objectName: "hitTitle"
                                Layout.fillWidth: true
                                text: hit.item.str("title")
                                color: search.primary
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            PlainText {
                                Layout.fillWidth: true
                                text: hit.item.str("subtitle")
                                color: search.secondary
                                font.pixelSize: 11
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                }
            }
        }
    }

    // Escape closes from anywhere in the overlay (the close button's shortcut).
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: !field.composing
        onActivated: Session.finding = false
    }

    // The field takes the focus on the next turn of the event loop, and again 0.06 s later
    // unless the user is editing it by then or another text editor holds the focus.
    function takeFocus() {
        if (field.Window.window)
            field.forceActiveFocus()
    }
    Timer {
        id: again
        interval: 60
        onTriggered: {
            // Any text editor, one-line fields included: the user is typing elsewhere.
            const holder = field.Window.activeFocusItem
            const textEditor = holder && holder !== field && (holder instanceof TextInput || holder instanceof TextEdit)
            if (field.Window.window && !field.activeFocus && !textEditor)
                field.forceActiveFocus()
        }
    }
    Component.onCompleted: {
        Qt.callLater(search.takeFocus) // qmllint disable type
        again.start()
    }
}
