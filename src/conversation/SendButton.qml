import QtQuick
import QtQuick.Templates as T
import Lumvark.Core
import Lumvark.Conversation
import Lumvark.Design

// The composer's round send or stop button: a black symbol on an accent circle, dimmed and
// shrunk a little while pressed.
T.AbstractButton {
    id: button
    property string symbol: "arrow.up"

    implicitWidth: 36
    implicitHeight: 36
    opacity: !enabled ? 0.38 : pressed ? 0.7 : 1
    scale: pressed ? 0.93 : 1
    Accessible.role: Accessible.Button
    Accessible.onPressAction: clicked()

    background: Rectangle {
        radius: width / 2
        color: Session.accent
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.symbol
            size: button.symbol === "stop.fill" ? 13 : 16
            weight: "semibold"
            color: "black"
        }
    }
    Pointer {}
}
