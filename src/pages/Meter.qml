import QtQuick
import Lumvark.Design

// A thin percentage bar: the track in the primary colour at 0.095, the filled part from
// the leading edge in `color`.
//   Meter { Layout.fillWidth: true; value: 37.5; color: "#619DFF" }
Item {
    id: meter
    // A percentage; below 0 shows only the track, above 100 a full bar.
    property real value: 0
    property color color: palette.highlight
    readonly property real fraction: value / 100 < 1 ? (value / 100 >= 0 ? value / 100 : 0) : 1

    implicitHeight: 5
    implicitWidth: 100
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(fraction * 100) + "%"

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Color.fade(meter.palette.windowText, 0.095)
    }
    Rectangle {
        objectName: "meterFill"
        visible: width > 0
        width: meter.fraction * meter.width
        height: parent.height
        radius: height / 2
        color: meter.color
    }
}
