import QtQuick
import Lumvark.Core
import Lumvark.Design

// The transient notice capsule; it never takes pointer input.
Item {
    id: notice
    objectName: "notice"
    property bool dark: true
    readonly property string text: Session.notice
    visible: text !== ""
    width: visible ? capsule.width + 24 : 0
    height: visible ? capsule.height + 24 : 0
    enabled: false

    Rectangle {
        id: capsule
        x: 12
        y: 12
        width: label.implicitWidth + 24
        height: label.implicitHeight + 24
        radius: height / 2
        color: notice.dark ? Qt.rgba(0.17, 0.17, 0.2, 0.92) : Qt.rgba(0.98, 0.98, 0.99, 0.92)
        border.width: 1
        border.color: notice.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)

        PlainText {
            id: label
            objectName: "noticeText"
            anchors.centerIn: parent
            text: notice.text
            font.pixelSize: 12 // the callout style
            font.weight: Font.Medium
            color: notice.dark ? "#FFFFFF" : "#000000"
        }
    }
}
