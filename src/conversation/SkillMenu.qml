import QtQuick
import Lumvark.Core
import Lumvark.Conversation
import Lumvark.Design
import QtQuick.Controls as C
import Qt5Compat.GraphicalEffects

// The slash menu over the composer: the matching skills, 40 points a row, 4 or 5 rows
// visible. The arrow keys and Tab reach it through the composer's text field; a press
// anywhere outside the rows dismisses it and still does its own work.
Item {
    id: menu
    required property Composer logic
    property int rows: 5
    readonly property real rowHeight: 40
    readonly property bool dark: palette.window.hslLightness < 0.5
    readonly property alias list: list

    width: Math.min(420, parent ? parent.width : 420)
    height: Math.min(logic.skillMatches.length, rows) * rowHeight + 14

    function reveal() {
        const i = Array.from(logic.skillMatches).indexOf(logic.currentSkill)
        if (i >= 0)
            list.positionViewAtIndex(i, ListView.Contain)
    }
    Connections {
        target: menu.logic
        function onChanged() { menu.reveal() }
    }

    DropShadow {
        anchors.fill: card
        source: card
        visible: GraphicsInfo.api !== GraphicsInfo.Software
        color: Qt.rgba(0, 0, 0, 0.18)
        radius: 16
        samples: 33
        verticalOffset: 5
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 14
        color: menu.dark ? Color.rgb(0x19191F) : "white"
        border.width: 1
        border.color: Color.fade(menu.palette.windowText, 0.11)
    }

    PressWatcher {
        area: list
        active: menu.visible
        onPressedOutside: menu.logic.dismissSkills()
    }

    ListView {
        id: list
        objectName: "skillList"
        anchors.fill: parent
        anchors.margins: 7
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: menu.logic.skillMatches
        // The text changed: back to the top.
        onModelChanged: positionViewAtBeginning()

        delegate: Item {
            id: row
            required property string modelData
            required property int index
            readonly property bool current: modelData === menu.logic.currentSkill
            property point lastPointer: Qt.point(-1, -1)
            width: ListView.view.width
            height: menu.rowHeight
            Accessible.role: Accessible.ListItem
            Accessible.name: menu.logic.skillLabel(modelData)
            Accessible.selected: current
            Accessible.onPressAction: menu.logic.chooseSkill(modelData)

            Rectangle {
                anchors.fill: parent
                radius: 9
                color: Color.fade(menu.palette.windowText, row.current ? 0.086 : 0)
            }
            Row {
                anchors.fill: parent
                anchors.leftMargin: 11
                anchors.rightMargin: 11
                spacing: 10
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sparkles"
                    size: 14
                    color: row.current ? Session.accent : Color.secondary(menu.palette.windowText)
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 10 - tag.width - 10
                    text: menu.logic.skillLabel(row.modelData)
                    elide: Text.ElideRight
                    color: menu.palette.windowText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
                PlainText {
                    id: tag
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.startsWith("codex:") ? "Codex" : Texts.l(Session.lang, "项目", "Project")
                    color: Color.secondary(menu.palette.windowText)
                    font.pixelSize: 12
                }
            }
            MouseArea {
                id: pointer
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: menu.logic.chooseSkill(row.modelData)
                // Only a pointer that really moved takes the highlight, not a row that
                // scrolled under a resting one.
                onPositionChanged: mouse => {
                    const p = mapToGlobal(mouse.x, mouse.y)
                    const moved = row.lastPointer.x >= 0 && (p.x !== row.lastPointer.x || p.y !== row.lastPointer.y)
                    row.lastPointer = p
                    if (moved)
                        menu.logic.highlightSkill(row.modelData)
                }
                onExited: row.lastPointer = Qt.point(-1, -1)
                Tip {
                    shown: pointer.containsMouse
                    text: menu.logic.skillName(row.modelData)
                }
            }
        }
    }
}
