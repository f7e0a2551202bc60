import QtQuick
import QtQuick.Controls as C
import Lumvark.Core
import Lumvark.Conversation
import Lumvark.Design

// The home page's choice of the project a new chat goes to: every project of the space,
// "<title> · <Mac>", the selected one checked.
DesktopButton {
    id: button
    required property Composer logic
    property bool expanded: true

    enabled: logic.draft !== null && !logic.draft.sending
    implicitHeight: 24
    Accessible.name: Session.folder.title
    Tip {
        shown: button.hovered && !menu.visible
        text: Session.folder.title
    }
    onClicked: menu.open()

    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "folder"
            size: 13
            color: button.palette.windowText
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.expanded ? 130 : 78)
            text: Session.folder.title
            elide: Text.ElideMiddle
            color: button.palette.windowText
            font.pixelSize: 13
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: 9
            weight: "semibold"
            color: button.palette.windowText
        }
    }

    ComposerMenu {
        id: menu
        objectName: "projectMenuList"
        y: -implicitHeight - 6
        rows: Array.from(button.logic.projectMenu, p => ({ title: p.label, symbol: p.symbol, id: p.id }))
        onChosen: row => button.logic.chooseProject(row.id)
    }
}
