import QtQuick
import Lumvark.Design

// The breathing brand backdrop of the splash; it fills what it is given:
//   Vorl { width: parent.width; height: 285 }
// The top and bottom fade into `backdrop`, the solid colour it sits on. It breathes (6 s,
// back and forth) when shown while motion is allowed; that is decided once, on showing.
// It stops while hidden.
Item {
    id: vorl
    property color backdrop: "#0E0E12"
    property real pulse: 0

    clip: true
    enabled: false
    Accessible.ignored: true

    Art {
        id: art
        objectName: "vorlArt"
        name: "vorl"
        width: Math.max(vorl.width, 2.4 * vorl.height)
        height: vorl.height
        // Centred in its own frame, that frame aligned to the trailing edge.
        x: vorl.width - width
        transform: Scale {
            origin.x: art.width
            origin.y: art.height / 2
            xScale: 1 + 0.09 * vorl.pulse
            yScale: 1 + 0.14 * vorl.pulse
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: vorl.backdrop }
            GradientStop { position: 1 / 3; color: Qt.rgba(vorl.backdrop.r, vorl.backdrop.g, vorl.backdrop.b, 0) }
            GradientStop { position: 2 / 3; color: Qt.rgba(vorl.backdrop.r, vorl.backdrop.g, vorl.backdrop.b, 0) }
            GradientStop { position: 1; color: vorl.backdrop }
        }
    }

    // Decided once, on showing; it breathes only while visible (not after the splash faded).
    property bool breathes: false
    SequentialAnimation {
        id: breathing
        running: vorl.breathes && vorl.visible
        loops: Animation.Infinite
        NumberAnimation { target: vorl; property: "pulse"; from: 0; to: 1; duration: 6000; easing.type: Easing.InOutQuad }
        NumberAnimation { target: vorl; property: "pulse"; from: 1; to: 0; duration: 6000; easing.type: Easing.InOutQuad }
    }
    Component.onCompleted: breathes = Theme.moving
}
