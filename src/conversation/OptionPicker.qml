import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Conversation
import Lumvark.Design

// A titled choice of "Default" (the empty value) or one of `options`; disabled when there
// are none.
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
    C.ComboBox {
        id: box
        Accessible.name: pick.title
        enabled: pick.options.length > 0
        Layout.preferredWidth: 150
        model: [Session.l("默认", "Default")].concat(pick.options)
        currentIndex: Math.max(0, pick.options.indexOf(pick.value) + 1)
        onActivated: index => pick.picked(index === 0 ? "" : pick.options[index - 1])
        font.pixelSize: 13
    }
}
