import QtQuick
import Lumvark.Core
import Lumvark.Shell

// Makes its parent draggable within the region's list: a press anywhere on the row that
// moves 4 points starts the drag, while the row's own buttons keep their clicks. Focused
// (Tab), the row moves with Alt+Up and Alt+Down; assistive tools get the same two moves
// as the scroll-up and scroll-down actions.
//   Item { ...row...; SortHandle { map: region.map; rowId: chat.id; order: "recentOrder"; label: title } }
Item {
    id: handle
    required property SortMap map
    property string rowId
    property string order
    property bool compact: true
    // The row's accessible name.
    property string label
    readonly property alias dragging: drag.active

    anchors.fill: parent
    // Beneath the row's content: a press goes to the row's buttons first, and the drag
    // handler, which Qt still offers it to, takes over only once the pointer has moved.
    z: -1
    activeFocusOnTab: true

    function moveUp() { return map.move(rowId, order, -1) }
    function moveDown() { return map.move(rowId, order, 1) }

    DragHandler {
        id: drag
        target: null
        dragThreshold: 4
        acceptedButtons: Qt.LeftButton
        // The row's buttons are items: the drag takes over from them once it starts.
        grabPermissions: PointerHandler.CanTakeOverFromItems | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                         | PointerHandler.ApprovesTakeOverByAnything

        onActiveChanged: {
            if (active)
                handle.map.change(handle.rowId, handle.order, handle.compact, centroid.scenePosition)
            else
                handle.map.release(handle.rowId, handle.order) // ended without a drop: cancelled
        }
        onTranslationChanged: {
            if (active)
                handle.map.change(handle.rowId, handle.order, handle.compact, centroid.scenePosition)
        }
        onGrabChanged: (transition, point) => {
            if (transition === PointerDevice.UngrabExclusive && point.state === Qt.TouchPointReleased)
                handle.map.finish(handle.rowId, handle.order, handle.compact, point.scenePosition)
        }
    }

    // A row that goes away mid-drag (scrolled out of the list's cache, the list switched)
    // takes its gesture with it: leave no drag behind.
    Component.onDestruction: map.release(rowId, order)

    Keys.onPressed: (event) => {
        if (!(event.modifiers & Qt.AltModifier))
            return
        if (event.key === Qt.Key_Up) {
            moveUp()
            event.accepted = true
        } else if (event.key === Qt.Key_Down) {
            moveDown()
            event.accepted = true
        }
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: label
    Accessible.focusable: true
    Accessible.description: Texts.l(Session.lang, "上移（Alt+↑）、下移（Alt+↓）", "Move up (Alt+Up), Move down (Alt+Down)")
    Accessible.onScrollUpAction: moveUp()
    Accessible.onScrollDownAction: moveDown()

    // Where the keyboard is.
    Rectangle {
        anchors.fill: parent
        visible: handle.activeFocus
        color: "transparent"
        radius: 9
        border.width: 2
        border.color: Session.accent
    }
}
