import QtQuick
import Lumvark.Design

// The animated colour band of the sign-in screen (`gate: true`) and the home page; it fills
// what it is given and follows the accent colour by turning the brand artwork's hue.
//   Wave { gate: true; dark: root.dark; width: parent.width; height: parent.height * 0.92 }
// It fades into `backdrop`, the solid colour it sits on (the window colour by default).
// It moves (8 s, back and forth) while motion is allowed and prefs "quiet" is off.
Item {
    id: wave
    property bool gate: false
    property bool dark: true
    property color backdrop: dark ? "#0E0E12" : "#F7F7FA"
    property real phase: 0
    // Holds the band still whatever the motion settings: the home page's band, so that a
    // window whose state is unchanged draws no frame.
    property bool still: false

    // Accent index -> hue, clamped (not wrapped) to the palette.
    readonly property var hues: [0, 132, 70, 32, 167, 326]
    readonly property int hue: {
        const i = Math.max(0, Math.min(5, Theme.accentIndex))
        const h = hues[i]
        return h === 0 && !dark ? 132 : h
    }
    readonly property bool moving: Theme.moving
    // The frame the band's masks span: 1.2 W wide and centred for the gate.
    readonly property real frameX: gate ? -0.1 * width : 0
    readonly property real frameWidth: gate ? 1.2 * width : width

    clip: true
    enabled: false
    Accessible.ignored: true

    Art {
        id: band
        objectName: "waveArt"
        source: Ribbon.art(wave.hue)
        width: wave.frameWidth
        height: wave.height
        x: wave.frameX + (wave.gate ? -0.18 * wave.width : 0)
        opacity: wave.dark ? 1 : 0.65
        transform: Scale {
            origin.x: band.width
            origin.y: band.height / 2
            xScale: 1 + 0.025 * wave.phase
            yScale: 1 + 0.045 * wave.phase
        }
    }
    // The two masks, drawn as the backdrop fading in over the band.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: wave.backdrop }
            GradientStop { position: 0.17; color: Qt.rgba(wave.backdrop.r, wave.backdrop.g, wave.backdrop.b, 0) }
            GradientStop { position: 0.82; color: Qt.rgba(wave.backdrop.r, wave.backdrop.g, wave.backdrop.b, 0) }
            GradientStop { position: 1; color: wave.backdrop }
        }
    }
    Rectangle {
        x: wave.frameX
        width: wave.frameWidth
        height: wave.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: wave.backdrop }
            GradientStop { position: wave.gate ? 0.275 : 0.32; color: Qt.rgba(wave.backdrop.r, wave.backdrop.g, wave.backdrop.b, 0.82) }
            GradientStop { position: wave.gate ? 0.46 : 0.565; color: Qt.rgba(wave.backdrop.r, wave.backdrop.g, wave.backdrop.b, 0) }
            GradientStop { position: 1; color: Qt.rgba(wave.backdrop.r, wave.backdrop.g, wave.backdrop.b, 0) }
        }
    }

    // The drift is slow (a few points a second), so eight steps a second look smooth while
    // the window renders an eighth of the frames a free-running animation would. It runs only
    // while the band is visible.
    property int clock: 0 // ms into the 16 s back-and-forth cycle
    Timer {
        id: drift
        interval: 125
        repeat: true
        running: wave.moving && wave.visible && !wave.still
        onTriggered: {
            wave.clock = (wave.clock + interval) % 16000
            wave.phase = wave.eased(wave.clock)
        }
    }
    // 8 s out, 8 s back, easing in and out.
    function eased(t) {
        const x = t < 8000 ? t / 8000 : (16000 - t) / 8000
        return x < 0.5 ? 2 * x * x : 1 - Math.pow(2 - 2 * x, 2) / 2
    }
    function restart() {
        clock = 0
        phase = 0
    }
    onMovingChanged: restart()
}
