import QtQuick
import QtQuick.Shapes as S
import Lumvark.Design
import Qt5Compat.GraphicalEffects

// A drawn Mac: a low box with a lighter top, two front slots and a status light.
// Decorative.
Item {
    id: unit
    property bool online: false

    implicitWidth: 109
    implicitHeight: 76
    Accessible.ignored: true

    // Shadow: blurred where the renderer can, a soft ellipse otherwise.
    Rectangle {
        id: shadow
        x: (unit.width - 91) / 2
        y: (unit.height - 12) / 2 + 29
        width: 91
        height: 12
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.35)
        visible: GraphicsInfo.api === GraphicsInfo.Software
    }
    FastBlur {
        anchors.fill: shadow
        anchors.margins: -10
        source: ShaderEffectSource { sourceItem: shadow; sourceRect: Qt.rect(-10, -10, 111, 32); hideSource: true }
        radius: 14
        visible: GraphicsInfo.api !== GraphicsInfo.Software
    }
    // Body.
    Rectangle {
        x: (unit.width - 92) / 2
        y: (unit.height - 34) / 2 + 7
        width: 92
        height: 34
        radius: 7
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Color.rgb(0x686973) }
            GradientStop { position: 0.2; color: Color.rgb(0xD2D3DA) }
            GradientStop { position: 0.4; color: Color.rgb(0xB0B1BC) }
            GradientStop { position: 0.6; color: Color.rgb(0x92939E) }
            GradientStop { position: 0.8; color: Color.rgb(0xE0E0E6) }
            GradientStop { position: 1; color: Color.rgb(0x85858E) }
        }
    }
    // Top, over the body's upper part, shaded from its top-leading to its bottom-trailing
    // corner.
    S.Shape {
        x: (unit.width - 92) / 2
        y: (unit.height - 23) / 2 - 11
        width: 92
        height: 23
        antialiasing: true
        S.ShapePath {
            strokeColor: "transparent"
            strokeWidth: 0
            fillGradient: S.LinearGradient {
                x1: 0; y1: 0; x2: 92; y2: 23
                GradientStop { position: 0; color: Color.rgb(0xEAEAF1) }
                GradientStop { position: 1; color: Color.rgb(0xABACB7) }
            }
            startX: 11; startY: 0
            PathLine { x: 81; y: 0 }
            PathArc { x: 92; y: 11; radiusX: 11; radiusY: 11 }
            PathLine { x: 92; y: 12 }
            PathArc { x: 81; y: 23; radiusX: 11; radiusY: 11 }
            PathLine { x: 11; y: 23 }
            PathArc { x: 0; y: 12; radiusX: 11; radiusY: 11 }
            PathLine { x: 0; y: 11 }
            PathArc { x: 11; y: 0; radiusX: 11; radiusY: 11 }
        }
    }
    // Front: two slots and the light.
    Item {
        x: (unit.width - 67) / 2
        y: (unit.height - 6) / 2 + 12
        width: 67
        height: 6
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: 2
                Rectangle { width: 6; height: 2; radius: 1; color: Color.rgb(0x404049) }
            }
        }
        Rectangle {
            objectName: "statusLight"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: 3
            radius: 1.5
            color: unit.online ? "white" : Color.rgb(0x797980)
        }
    }
}
