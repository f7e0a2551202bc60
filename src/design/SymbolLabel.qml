import QtQuick
import Lumvark.Design

// A text beside a symbol (before it, or after it with `symbolAfter`), on one line. The text
// shortens with an ellipsis when the label gets less width than it asks for. Plain geometry,
// not a layout: a layout nested in a control in a row kept stale widths when a text changed.
//   contentItem: SymbolLabel { text: control.text; symbol: "folder"; font: control.font }
Item {
    id: label
    property string text
    property string symbol
    property string symbolWeight
    property real symbolSize: Math.round(font.pixelSize * 1.05)
    property bool symbolAfter: false
    property font font
    property color color
    property real spacing: 6
    readonly property bool hasSymbol: symbol !== ""
    readonly property real symbolRoom: hasSymbol ? icon.width + (text !== "" ? spacing : 0) : 0

    // Whole pixels: a layout snaps widths down, and a text a fraction too narrow elides.
    implicitWidth: Math.ceil(symbolRoom + words.implicitWidth)
    implicitHeight: Math.max(hasSymbol ? icon.height : 0, words.implicitHeight)

    PlainText {
        id: words
        anchors.verticalCenter: parent.verticalCenter
        x: label.symbolAfter ? 0 : label.symbolRoom
        width: Math.max(0, Math.min(implicitWidth, label.width - label.symbolRoom))
        visible: label.text !== ""
        text: label.text
        font: label.font
        color: label.color
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Icon {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        x: label.symbolAfter ? words.width + (label.text !== "" ? label.spacing : 0) : 0
        visible: label.hasSymbol
        name: label.symbol
        weight: label.symbolWeight
        size: visible ? label.symbolSize : 0
        color: label.color
    }
}
