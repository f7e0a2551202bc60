import QtQuick
import QtQuick.Controls as C
import Lumvark.Core
import Lumvark.Conversation
import Lumvark.Design

// A drop-down list of the composer's choices (models by agent, projects): rows of
// {title, symbol} with optional header rows {header: true, title}. Up and Down move over the
// choosable rows, Return chooses, Escape closes.
C.Popup {
    id: menu
    // The window's shortcuts wait while it is open.
    readonly property OpenPopup tracker: OpenPopup { open: menu.visible }
    property var rows: []
    property real maximumWidth: 320
    signal chosen(var row)

    padding: 5
    focus: true
    closePolicy: C.Popup.CloseOnEscape | C.Popup.CloseOnPressOutsideParent
    // As wide as the widest row, measured from the titles rather than the rows laid out.
    width: Math.min(maximumWidth, Math.max(160, widest + 2 * padding))
    readonly property real widest: {
        let w = 0
        for (const row of rows)
            w = Math.max(w, row.header ? headerFont.advanceWidth(row.title) + 20 : rowFont.advanceWidth(row.title) + 50)
        return Math.ceil(w)
    }
    FontMetrics { id: rowFont; font.pixelSize: 13 }
    FontMetrics { id: headerFont; font.pixelSize: 11; font.weight: Font.DemiBold }
    implicitHeight: Math.min(360, list.contentHeight + 2 * padding)
    onOpened: {
        list.currentIndex = -1
        list.forceActiveFocus()
    }

    background: Rectangle {
        radius: 9
        color: menu.palette.base
        border.width: 1
        border.color: Color.fade(menu.palette.windowText, 0.12)
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: menu.rows
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        Keys.onUpPressed: step(-1)
        Keys.onDownPressed: step(1)
        Keys.onReturnPressed: choose(currentIndex)
        Keys.onEnterPressed: choose(currentIndex)

        function step(by) {
            const n = count
            for (let i = 1; i <= n; ++i) {
                const next = ((currentIndex < 0 && by < 0 ? 0 : currentIndex) + by * i + n * n) % n
                if (!menu.rows[next].header) {
                    currentIndex = next
                    return
                }
            }
        }
        function choose(index) {
            if (index < 0 || menu.rows[index].header)
                return
            menu.chosen(menu.rows[index])
            menu.close()
        }

        delegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property bool header: modelData.header === true
            readonly property bool current: ListView.isCurrentItem
            objectName: header ? "" : "choice:" + (modelData.agent ? modelData.agent + "/" : "") + modelData.id
            width: ListView.view.width
            height: header ? 24 : 26
            Accessible.role: header ? Accessible.StaticText : Accessible.MenuItem
            Accessible.name: modelData.title
            Accessible.onPressAction: list.choose(index)

            Rectangle {
                anchors.fill: parent
                radius: 5
                visible: !row.header && row.current
                color: Session.accent
            }
            Icon {
                id: mark
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.header
                name: row.header ? "" : (row.modelData.symbol || "")
                size: 12
                color: row.current ? "black" : menu.palette.windowText
            }
            PlainText {
                id: label
                x: row.header ? 10 : 30
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, menu.maximumWidth - x - 20)
                text: row.modelData.title
                elide: Text.ElideMiddle
                color: row.header ? Color.secondary(menu.palette.windowText)
                                  : row.current ? "black" : menu.palette.windowText
                font.pixelSize: row.header ? 11 : 13
                font.weight: row.header ? Font.DemiBold : Font.Normal
            }
            MouseArea {
                anchors.fill: parent
                enabled: !row.header
                hoverEnabled: true
                onEntered: list.currentIndex = row.index
                onClicked: list.choose(row.index)
            }
        }
    }
}
