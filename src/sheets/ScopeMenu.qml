pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumvark.App
import Lumvark.Core
import Lumvark.Design
import Lumvark.Sheets

// The access scope picker: the current scope's label with an up-down chevron; a click lists
// the entire space, every device and every project of the space.
//   ScopeMenu { choices: scopeChoices; onChosen: value => form.scope = value }
DesktopButton {
    id: menu
    objectName: "scopeMenu"
    required property ScopeChoices choices
    signal chosen(string value)

    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12
    Accessible.name: Texts.l(Session.lang, "访问范围", "Access scope")
    Accessible.description: choices.label

    contentItem: RowLayout {
        spacing: 6
        PlainText {
            objectName: "scopeLabel"
            Layout.fillWidth: true
            text: menu.choices.label
                elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: 13
            color: menu.palette.windowText
        }
        Icon {
            name: "chevron.up.chevron.down"
            size: 11
            color: Kit.secondary(menu.palette.windowText)
        }
    }
    background: Rectangle {
        radius: 10
        color: Kit.fade(menu.palette.windowText, 0.06)
    }
    onClicked: list.open()

    Popup {
        id: list
        objectName: "scopeList"
        // While the list is open the window's shortcuts wait.
        readonly property OpenPopup tracker: OpenPopup { open: list.visible }
        y: menu.height + 4
        width: menu.width
        height: Math.min(rows.contentHeight + topPadding + bottomPadding, 280)
        padding: 5
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 10
            color: Appearance.dark ? Kit.rgb(0x24242C) : "white"
            border.width: 1
            border.color: Kit.fade(list.palette.windowText, 0.1)
        }
        ListView {
            id: rows
            objectName: "scopeRows"
            anchors.fill: parent
            clip: true
            model: menu.choices.model
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}
            delegate: DesktopButton {
                id: choice
                objectName: "scopeRow"
                required property var item
                readonly property string value: item.str("value")
                width: ListView.view.width
                implicitHeight: 30
                leftPadding: 8
                rightPadding: 8
                Accessible.name: item.str("label")
                contentItem: RowLayout {
                    spacing: 6
                    Icon {
                        name: "checkmark"
                        size: 12
                        color: choice.value === menu.choices.scope ? choice.palette.windowText : "transparent"
                    }
                    PlainText {
                        Layout.fillWidth: true
                        text: choice.item.str("label")
                                elide: Text.ElideMiddle
                        font.pixelSize: 13
                        color: choice.palette.windowText
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: choice.hovered ? Kit.fade(choice.palette.windowText, 0.07) : "transparent"
                }
                onClicked: {
                    menu.chosen(value)
                    list.close()
                }
            }
        }
    }
}
