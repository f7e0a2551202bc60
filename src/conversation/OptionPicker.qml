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

    // "Default" first, then the options; the chosen one checked.
    function rows(value, options, defaultTitle) {
        const out = [{ id: "", title: defaultTitle, symbol: value === "" ? "checkmark" : "" }]
        for (let i = 0; i < options.length; ++i)
            out.push({ id: options[i], title: options[i], symbol: options[i] === value ? "checkmark" : "" })
        return out
    }

    spacing: 12
    PlainText {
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
        readonly property string shown: pick.value === "" ? Texts.l(Session.lang, "默认", "Default") : pick.value
        Accessible.name: pick.title + " " + shown
        Accessible.onPressAction: clicked()
        onClicked: menu.open()
        contentItem: Row {
            spacing: 6
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.Layout.maximumWidth - 15)
                text: button.shown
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
            rows: pick.rows(pick.value, pick.options, Texts.l(Session.lang, "默认", "Default"))
            onChosen: row => pick.picked(row.id)
        }
    }
}
