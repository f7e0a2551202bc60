import QtQuick
import Lumvark.Core
import Lumvark.Shell

// Makes its parent a drop target of the region's list: the parent's rectangle is the
// row's frame, the parent fades to 0.48 while it is the row being dragged, and the drop
// marker shows at its top or bottom edge while a drop would land before or after it.
//   Item { ...row...; SortTarget { map: region.map; rowId: chat.id; order: "recentOrder" } }
Item {
    id: target
    required property SortMap map
    property string rowId
    property string order
    property bool compact: true

    readonly property bool isSource: map.sourceId === rowId && map.sourceOrder === order && map.dragging
    readonly property bool marked: map.hasEdge && map.edgeId === rowId && map.edgeOrder === order

    anchors.fill: parent
    z: 1000

    Binding {
        target: target.parent
        property: "opacity"
        value: target.isSource ? 0.48 : 1
        when: target.parent !== null
    }

    function report() {
        if (parent)
            map.track(parent, rowId, order)
    }
    onRowIdChanged: report()
    onOrderChanged: report()
    Component.onCompleted: report()
    Component.onDestruction: if (parent) map.untrack(parent)

    // The marker: a 2-high capsule across the row with a 6 x 6 dot at its start, lying along
    // the row's top (before) or bottom (after) edge, then moved 1 (compact) or 3 outward.
    Item {
        id: marker
        visible: target.marked
        readonly property real shift: target.compact ? 1 : 3
        width: parent.width
        height: 6
        y: target.map.edgeAfter ? parent.height - height + shift : -shift
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 2
            radius: 1
            color: Session.accent
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: Session.accent
        }
    }
}
