import QtQuick
import Lumvark.Design
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Shell

// The create menu: a "plus" icon in the sidebar (`compact`), or the "Add project" action
// of the directory page; a popover lists what this user may create here.
Item {
    id: create
    objectName: "createButton"
    property bool compact: false
    property bool showing: false

    implicitWidth: compact ? 30 : full.implicitWidth
    implicitHeight: compact ? 30 : full.implicitHeight

    CreateOptions {
        id: options
        compact: create.compact
    }
    // Keyed rows: a state refresh while the popover is open keeps its rows and hover.
    ItemListModel {
        id: rows
        keyField: "key"
        items: options.options
    }

    function choose(key) {
        // The popover closes before the sheet or the chat opens.
        showing = false
        options.choose(key)
    }

    DesktopButton {
        id: icon
        objectName: "createIcon"
        visible: create.compact
        anchors.fill: parent
        onClicked: create.showing = !create.showing
        contentItem: Item {
            HoverLine { selected: create.showing }
            Icon {
                anchors.centerIn: parent
                name: "plus"
                size: 15
                color: Color.secondary(create.palette.windowText)
            }
        }
        Tip {
            shown: icon.hovered && !create.showing
            text: Texts.l(Session.lang, "新建", "Create")
        }
        Accessible.name: Texts.l(Session.lang, "新建", "Create")
    }

    DeskAction {
        id: full
        objectName: "createFull"
        visible: !create.compact
        primary: true
        symbol: "plus"
        text: Texts.l(Session.lang, "添加项目", "Add project")
        onClicked: create.showing = !create.showing
    }

    Popover {
        id: popover
        objectName: "createPopover"
        parent: create
        width: 238
        padding: 7
        visible: create.showing
        onClosed: create.showing = false

        // The popover's only child, so it sizes to it; as its content (not its contentItem)
        // the rows' ids need not be created ahead of the popover.
        ColumnLayout {
            width: popover.availableWidth
            spacing: 3
            Repeater {
                model: rows
                delegate: Item {
                    id: entry
                    required property var item
                    required property string key
                    Layout.fillWidth: true
                    implicitHeight: loader.implicitHeight
                    Loader {
                        id: loader
                        width: parent.width
                        sourceComponent: entry.key === "divider" ? divider : option
                    }
                    Component {
                        id: divider
                        Item {
                            implicitHeight: 11
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 5
                                width: parent.width - 10
                                height: 1
                                color: Color.fade(create.palette.windowText, 0.1)
                            }
                        }
                    }
                    Component {
                        id: option
                        DesktopButton {
                            objectName: "option_" + entry.key
                            readonly property string subtitle: entry.item.str("subtitle")
                            implicitHeight: subtitle !== "" ? 51 : 38
                            onClicked: create.choose(entry.key)
                            Accessible.name: entry.item.str("title")
                            contentItem: Item {
                                HoverLine {}
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 12
                                    anchors.rightMargin: 12
                                    spacing: 12
                                    Item {
                                        implicitWidth: 17
                                        implicitHeight: 17
                                        Icon {
                                            anchors.centerIn: parent
                                            name: entry.item.str("symbol")
                                            size: 15
                                            color: Color.secondary(create.palette.windowText)
                                        }
                                    }
                                    ColumnLayout {
                                        spacing: 3
                                        PlainText {
                                            text: entry.item.str("title")
                                            color: create.palette.windowText
                                            font.pixelSize: 13
                                            font.weight: Font.Medium
                                        }
                                        PlainText {
                                            Layout.fillWidth: true
                                            visible: entry.item.str("subtitle") !== ""
                                            text: entry.item.str("subtitle")
                                            color: Color.secondary(create.palette.windowText)
                                            font.pixelSize: 11
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                    }
                                    Item { Layout.fillWidth: true }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
