import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design

// The empty-state card: connect this Mac (space owners only) or join a team.
Surface {
    id: card
    objectName: "startHere"

    ColumnLayout {
        width: card.availableWidth
        spacing: 16

        PlainText {
            objectName: "startTitle"
            text: Texts.l(Session.lang, "连接工作空间", "Connect a workspace")
            color: card.palette.windowText
            font.pixelSize: 17
            font.bold: true
        }
        PlainText {
            objectName: "startLine"
            Layout.fillWidth: true
            text: Texts.l(Session.lang, "在 Mac 上接入项目，或用邀请码加入团队", "Add a project on Mac or join your team with an invite")
            color: Color.secondary(card.palette.windowText)
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Strong {
            objectName: "connectMac"
            visible: Session.owner
            text: Texts.l(Session.lang, "接入此 Mac", "Connect this Mac")
            onClicked: Session.sheet = "bind"
        }
        DesktopButton {
            objectName: "joinTeam"
            text: Texts.l(Session.lang, "加入团队", "Join team")
            color: Session.accent
            onClicked: Session.sheet = "join"
        }
    }
}
