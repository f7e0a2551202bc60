import QtQuick
import Lumvark.Design
import QtQuick.Controls as C

// The app's tooltip: plain text on the theme's own rounded box, after the usual delay.
//   Tip { text: Texts.l(Session.lang, "设置", "Settings"); shown: button.hovered }
// Put it inside the control it explains; it takes that control's light or dark palette.
C.ToolTip {
    id: tip
    property bool shown: false
    visible: shown && text !== ""
    delay: 600
    padding: 7
    leftPadding: 9
    rightPadding: 9
    // The explained control's colours: a popup alone would take the window's palette.
    readonly property color ink: parent ? parent.palette.windowText : "white"
    readonly property color fill: parent ? parent.palette.base : "#1B1B21"
    contentItem: PlainText {
        text: tip.text
        font.pixelSize: 12
        color: tip.ink
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 7
        color: tip.fill
        border.width: 1
        border.color: Color.fade(tip.ink, 0.14)
        Shadow {
            z: -1
            anchors.fill: parent
            radius: parent.radius
            dark: tip.fill.hslLightness < 0.5
        }
    }
}
