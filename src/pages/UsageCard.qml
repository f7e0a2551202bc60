pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Pages

// One agent's quota card on the usage page: the quota left with its meter and windows,
// or "—"; then the suggested daily cap and share, or the reported tokens.
C.Pane {
    id: card
    // A card of UsageModel.cardsOf(), keyed by the agent's id: name, device, quota, left,
    // fraction, color, windows, cap, capText, share, tokens, credits.
    required property var item
    required property string itemId
    signal credits()

    padding: 23
    background: Rectangle {
        radius: 18
        color: Kit.fade(card.palette.windowText, 0.055)
        border.width: 1
        border.color: Kit.fade(card.palette.windowText, 0.055)
    }

    component Metric: RowLayout {
        property alias label: name.text
        property alias value: figure.text
        Layout.fillWidth: true
        PlainText {
            id: name
            color: Kit.secondary(card.palette.windowText)
            font.pixelSize: 13
        }
        Item { Layout.fillWidth: true }
        PlainText {
            id: figure
            objectName: "metricValue"
            color: card.palette.windowText
            font.pixelSize: 15
            font.weight: Font.Medium
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 15

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AgentLabel { agent: card.itemId }
            PlainText {
                text: card.item.str("name")
                textFormat: Text.PlainText
                color: card.palette.windowText
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: true }
            PlainText {
                Layout.maximumWidth: card.availableWidth - 160
                text: card.item.str("device")
                textFormat: Text.PlainText
                color: Kit.secondary(card.palette.windowText)
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // Quota left.
        Row {
            visible: card.item.yes("quota")
            spacing: 9
            PlainText {
                id: left
                objectName: "quotaLeft"
                text: card.item.str("left")
                color: card.palette.windowText
                font.pixelSize: 39
                font.weight: Font.Medium
                font.letterSpacing: -1.5
            }
            PlainText {
                y: left.baselineOffset - baselineOffset
                text: Texts.l(Session.lang, "剩余", "left")
                color: Kit.secondary(card.palette.windowText)
                font.pixelSize: 13
            }
        }
        Meter {
            visible: card.item.yes("quota")
            Layout.fillWidth: true
            value: card.item.real("fraction") * 100
            color: card.item.str("color") || "transparent"
        }
        PageList {
            objectName: "quotaWindows"
            visible: card.item.yes("quota")
            Layout.fillWidth: true
            spacing: 4
            model: card.item.items("windows")
            delegate: RowLayout {
                id: windowLine
                required property var modelData
                width: ListView.view.width
                PlainText {
                    text: windowLine.modelData.str("label")
                    color: Kit.secondary(card.palette.windowText)
                    font.pixelSize: 11
                }
                Item { Layout.fillWidth: true }
                PlainText {
                    text: windowLine.modelData.str("reset")
                    color: Kit.secondary(card.palette.windowText)
                    font.pixelSize: 11
                }
            }
        }

        // No quota reported.
        PlainText {
            visible: !card.item.yes("quota")
            text: "—"
            color: Kit.secondary(card.palette.windowText)
            font.pixelSize: 39
            font.weight: Font.Medium
        }
        RowLayout {
            visible: !card.item.yes("quota")
            Layout.fillWidth: true
            PlainText {
                text: Texts.l(Session.lang, "未报告额度", "Quota unavailable")
                color: Kit.secondary(card.palette.windowText)
                font.pixelSize: 13
            }
            Item { Layout.fillWidth: true }
            DesktopButton {
                objectName: "creditsLink"
                visible: card.item.yes("credits")
                text: Texts.l(Session.lang, "套餐与积分", "Check credits")
                color: card.palette.highlight
                font.pixelSize: 12
                onClicked: card.credits()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Kit.fade(card.palette.windowText, 0.1)
        }

        Metric {
            objectName: "capRow"
            visible: card.item.yes("cap")
            label: Texts.l(Session.lang, "今日建议上限", "Suggested daily cap")
            value: card.item.str("capText")
            HoverHandler { id: capHover }
            Tip {
                shown: capHover.hovered
                delay: 500
                text: Texts.l(Session.lang, "按剩余额度和重置时间均摊，取各周期中较低值", "Remaining quota per day to reset · Lowest window applies")
            }
        }
        Metric {
            objectName: "shareRow"
            visible: card.item.yes("cap") && card.item.str("share") !== ""
            label: Texts.l(Session.lang, "建议占比", "Suggested share")
            value: card.item.str("share")
        }
        Metric {
            objectName: "tokensRow"
            visible: !card.item.yes("cap")
            label: Texts.l(Session.lang, "已报告 Token", "Reported tokens")
            value: card.item.str("tokens")
        }
        Item { Layout.fillHeight: true }
    }
}
