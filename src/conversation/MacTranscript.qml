import QtQuick
import Lumvark.Core
import Lumvark.Design

// Placeholder of the transcript view until the conversation views land: it takes all
// the room it gets and keeps `inset` free at its bottom.
Item {
    id: transcript
    objectName: "transcript"
    property real inset: 0
    property bool zoomed: false
    // Session.messages builds the whole list on every read: read it once per change.
    readonly property int count: Session.messages.length

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        width: Math.min(parent.width - 64, 720)
        spacing: 14
        Repeater {
            model: transcript.count
            Rectangle {
                width: parent.width * (index % 2 ? 0.62 : 0.9)
                x: index % 2 ? parent.width - width : 0
                height: 46
                radius: 14
                color: Color.fade(transcript.palette.windowText, index % 2 ? 0.08 : 0.035)
            }
        }
    }
    Text {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -transcript.inset / 2
        visible: transcript.count === 0
        text: Session.current.empty ? Session.l("新会话", "New chat") : Session.current.str("title")
        color: Color.fade(transcript.palette.windowText, 0.35)
        font.pixelSize: 15
    }
}
