import QtQuick
import Lumvark.Core

// The signed-in workspace (placeholder until the main window lands).
Item {
    objectName: "workspace"
    property bool dark: true
    Text {
        anchors.centerIn: parent
        text: Session.spaceName
        color: parent.dark ? "white" : "black"
        font.pixelSize: 22
    }
}
