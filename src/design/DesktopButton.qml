import QtQuick
import QtQuick.Templates as T
import Lumvark.Design

// The app's borderless button (lvPlain): the whole rectangle takes clicks, opacity 0.6
// while pressed, the pointing hand while enabled. Either give it `text` (and an optional
// leading `symbol`), or your own `contentItem`:
//   DesktopButton { text: "Back"; symbol: "chevron.left"; color: Kit.secondary(palette.windowText) }
//   DesktopButton { contentItem: Row { ... }; onClicked: ... }
T.AbstractButton {
    id: control
    property color color: palette.windowText
    property string symbol: ""
    property string symbolWeight: ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    spacing: 6
    font.pixelSize: 13
    hoverEnabled: true
    opacity: pressed && enabled ? 0.6 : 1

    contentItem: SymbolLabel {
        text: control.text
        symbol: control.symbol
        symbolWeight: control.symbolWeight
        font: control.font
        color: control.color
        spacing: control.spacing
    }
    // Transparent parts take clicks too: an AbstractButton is hit over its whole rectangle.
    background: Item {}

    Pointer {}
    Accessible.onPressAction: control.clicked()
}
