import QtQuick
import Lumvark.Core

// Placeholder of the projects-and-chats directory until the pages land.
Item {
    id: page
    // Reads Session.lang, so every text binding follows a change of language.
    function l(zh, en) { return Session.lang, Session.l(zh, en) }
    objectName: "directory"
    property var collapsed: []
    Text {
        anchors.centerIn: parent
        text: page.l("项目与会话", "Projects & chats")
        color: page.palette.windowText
        opacity: 0.4
        font.pixelSize: 15
    }
}
