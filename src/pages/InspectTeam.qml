pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Pages

// The team screen: the header with the user, the space and the role; then Request access
// for a member of a team space, or the owner's alerts, requests, invites and members.
// Every text of another person (addresses, notes) is plain text.
ColumnLayout {
    id: section
    required property Inspector inspector
    spacing: 18

    component Secondary: PlainText {
        textFormat: Text.PlainText
        color: Color.secondary(section.palette.windowText)
        font.pixelSize: 13
    }
    component Headline: PlainText {
        textFormat: Text.PlainText
        color: section.palette.windowText
        font.pixelSize: 13
        font.weight: Font.Bold
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    // Borderless, for the member rows.
    component Plain: DesktopButton {
        color: section.palette.highlight
        Accessible.name: text
    }
    // The desktop's default push button, for alerts, requests and invites.
    component Push: DesktopButton {
        leftPadding: 12
        rightPadding: 12
        topPadding: 5
        bottomPadding: 5
        Accessible.name: text
        background: Plate {
            radius: 7
            fill: Color.fade(section.palette.windowText, 0.08)
        }
    }

    Surface {
        objectName: "teamHeader"
        Layout.fillWidth: true
        padding: 26
        RowLayout {
            width: parent.width
            spacing: 15
            Rectangle {
                id: avatar
                objectName: "avatar"
                // A gradient stop redraws on every assignment; this notifies only on change.
                readonly property color accent: Session.accent
                width: 36
                height: 36
                radius: 18
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(avatar.accent, 1.25) }
                    GradientStop { position: 1; color: avatar.accent }
                }
                PlainText {
                    anchors.centerIn: parent
                    text: section.inspector.initial
                    textFormat: Text.PlainText
                    color: "black"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }
            PlainText {
                objectName: "teamEmail"
                Layout.maximumWidth: implicitWidth
                Layout.fillWidth: true
                text: section.inspector.email
                textFormat: Text.PlainText
                color: section.palette.windowText
                font.pixelSize: 13
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            Item { Layout.fillWidth: true }
            Secondary { text: Session.spaceName; maximumLineCount: 1; elide: Text.ElideRight }
            Item { Layout.fillWidth: true }
            Secondary { objectName: "teamRole"; text: section.inspector.role }
        }
    }

    Strong {
        objectName: "requestAccess"
        visible: section.inspector.teamMode === "request"
        text: Texts.l(Session.lang, "申请更多访问权限", "Request access")
        onClicked: section.inspector.requestAccess()
    }

    PageList {
        objectName: "alerts"
        Layout.fillWidth: true
        visible: count > 0
        model: section.inspector.alerts
        delegate: Surface {
            id: alert
            required property var item
            required property string itemId
            width: ListView.view.width
            ColumnLayout {
                width: parent.width
                spacing: 7
                Headline { text: alert.item.str("email") }
                Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "lock.shield"
                        size: 13
                        color: alert.palette.windowText
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.l(Session.lang, "已拦截超出授权范围的操作", "Blocked an out-of-scope action")
                        color: alert.palette.windowText
                        font.pixelSize: 13
                    }
                }
                RowLayout {
                    Secondary { text: alert.item.str("when"); font.pixelSize: 11 }
                    Item { Layout.fillWidth: true }
                    Push {
                        objectName: "dismiss"
                        text: Texts.l(Session.lang, "知道了", "Dismiss")
                        onClicked: section.inspector.dismiss(alert.itemId)
                    }
                }
            }
        }
    }

    PageList {
        objectName: "requests"
        Layout.fillWidth: true
        visible: count > 0
        model: section.inspector.requests
        delegate: Surface {
            id: request
            required property var item
            required property string itemId
            width: ListView.view.width
            ColumnLayout {
                width: parent.width
                spacing: 10
                Headline { text: request.item.str("email") }
                PlainText {
                    objectName: "requestNote"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: request.item.str("note")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: request.palette.windowText
                    font.pixelSize: 13
                }
                RowLayout {
                    spacing: 16
                    Push {
                        objectName: "approve"
                        text: Texts.l(Session.lang, "批准访问", "Approve")
                        onClicked: section.inspector.approve(request.item.str("u"))
                    }
                    Push {
                        objectName: "deny"
                        text: Texts.l(Session.lang, "拒绝", "Deny")
                        onClicked: section.inspector.deny(request.item.str("u"))
                    }
                }
            }
        }
    }

    PageList {
        objectName: "invites"
        Layout.fillWidth: true
        visible: count > 0
        model: section.inspector.invites
        delegate: Surface {
            id: invite
            required property var item
            required property string itemId
            width: ListView.view.width
            RowLayout {
                width: parent.width
                ColumnLayout {
                    Layout.fillWidth: true
                    Headline { text: invite.item.str("email"); font.weight: Font.Normal }
                    Secondary { text: invite.item.str("scope"); font.pixelSize: 11 }
                }
                Push {
                    objectName: "withdraw"
                    text: Texts.l(Session.lang, "撤回邀请", "Withdraw")
                    onClicked: section.inspector.withdraw(invite.itemId)
                }
            }
        }
    }

    PageList {
        objectName: "members"
        Layout.fillWidth: true
        visible: count > 0
        model: section.inspector.members
        delegate: Surface {
            id: member
            required property var item
            width: ListView.view.width
            ColumnLayout {
                width: parent.width
                spacing: 10
                Headline { text: member.item.str("email") }
                Secondary { text: member.item.str("scope") }
                RowLayout {
                    Plain {
                        objectName: "grant"
                        text: Texts.l(Session.lang, "替换权限", "Replace access")
                        onClicked: section.inspector.grant(member.item.str("u"))
                    }
                    Item { Layout.fillWidth: true }
                    Plain {
                        objectName: "revoke"
                        text: Texts.l(Session.lang, "撤销全部", "Revoke all")
                        color: Color.rgb(0xE5484D)
                        onClicked: section.inspector.ask("revoke", member.item.str("u"))
                    }
                }
            }
        }
    }
}
