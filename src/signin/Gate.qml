import QtQuick
import Lumvark.Core

// The sign-in view (placeholder until the sign-in screen lands).
Item {
    objectName: "gate"
    property bool dark: true
    Text {
        anchors.centerIn: parent
        text: Session.l("登录", "Sign in")
        color: parent.dark ? "white" : "black"
        font.pixelSize: 22
    }
}
