pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Pages

// The header row of a device card: the drawn Mac, the name and online state, the counts,
// the enabled agents, and Details / Close.
RowLayout {
    id: summary
    // The device card of the page's Inspector: id, title, online, summary, agents, open.
    property var d
    property bool open: false
    signal action()

    readonly property bool online: d ? d.yes("online") : false
    spacing: 24

    MacUnit {
        Layout.topMargin: 17
        Layout.bottomMargin: 17
        Layout.leftMargin: 10
        online: summary.online
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        spacing: 9
        RowLayout {
            id: titleRow
            Layout.fillWidth: true
            spacing: 7
            PlainText {
                objectName: "deviceTitle"
                // As wide as the name, eliding only when the row is too narrow.
                Layout.maximumWidth: Math.max(0, titleRow.width - onlineText.implicitWidth - 7 * 2 - 7)
                text: summary.d ? summary.d.str("title") : ""
                textFormat: Text.PlainText
                color: summary.palette.windowText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "onlineLight"
                width: 7
                height: 7
                radius: 3.5
                color: summary.online ? Color.at(4) : Color.secondary(summary.palette.windowText)
            }
            PlainText {
                id: onlineText
                text: summary.online ? Texts.l(Session.lang, "在线", "Online") : Texts.l(Session.lang, "离线", "Offline")
                color: Color.secondary(summary.palette.windowText)
                font.pixelSize: 11
            }
            Item { Layout.fillWidth: true }
        }
        PlainText {
            objectName: "deviceCounts"
            text: summary.d ? summary.d.str("summary") : ""
            color: Color.secondary(summary.palette.windowText)
            font.pixelSize: 13
        }
        // The enabled agents: a handful per Mac.
        ListView {
            objectName: "deviceAgents"
            currentIndex: -1
            highlightFollowsCurrentItem: false
            Layout.fillWidth: true
            implicitHeight: count > 0 ? 23 : 0
            orientation: ListView.Horizontal
            interactive: false
            spacing: 14
            model: summary.d ? summary.d.items("agents") : []
            delegate: Row {
                id: agentEntry
                required property var modelData
                spacing: 5
                AgentLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    agent: agentEntry.modelData.id
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: agentEntry.modelData.str("name")
                    textFormat: Text.PlainText
                    color: summary.palette.windowText
                    font.pixelSize: 12
                }
            }
        }
    }
    DeskAction {
        id: details
        objectName: "detailsButton"
        Layout.rightMargin: 10
        primary: false
        text: summary.open ? Texts.l(Session.lang, "收起", "Close") : Texts.l(Session.lang, "详情", "Details")
        onClicked: summary.action()
        contentItem: Row {
            spacing: 8
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: details.text
                font: details.font
                color: details.foreground
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: summary.open ? "chevron.up" : "chevron.right"
                size: 10
                weight: "semibold"
                color: Color.secondary(summary.palette.windowText)
            }
        }
    }
}
