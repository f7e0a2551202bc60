import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumvark.Design

// The call-to-action button: black headline text (13, bold) on the accent colour, radius
// 12, 14 of padding above and below; it stretches in a Layout (else give it a width).
// Opacity 0.65 while pressed, 0.38 when disabled.
//   Strong { text: signInText; symbol: "arrow.right"; onClicked: ... }
// Replace `contentItem` for another label (it should draw in black).
T.AbstractButton {
    id: control
    property string symbol: ""

    Layout.fillWidth: true
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    topPadding: 14
    bottomPadding: 14
    leftPadding: 14
    rightPadding: 14
    spacing: 8
    hoverEnabled: true
    font.pixelSize: 13
    font.weight: Font.Bold
    opacity: enabled ? (pressed ? 0.65 : 1) : 0.38

    // Sized by the row (its only child), not by childrenRect: the centred row's position
    // follows this item's size, which would loop back into childrenRect. No id inside, so
    // the contentItem stays deferred.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: control.symbol !== "" ? control.spacing : 0
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: "black"
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol !== ""
                name: control.symbol
                weight: "bold"
                size: visible ? control.font.pixelSize : 0
                color: "black"
            }
        }
    }
    background: Rectangle {
        radius: 12
        color: Theme.accent
    }

    Pointer {}
    Accessible.onPressAction: control.clicked()
}
