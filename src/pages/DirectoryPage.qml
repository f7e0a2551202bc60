import QtQuick
import Lumvark.Core

// Placeholder of the projects-and-chats directory until the pages land.
Item {
    id: page
    objectName: "directory"
    property var collapsed: []
    Text {
        anchors.centerIn: parent
        text: Session.l("项目与会话", "Projects & chats")
        color: page.palette.windowText
        opacity: 0.4
        font.pixelSize: 15
    }
}
