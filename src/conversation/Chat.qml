import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design

// Placeholder of the message composer until the conversation views land: its size and
// the three arguments the main window and the home page pass.
Item {
    id: chat
    objectName: "composer"
    property bool inline: false
    property bool skillsBelow: false
    property var draft

    implicitWidth: 640
    implicitHeight: 132

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        radius: 18
        color: Color.fade(chat.palette.windowText, 0.055)
        border.width: 1
        border.color: Color.fade(chat.palette.windowText, 0.08)
        PlainText {
            x: 18
            y: 16
            text: Texts.l(Session.lang, "给智能体发消息…", "Message the agent…")
            color: Color.secondary(chat.palette.windowText)
            font.pixelSize: 14
        }
        Rectangle {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            width: 30
            height: 30
            radius: 15
            color: Session.accent
            Icon {
                anchors.centerIn: parent
                name: "arrow.up"
                size: 15
                weight: "semibold"
                color: "black"
            }
        }
    }
}
