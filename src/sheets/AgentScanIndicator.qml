import QtQuick
import QtQuick.Shapes
import Lumvark.Core

// The binding form's waiting mark: a faint ring with an accent arc that turns once every
// 1.05 s while `active` (motion allowed, prefs "quiet" off) and shown; otherwise it stands.
//   AgentScanIndicator { active: Theme.moving }
Item {
    id: indicator
    objectName: "agentScanIndicator"
    property bool active: false
    readonly property bool turning: turn.running

    implicitWidth: 24
    implicitHeight: 24
    Accessible.ignored: true

    Shape {
        anchors.fill: parent
        // Smooth edges: each ring is drawn once into a multisampled layer, which then turns.
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeWidth: 2.5
            strokeColor: Qt.rgba(Session.accent.r, Session.accent.g, Session.accent.b, 0.18)
            fillColor: "transparent"
            PathAngleArc {
                centerX: 12
                centerY: 12
                radiusX: 10.75
                radiusY: 10.75
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        id: arc
        objectName: "agentScanArc"
        anchors.fill: parent
        // Smooth edges: each ring is drawn once into a multisampled layer, which then turns.
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeWidth: 2.5
            strokeColor: Session.accent
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 12
                centerY: 12
                radiusX: 10.75
                radiusY: 10.75
                startAngle: 0.03 * 360
                sweepAngle: 0.31 * 360
            }
        }
        RotationAnimator on rotation {
            id: turn
            from: 0
            to: 360
            duration: 1050
            loops: Animation.Infinite
            // Nothing turns at rest: not while hidden, nor with motion off.
            running: indicator.active && indicator.visible
        }
    }
}
