import QtQuick
// Qualified: QtQuick.Controls brings a Color singleton of its own that would hide the kit's.
import QtQuick.Controls as C
import Lumvark.Core
import Lumvark.Design

// The six-dot drag handle: two columns of three 2 x 2 dots in a 16 x 30 frame. The drag
// itself belongs to the row's SortHandle. With `interactive: false` it takes no hover.
Item {
    id: grip
    property bool interactive: true
    readonly property bool over: hover.hovered

    implicitWidth: 16
    implicitHeight: 30
    Accessible.ignored: true

    Grid {
        anchors.centerIn: parent
        columns: 2
        columnSpacing: 3
        rowSpacing: 3
        Repeater {
            model: 6
            Rectangle {
                width: 2
                height: 2
                radius: 1
                color: grip.over ? Session.accent : Color.fade(Color.secondary(palette.windowText), 0.7)
            }
        }
    }

    HoverHandler {
        id: hover
        enabled: grip.interactive
        cursorShape: Qt.OpenHandCursor
    }
    Tip {
        shown: grip.interactive && hover.hovered
        text: Texts.l(Session.lang, "拖动排序", "Drag to reorder")
    }
}
