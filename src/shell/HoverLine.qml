import QtQuick
import Lumvark.Design

// The row highlight: a rounded fill of the primary colour behind the row, at 0.068 while
// selected, else 0.042 while the pointer is over the row. Put it first inside the row; it
// fills the row and watches the row itself, so buttons inside do not hide the hover.
//   Item { HoverLine { selected: current } ... }
Rectangle {
    id: line
    property bool selected: false
    readonly property bool over: hover.hovered

    anchors.fill: parent
    radius: 9
    color: Color.fade(palette.windowText, selected ? 0.068 : over ? 0.042 : 0)

    HoverHandler {
        id: hover
        parent: line.parent
    }
}
