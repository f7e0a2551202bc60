import QtQuick
import QtQuick.Controls as C
import Lumvark.Core
import Lumvark.Shell

// The content of a MenuPanel whose items come from a list that may be long: one row per
// entry of `model` (built only near the visible part, scrolling past `visibleRows`), then
// an optional last row (`lastText`). Up, Down and Return work as in any menu.
//   MenuPanel { contentItem: MenuList { model: rows; onChosen: (id) => open(id) } }
// A menu that is closed most of the time sets `live` only while it shows: closed, the list
// builds no rows and measures nothing, however often its model changes.
Column {
    id: content
    required property ItemListModel model
    property bool live: true
    property int visibleRows: 12
    // As wide as the widest title (measured, not built row by row), within the bounds every
    // menu keeps; longer titles are cut short.
    property real minimumWidth: 120
    property real maximumWidth: 360
    property real rowWidth: minimumWidth
    function measure() {
        const text = Shell.widestText(content.model, "title", Qt.font({ pixelSize: 13 }))
        // The row's own padding, and the scroll bar when the list scrolls.
        const extra = 24 + (content.model.count > content.visibleRows ? 10 : 0)
        content.rowWidth = Math.ceil(Math.max(content.minimumWidth, Math.min(content.maximumWidth, text + extra)))
    }
    Connections {
        target: content.model
        enabled: content.live
        function onItemsChanged() { content.measure() }
    }
    Component.onCompleted: if (live) measure()
    onLiveChanged: if (live) measure()
    property string lastText
    property bool lastShown: lastText !== ""
    readonly property alias list: list

    signal chosen(string id)
    signal lastChosen()

    // The first row is current when the menu opens.
    function reset() {
        list.currentIndex = content.model.count > 0 ? 0 : -1
        list.forceActiveFocus()
    }

    ListView {
        id: list
        objectName: "menuList"
        width: content.rowWidth
        height: Math.min(count, content.visibleRows) * 26
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        highlightMoveDuration: 0
        model: content.live ? content.model : null
        C.ScrollBar.vertical: C.ScrollBar {
            policy: list.count > content.visibleRows ? C.ScrollBar.AsNeeded : C.ScrollBar.AlwaysOff
        }
        delegate: MenuRow {
            id: row
            required property string itemId
            required property var item
            required property int index
            width: ListView.view.width
            text: item.str("title")
            highlighted: ListView.isCurrentItem
            onHoveredChanged: if (row.hovered) ListView.view.currentIndex = row.index
            onTriggered: content.chosen(row.itemId)
        }
        Keys.onReturnPressed: list.chooseCurrent()
        Keys.onEnterPressed: list.chooseCurrent()
        Keys.onDownPressed: (event) => {
            if (list.currentIndex === list.count - 1 && content.lastShown) {
                list.currentIndex = -1
                lastRow.forceActiveFocus()
            } else {
                event.accepted = false
            }
        }
        function chooseCurrent() {
            if (list.currentIndex >= 0)
                content.chosen(content.model.get(list.currentIndex).id)
        }
    }
    MenuRow {
        id: lastRow
        objectName: "menuLast"
        visible: content.lastShown
        width: Math.max(list.width, implicitWidth)
        text: content.lastText
        highlighted: activeFocus || hovered
        onTriggered: content.lastChosen()
        Keys.onReturnPressed: content.lastChosen()
        Keys.onEnterPressed: content.lastChosen()
        Keys.onUpPressed: {
            if (list.count > 0) {
                list.currentIndex = list.count - 1
                list.forceActiveFocus()
            }
        }
    }
}
