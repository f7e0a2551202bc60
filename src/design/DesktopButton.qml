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

    // The text shortens with an ellipsis when the button gets less width than it asks for.
    // Plain geometry, not a nested layout: a layout inside a control inside a row of the
    // bar kept stale sizes when a text changed.
    contentItem: Item {
        implicitWidth: (icon.visible ? icon.width + control.spacing : 0) + label.implicitWidth
        implicitHeight: Math.max(icon.visible ? icon.height : 0, label.implicitHeight)
        Icon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol !== ""
            name: control.symbol
            weight: control.symbolWeight
            size: visible ? Math.round(control.font.pixelSize * 1.05) : 0
            color: control.color
        }
        PlainText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            x: icon.visible ? icon.width + control.spacing : 0
            width: Math.max(0, Math.min(implicitWidth, parent.width - x))
            visible: control.text !== ""
            text: control.text
            font: control.font
            color: control.color
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    // Transparent parts take clicks too: an AbstractButton is hit over its whole rectangle.
    background: Item {}

    Pointer {}
    Accessible.onPressAction: control.clicked()
}
