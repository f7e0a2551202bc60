import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Conversation

// Placeholder of the home page until the pages land.
Item {
    id: home
    objectName: "home"
    // The user's name as the shell shows it.
    property string handle
    property real viewportWidth: width
    property real composeHeight: 155
    property bool skillsBelow: false

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 720)
        spacing: 18
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Session.l("你好，", "Hello, ") + home.handle
            color: home.palette.windowText
            font.pixelSize: 28
            font.weight: Font.DemiBold
        }
        Chat {
            Layout.fillWidth: true
            inline: true
            skillsBelow: home.skillsBelow
            draft: Session.composer
            onHeightChanged: home.composeHeight = height
        }
    }
}
