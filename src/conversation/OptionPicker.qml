import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Conversation
import Lumvark.Design

// A titled choice of "Default" (the empty value) or one of `options`, opened as the
// composer's menu; disabled, showing only "Default", when there are none.
RowLayout {
    id: pick
    property string title
    property var options: []
    property string value
    signal picked(string value)

    spacing: 12
    Text {
        text: pick.title
        color: pick.palette.windowText
        font.pixelSize: 13
        Layout.fillWidth: true
    }
    DesktopButton {
        id: button
        objectName: "pickerButton"
        enabled: pick.options.length > 0
        opacity: enabled ? (pressed ? 0.6 : 1) : 0.45
        Layout.maximumWidth: 190
        Accessible.name: pick.title + " " + shown.text
        Accessible.onPressAction: clicked()
        onClicked: menu.open()
        contentItem: Row {
            spacing: 6
            Text {
                id: shown
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.Layout.maximumWidth - 15)
                text: pick.value === "" ? Session.l("默认", "Default") : pick.value
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Color.secondary(pick.palette.windowText)
                font.pixelSize: 13
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.up.chevron.down"
                size: 10
                color: Color.secondary(pick.palette.windowText)
            }
        }
        ComposerMenu {
            id: menu
            y: button.height + 4
            x: button.width - width
            rows: [{ id: "", title: Session.l("默认", "Default"), symbol: pick.value === "" ? "checkmark" : "" }]
                  .concat(pick.options.map(o => ({ id: o, title: o, symbol: o === pick.value ? "checkmark" : "" })))
            onChosen: row => pick.picked(row.id)
        }
    }
}
