import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as C
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Conversation
import Lumvark.Pages

// The home page: the brand band, a greeting and a question, the inline composer for the
// home project, then the work list and the quota card; a space without projects shows the
// empty-state card instead. It posts nothing and keeps no timer.
Item {
    id: home
    objectName: "home"
    property real viewportWidth: width
    property real composeHeight: 155
    property bool skillsBelow: false
    readonly property bool dark: palette.window.hslLightness < 0.5
    readonly property color primary: palette.windowText
    readonly property color secondary: Color.secondary(palette.windowText)
    readonly property var layout: homeModel.layout(viewportWidth, width, height, composeHeight)
    readonly property alias homeModel: homeModel

    HomeModel { id: homeModel }

    Wave {
        objectName: "homeBand"
        gate: false
        still: true
        dark: home.dark
        width: parent.width
        height: home.layout.bandHeight
        y: home.layout.bandOffset
    }

    C.ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        C.ScrollBar.vertical.policy: C.ScrollBar.AsNeeded

        ColumnLayout {
            id: column
            // From the layout alone: a binding on the column's own width as well lags a
            // resize by one change.
            x: home.layout.contentLeft
            y: home.layout.topInset
            width: home.layout.contentWidth
            spacing: 0
            // The column's own height plus its insets, for the scroll range.
            readonly property real fullHeight: implicitHeight + home.layout.topInset + 36
            onFullHeightChanged: scroll.contentHeight = fullHeight

            PlainText {
                objectName: "greeting"
                Layout.fillWidth: true
                Layout.leftMargin: 2
                text: homeModel.greeting
                textFormat: Text.PlainText
                color: home.primary
                font.pixelSize: Math.round(home.layout.headingSize)
                font.weight: Font.DemiBold
                font.letterSpacing: home.layout.headingSize * -0.045
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(home.layout.headingSize * 0.6)
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "question"
                Layout.topMargin: 12
                Layout.leftMargin: 2
                text: Texts.l(Session.lang, "今天想一起做点什么？", "What shall we work on today?")
                color: Color.fade(home.primary, 0.66)
                font.pixelSize: 17
                font.weight: Font.Medium
            }

            Rectangle {
                objectName: "homeStart"
                visible: Session.projects.length === 0
                Layout.topMargin: 0
                Layout.preferredWidth: Math.min(440, column.width)
                Layout.preferredHeight: start.implicitHeight + 34
                radius: 18
                color: Color.fade(home.palette.base, 0.72)
                StartHere {
                    id: start
                    y: 34
                    width: parent.width
                }
            }

            // A fresh composer for every project; its text lives on in the project's draft.
            Repeater {
                model: Session.projects.length > 0 ? [Session.project] : []
                // The insets and measurements are the box's: the composer's shadow room
                // above and below it does not count.
                delegate: Chat {
                    id: composer
                    Layout.fillWidth: true
                    Layout.topMargin: home.layout.composerTop - composer.shadowRoom
                    Layout.bottomMargin: -composer.shadowRoom
                    z: 1
                    inline: true
                    skillsBelow: home.skillsBelow
                    draft: Session.composer
                    onBoxHeightChanged: {
                        home.composeHeight = composer.boxHeight
                        Qt.callLater(composer.measure) // qmllint disable type
                    }
                    Component.onCompleted: home.composeHeight = composer.boxHeight
                    onYChanged: Qt.callLater(composer.measure) // qmllint disable type
                    function measure() {
                        if (!scroll)
                            return // the page went while the call was queued
                        const top = composer.mapToItem(scroll, 0, composer.shadowRoom).y
                        const below = homeModel.skillsBelow(top, top + composer.boxHeight, home.height)
                        if (below !== home.skillsBelow)
                            home.skillsBelow = below
                    }
                    Connections {
                        target: scroll.contentItem
                        function onContentYChanged() { composer.measure() }
                    }
                }
            }

            RowLayout {
                objectName: "lowerRow"
                visible: Session.projects.length > 0
                Layout.topMargin: home.layout.lowerTop
                Layout.fillWidth: true
                spacing: home.layout.spacing

                ColumnLayout {
                    objectName: "workList"
                    Layout.preferredWidth: home.layout.workWidth
                    Layout.alignment: Qt.AlignTop
                    spacing: 0
                    SectionHeading {
                        title: homeModel.recent ? Texts.l(Session.lang, "最近会话", "Recent chats") : Texts.l(Session.lang, "继续工作", "Continue working")
                        action: Texts.l(Session.lang, "查看全部", "View all")
                        screen: "projects"
                    }
                    PlainText {
                        visible: homeModel.empty
                        Layout.topMargin: 14
                        Layout.bottomMargin: 14
                        text: Texts.l(Session.lang, "暂无会话", "No chats yet")
                        color: home.secondary
                        font.pixelSize: 13
                    }
                    ListView {
                        objectName: "workRows"
                        Layout.fillWidth: true
                        Layout.preferredHeight: contentHeight
                        interactive: false
                        model: homeModel.work
                        delegate: WorkRow {
                            width: ListView.view.width
                        }
                    }
                }

                ColumnLayout {
                    objectName: "quotaCard"
                    Layout.preferredWidth: home.layout.quotaWidth
                    Layout.alignment: Qt.AlignTop
                    spacing: 0
                    SectionHeading {
                        title: Texts.l(Session.lang, "剩余额度", "Quota remaining")
                        action: Texts.l(Session.lang, "用量详情", "Details")
                        screen: "usage"
                    }
                    PlainText {
                        visible: homeModel.quota.count === 0
                        Layout.topMargin: 14
                        Layout.bottomMargin: 14
                        text: Texts.l(Session.lang, "尚未启用 Agent", "No enabled agents")
                        color: home.secondary
                        font.pixelSize: 13
                    }
                    ListView {
                        objectName: "quotaRows"
                        Layout.fillWidth: true
                        Layout.preferredHeight: contentHeight
                        interactive: false
                        model: homeModel.quota
                        delegate: QuotaRow {
                            width: ListView.view.width
                        }
                    }
                }
            }
        }
    }

    // A section title with its link to a screen.
    component SectionHeading: RowLayout {
        property string title
        property string action
        property string screen
        Layout.fillWidth: true
        Layout.bottomMargin: 19
        PlainText {
            text: parent.title
            color: home.primary
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Item { Layout.fillWidth: true }
        DesktopButton {
            id: sectionAction
            text: parent.action
            color: home.secondary
            font.pixelSize: 12
            font.weight: Font.Medium
            onClicked: Session.show(parent.screen)
            Accessible.name: text
            Accessible.onPressAction: clicked()
            contentItem: Row {
                spacing: 5
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: sectionAction.text
                    color: home.secondary
                    font: sectionAction.font
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.right"
                    size: 9
                    color: home.secondary
                }
            }
        }
    }

    // One agent of the home Mac with the share of quota it has left.
    component QuotaRow: Item {
        id: quotaRow
        required property var item
        height: 75 + (item.yes("first") ? 0 : 1)
        Rectangle {
            visible: !quotaRow.item.yes("first")
            width: parent.width
            height: 1
            color: Color.fade(home.primary, 0.1)
        }
        DesktopButton {
            objectName: "quotaRow-" + quotaRow.item.str("agent")
            y: quotaRow.item.yes("first") ? 0 : 1
            width: parent.width
            height: 75
            onClicked: Session.show("usage")
            Accessible.name: quotaRow.item.str("name")
            background: HoverLine {}
            contentItem: RowLayout {
                spacing: 13
                AgentLabel { agent: quotaRow.item.str("agent") }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        PlainText {
                            text: quotaRow.item.str("name")
                            textFormat: Text.PlainText
                            color: home.primary
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                        Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                        PlainText {
                            visible: quotaRow.item.yes("hasQuota")
                            text: quotaRow.item.str("leftText")
                            color: home.secondary
                            font.pixelSize: 13
                        }
                    }
                    PlainText {
                        visible: !quotaRow.item.yes("hasQuota")
                        text: Texts.l(Session.lang, "未报告额度", "Quota unavailable")
                        color: home.secondary
                        font.pixelSize: 12
                    }
                    Meter {
                        visible: quotaRow.item.yes("hasQuota")
                        Layout.fillWidth: true
                        value: quotaRow.item.real("left")
                        color: quotaRow.item.str("color")
                    }
                }
            }
        }
    }

    // One work row: a project (with its latest chat) or a chat (with its project).
    component WorkRow: Item {
        id: row
        required property var item
        readonly property bool recentRow: homeModel.recent
        height: 75 + (item.yes("first") ? 0 : 1)
        Rectangle {
            visible: !row.item.yes("first")
            width: parent.width
            height: 1
            color: Color.fade(home.primary, 0.1)
        }
        DesktopButton {
            id: workRow
            objectName: "workRow-" + row.item.str("key")
            y: row.item.yes("first") ? 0 : 1
            width: parent.width
            height: 75
            rightPadding: 5
            onClicked: homeModel.open(row.item.str("projectID"), row.item.str("chatID"))
            Accessible.name: row.item.str("title")
            Tip {
                shown: workRow.hovered && row.item.str("title") !== ""
                text: row.item.str("title")
            }
            background: HoverLine {}
            contentItem: RowLayout {
                spacing: 14
                Item {
                    visible: row.recentRow
                    Layout.preferredWidth: 39
                    Layout.preferredHeight: 39
                    AgentLabel {
                        anchors.centerIn: parent
                        agent: row.item.str("agent")
                        scale: 39 / 23
                    }
                }
                Cover {
                    visible: !row.recentRow
                    p: row.item.obj("project")
                    side: 46
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 6
                    PlainText {
                        Layout.fillWidth: true
                        text: row.item.str("title")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: home.primary
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    PlainText {
                        Layout.fillWidth: true
                        text: row.item.str("subtitle")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: home.secondary
                        font.pixelSize: 12
                    }
                }
                AgentLabel {
                    visible: !row.recentRow && row.item.yes("hasChat")
                    agent: row.item.str("agent")
                }
                PlainText {
                    text: !row.item.yes("online") ? Texts.l(Session.lang, "离线", "Offline") : row.item.str("age")
                    color: home.secondary
                    font.pixelSize: 12
                }
                Icon {
                    name: "chevron.right"
                    size: 11
                    color: home.secondary
                }
            }
        }
    }
}
