import QtQuick
import QtQuick.Controls as C
import Lumvark.Core
import Lumvark.Conversation
import Lumvark.Design

// Opens "Context and access": a shield, "Edit once" or "Read only", and a chevron; the text
// drops out when the toolbar is narrow, the two symbols stay.
DesktopButton {
    id: button
    required property Composer logic
    property bool showText: true
    readonly property color tint: logic.editOn ? Session.accent : Color.secondary(palette.windowText)
    readonly property real minimumWidth: 14 + 6 + 9
    readonly property real fullWidth: minimumWidth + 6 + label.implicitWidth

    implicitHeight: 24
    Accessible.name: label.text
    C.ToolTip.visible: hovered
    C.ToolTip.delay: 600
    C.ToolTip.text: Session.l("上下文与权限", "Context and access")

    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark.shield"
            size: 14
            color: button.tint
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            visible: button.showText
            text: button.logic.editOn ? Session.l("本轮编辑", "Edit once") : Session.l("只读", "Read only")
            color: button.tint
            font.pixelSize: 13
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: 9
            weight: "semibold"
            color: button.tint
        }
    }
}
