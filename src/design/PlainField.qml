import QtQuick
import QtQuick.Controls
import Lumvark.Design

// The sign-in text field look (plainField): no border, 13 of padding, a rounded fill of the
// primary colour at 0.065 (radius 11). `mail: true` marks an e-mail address field.
//   PlainField { placeholderText: "name@example.com"; mail: true }
TextField {
    id: field
    property bool mail: false
    padding: 13
    font.pixelSize: 13
    color: palette.windowText
    placeholderTextColor: Kit.secondary(palette.windowText)
    selectionColor: Kit.fade(palette.highlight, 0.5)
    selectedTextColor: palette.windowText
    selectByMouse: true
    inputMethodHints: mail ? Kit.mail : Qt.ImhNone
    // One height in every language: a Chinese placeholder falls back to a taller font, which
    // would otherwise make its field a few pixels higher than the others.
    implicitHeight: Math.ceil(metrics.height) + topPadding + bottomPadding
    verticalAlignment: TextInput.AlignVCenter
    FontMetrics {
        id: metrics
        font: field.font
    }
    background: Rectangle {
        radius: 11
        color: Kit.fade(field.palette.windowText, 0.065)
    }
}
