import QtQuick
import Lumvark.Design
import Lumvark.Shell

// An agent's square badge: its glyph on its palette colour at 0.12.
Item {
    id: badge
    // The agent id ("codex", "codebuddy", "opencode" or any other).
    property string agent
    // The size of the brackets glyph, which follows the surroundings.
    property real glyphSize: 13
    readonly property color tint: Shell.agentColor(agent)
    readonly property string glyph: Shell.agentGlyph(agent)

    implicitWidth: 23
    implicitHeight: 23
    Accessible.role: Accessible.Graphic
    Accessible.name: Shell.agentName(agent)

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Color.fade(badge.tint, 0.12)
    }
    PlainText {
        anchors.centerIn: parent
        visible: badge.glyph === "codebuddy"
        text: "W"
        color: badge.tint
        font.pixelSize: 14
        font.weight: Font.ExtraBold
        font.italic: true
    }
    Item {
        anchors.centerIn: parent
        visible: badge.glyph === "codex"
        width: 14
        height: 14
        Icon {
            anchors.centerIn: parent
            name: "cloud"
            size: 14
            weight: "semibold"
            color: badge.tint
        }
        Icon {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            name: "terminal.fill"
            size: 7
            color: badge.tint
        }
    }
    Icon {
        anchors.centerIn: parent
        visible: badge.glyph === "code"
        name: "chevron.left.forwardslash.chevron.right"
        size: badge.glyphSize
        color: badge.tint
    }
}
