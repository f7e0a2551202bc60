import QtQuick
import Lumvark.Core

// Placeholder of the inspector pages until the pages land.
Item {
    id: page
    objectName: "inspect"
    readonly property string section: Session.screen
    Text {
        anchors.centerIn: parent
        text: page.section
        color: page.palette.windowText
        opacity: 0.4
        font.pixelSize: 15
    }
}
