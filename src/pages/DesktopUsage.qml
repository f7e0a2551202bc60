pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Pages

// The usage screen: quota cards per Mac and agent, the seven-period trend, the activity
// totals and the runs by model. Every figure comes from UsageModel, once per document.
ColumnLayout {
    id: page
    objectName: "desktopUsage"
    spacing: 18
    readonly property alias usage: usage

    UsageModel {
        id: usage
        active: page.visible && page.Window.window !== null && page.Window.window.visible
    }

    component Panel: C.Pane {
        padding: 23
        background: Rectangle {
            radius: 18
            color: Kit.fade(page.palette.windowText, 0.055)
            border.width: 1
            border.color: Kit.fade(page.palette.windowText, 0.055)
        }
    }
    component Metric: RowLayout {
        property alias label: name.text
        property alias value: figure.text
        property alias valueName: figure.objectName
        Layout.fillWidth: true
        PlainText {
            id: name
            color: Kit.secondary(page.palette.windowText)
            font.pixelSize: 13
        }
        Item { Layout.fillWidth: true }
        PlainText {
            id: figure
            color: page.palette.windowText
            font.pixelSize: 15
            font.weight: Font.Medium
        }
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Kit.fade(page.palette.windowText, 0.1)
    }

    DeskAction {
        objectName: "viewDevices"
        visible: usage.noDevices
        primary: true
        text: Texts.l(Session.lang, "查看设备", "View devices")
        onClicked: Session.show("devices")
    }

    PageList {
        objectName: "usageSections"
        Layout.fillWidth: true
        visible: count > 0
        model: usage.sections
        delegate: ColumnLayout {
            id: device
            required property var item
            required property string itemId
            width: ListView.view.width
            spacing: 12
            PlainText {
                objectName: "usageDeviceTitle"
                visible: device.item.yes("showTitle")
                text: device.item.str("title")
                textFormat: Text.PlainText
                color: page.palette.windowText
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            PlainText {
                visible: device.item.yes("empty")
                text: Texts.l(Session.lang, "尚未启用 Agent", "No enabled agents")
                color: Kit.secondary(page.palette.windowText)
                font.pixelSize: 13
            }
            // Adaptive columns of at least 250, 15 apart; rows as tall as their tallest card.
            // The grid reaches 15 past the page so that every cell carries its gap.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(0, grid.implicitHeight - 15)
                visible: grid.count > 0
                GridView {
                    id: grid
                    objectName: "usageCards"
                    currentIndex: -1
                    highlightFollowsCurrentItem: false
                    readonly property int columns: Math.max(1, Math.floor((parent.width + 15) / (250 + 15)))
                    readonly property real column: (parent.width - 15 * (columns - 1)) / columns
                    property real tallest: 193
                    width: parent.width + 15
                    height: implicitHeight
                    implicitHeight: Math.ceil(count / columns) * cellHeight
                    interactive: false
                    cellWidth: column + 15
                    cellHeight: tallest + 15
                    model: usage.cardsOf(device.itemId)
                    delegate: UsageCard {
                        objectName: "card-" + itemId
                        width: grid.column
                        height: grid.tallest
                        onCredits: usage.openCredits()
                        onImplicitHeightChanged: grid.tallest = Math.max(grid.tallest, implicitHeight)
                        Component.onCompleted: grid.tallest = Math.max(grid.tallest, implicitHeight)
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        Panel {
            id: trend
            objectName: "trendPanel"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.minimumHeight: 180
            HoverHandler { id: trendHover }
            Tip {
                shown: trendHover.hovered
                delay: 500
                text: Texts.l(Session.lang, "按连续 24 小时统计，最右为最近 24 小时", "Rolling 24-hour periods ending now")
            }

            ColumnLayout {
                width: parent.width
                spacing: 15
                RowLayout {
                    Layout.fillWidth: true
                    PlainText {
                        text: Texts.l(Session.lang, "对话趋势", "Runs")
                        color: page.palette.windowText
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Item { Layout.fillWidth: true }
                    PlainText {
                        text: Texts.l(Session.lang, "近 7 天", "Last 7 days")
                        color: Kit.secondary(page.palette.windowText)
                        font.pixelSize: 13
                    }
                }
                ListView {
                    id: chart
                    objectName: "trendChart"
                    currentIndex: -1
                    highlightFollowsCurrentItem: false
                    visible: !usage.trendEmpty
                    Layout.fillWidth: true
                    implicitHeight: 138
                    orientation: ListView.Horizontal
                    interactive: false
                    spacing: 5
                    model: usage.trend
                    delegate: Item {
                        id: column
                        required property var item
                        width: (chart.width - chart.spacing * 6) / 7
                        height: chart.height
                        ColumnLayout {
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 9
                            PlainText {
                                Layout.alignment: Qt.AlignHCenter
                                text: column.item.str("count")
                                color: Kit.secondary(page.palette.windowText)
                                font.pixelSize: 11
                            }
                            Rectangle {
                                objectName: "bar"
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: Math.min(32, column.width)
                                implicitHeight: column.item.real("height")
                                radius: Math.min(4, height / 2)
                                color: Kit.at(1)
                                opacity: column.item.yes("newest") ? 1 : 0.52
                            }
                            PlainText {
                                Layout.alignment: Qt.AlignHCenter
                                text: column.item.str("label")
                                color: Kit.secondary(page.palette.windowText)
                                font.pixelSize: 11
                            }
                        }
                    }
                }
                ColumnLayout {
                    objectName: "trendEmpty"
                    visible: usage.trendEmpty
                    Layout.fillWidth: true
                    Layout.minimumHeight: 138
                    spacing: 12
                    Item { Layout.fillHeight: true }
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "chart.bar.xaxis"
                        size: 27
                        color: Kit.secondary(page.palette.windowText)
                    }
                    PlainText {
                        Layout.alignment: Qt.AlignHCenter
                        text: Texts.l(Session.lang, "近 7 天暂无已完成的对话", "No completed runs in the past week")
                        color: Kit.secondary(page.palette.windowText)
                        font.pixelSize: 12
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }

        Panel {
            objectName: "activityPanel"
            // Half the row when that is less than 315: both panels are flexible.
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: Math.min(315, (parent.width - 16) / 2)
            Layout.maximumWidth: 315
            Layout.minimumHeight: 180
            ColumnLayout {
                width: parent.width
                spacing: 18
                PlainText {
                    text: Texts.l(Session.lang, "使用概览", "Activity")
                    color: page.palette.windowText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Metric { label: Texts.l(Session.lang, "近 24 小时", "Last 24h"); value: usage.today; valueName: "todayValue" }
                Divider {}
                Metric { label: Texts.l(Session.lang, "对话轮数", "Runs"); value: usage.runs; valueName: "runsValue" }
                Divider {}
                Metric { label: Texts.l(Session.lang, "已报告 Token", "Reported tokens"); value: usage.tokens; valueName: "tokensValue" }
            }
        }
    }

    ColumnLayout {
        objectName: "byModel"
        visible: usage.hasStats
        Layout.fillWidth: true
        spacing: 12
        PlainText {
            Layout.topMargin: 10
            text: Texts.l(Session.lang, "模型明细", "By model")
            color: page.palette.windowText
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        Panel {
            Layout.fillWidth: true
            padding: 22
            PageList {
                objectName: "byModelRows"
                width: parent.width
                spacing: 0
                model: usage.byModel
                delegate: ColumnLayout {
                    id: row
                    required property var item
                    required property int index
                    width: ListView.view.width
                    spacing: 13
                    Divider { visible: row.index > 0 }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 13
                        spacing: 12
                        AgentLabel { agent: row.item.str("agent") }
                        PlainText {
                            text: row.item.str("model")
                            textFormat: Text.PlainText
                            color: page.palette.windowText
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            Layout.maximumWidth: 260
                        }
                        PlainText {
                            text: row.item.str("project")
                            textFormat: Text.PlainText
                            color: Kit.secondary(page.palette.windowText)
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            Layout.maximumWidth: 260
                        }
                        Item { Layout.fillWidth: true }
                        PlainText {
                            text: row.item.str("runs")
                            color: page.palette.windowText
                            font.pixelSize: 13
                        }
                        PlainText {
                            Layout.minimumWidth: 110
                            horizontalAlignment: Text.AlignRight
                            text: row.item.str("tokens")
                            color: Kit.secondary(page.palette.windowText)
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
    }
}
