import QtQuick
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Conversation

// The model menu's label: the agent's badge, "<agent> ·", the model's title (cut in the
// middle) and a chevron; it opens the models of every usable agent.
DesktopButton {
    id: button
    required property Composer logic
    property real maximumWidth: 242

    enabled: logic.agents.length > 0
    implicitWidth: Math.min(maximumWidth, row.implicitWidth)
    implicitHeight: 24
    Accessible.name: Shell.agentName(logic.agent.id) + " " + title.text
    onClicked: menu.open()

    contentItem: Item {}
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, button.maximumWidth)
        spacing: 6
        AgentLabel {
            anchors.verticalCenter: parent.verticalCenter
            agent: button.logic.agent.id
            visible: button.logic.agent.id !== ""
        }
        PlainText {
            id: agentText
            anchors.verticalCenter: parent.verticalCenter
            text: Shell.agentName(button.logic.agent.id) + " ·"
            color: button.palette.windowText
            font.pixelSize: 13
            font.weight: Font.Medium
        }
        PlainText {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.maximumWidth - agentText.width - 23 - 10 - 3 * 6 - 10)
            text: button.logic.model.id === "" ? Texts.l(Session.lang, "选择模型", "Model") : button.logic.model.title
            elide: Text.ElideMiddle
            color: button.palette.windowText
            font.pixelSize: 13
            font.weight: Font.Medium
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
        objectName: "modelMenu"
        y: -implicitHeight - 6
        rows: button.logic.modelMenu
        onChosen: row => button.logic.chooseModel(row.agent, row.id)
    }
}
