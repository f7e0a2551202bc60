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
    readonly property string label: logic.editOn ? Texts.l(Session.lang, "本轮编辑", "Edit once") : Texts.l(Session.lang, "只读", "Read only")
    readonly property real fullWidth: minimumWidth + 6 + Math.ceil(labelWidth.advanceWidth(label))
    FontMetrics { id: labelWidth; font.pixelSize: 13 }

    implicitHeight: 24
    Accessible.name: label
    Tip {
        shown: button.hovered
        text: Texts.l(Session.lang, "上下文与权限", "Context and access")
    }

    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark.shield"
            size: 14
            color: button.tint
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.showText
            text: button.label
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
