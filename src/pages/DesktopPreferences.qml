import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as C
import Lumvark.Core
import Lumvark.Design
import Lumvark.Pages

// The settings page: appearance (language, theme, accent, reduced motion), input and
// notices (send key, reply notices), and the version and sign-out.
ColumnLayout {
    id: page
    objectName: "preferences"
    readonly property color primary: palette.windowText
    readonly property color secondary: Color.secondary(palette.windowText)
    readonly property alias model: prefs
    spacing: 19

    PreferencesModel { id: prefs }

    component Heading: PlainText {
        color: page.primary
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    component Card: Surface {
        default property alias content: column.data
        property alias rowSpacing: column.spacing
        Layout.fillWidth: true
        padding: 18 + 4
        ColumnLayout {
            id: column
            width: parent.width
        }
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Color.fade(page.primary, 0.1)
    }
    component Segments: Row {
        id: segments
        property var options: []   // [{text, value}]
        property string value
        property string name
        signal chosen(string value)
        Accessible.role: Accessible.PageTabList
        Accessible.name: name
        Repeater {
            model: segments.options
            delegate: DesktopButton {
                id: segment
                required property var modelData
                width: segments.width / segments.options.length
                height: 26
                Accessible.name: modelData.text
                contentItem: PlainText {
                    text: segment.modelData.text
                    color: page.primary
                    font.pixelSize: 12
                    font.weight: segments.value === segment.modelData.value ? Font.DemiBold : Font.Normal
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                Accessible.selected: segments.value === modelData.value
                Accessible.onPressAction: clicked()
                onClicked: segments.chosen(modelData.value)
                background: Rectangle {
                    radius: 6
                    color: segments.value === modelData.value ? Color.fade(page.primary, 0.12) : Color.fade(page.primary, 0.04)
                }
            }
        }
    }

    Heading { text: Texts.l(Session.lang, "外观", "Appearance") }
    Card {
        rowSpacing: 22
        RowLayout {
            Layout.fillWidth: true
            PlainText { text: Texts.l(Session.lang, "语言", "Language"); color: page.primary; font.pixelSize: 13; font.weight: Font.Medium }
            Item { Layout.fillWidth: true }
            Segments {
                objectName: "languagePicker"
                width: 156
                name: Texts.l(Session.lang, "语言", "Language")
                options: [{ text: "简体中文", value: "zh" }, { text: "English", value: "en" }]
                value: Session.lang
                onChosen: value => prefs.setLanguage(value)
            }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            ThemeTile { theme: "dark"; caption: Texts.l(Session.lang, "深色", "Dark") }
            ThemeTile { theme: "light"; caption: Texts.l(Session.lang, "浅色", "Light") }
            ThemeTile { theme: "auto"; caption: Texts.l(Session.lang, "跟随系统", "System") }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PlainText { text: Texts.l(Session.lang, "主题色", "Accent"); color: page.primary; font.pixelSize: 13; font.weight: Font.Medium }
            Item { Layout.fillWidth: true }
            Repeater {
                // The six palette entries: our own constant list, not service data.
                model: 6
                delegate: DesktopButton {
                    id: swatch
                    required property int index
                    readonly property bool chosen: prefs.color === index
                    objectName: "swatch-" + index
                    implicitWidth: 25
                    implicitHeight: 25
                    onClicked: prefs.setColor(index)
                    Accessible.name: Texts.l(Session.lang, "主题色 ", "Accent ") + (index + 1)
                    Accessible.selected: chosen
                    Accessible.onPressAction: clicked()
                    contentItem: Item {
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: Color.at(swatch.index)
                        }
                        Rectangle {
                            visible: swatch.chosen
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: width / 2
                            color: "transparent"
                            border.width: 1.4
                            border.color: Color.at(swatch.index)
                        }
                        Icon {
                            visible: swatch.chosen
                            anchors.centerIn: parent
                            name: "checkmark"
                            size: 11
                            weight: "bold"
                            color: "black"
                        }
                    }
                }
            }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            PlainText { text: Texts.l(Session.lang, "减少动效", "Reduce motion"); color: page.primary; font.pixelSize: 13 }
            Item { Layout.fillWidth: true }
            Toggle {
                objectName: "quietSwitch"
                accent: Session.accent
                checked: prefs.quiet
                onToggled: prefs.setQuiet(checked)
                Accessible.name: Texts.l(Session.lang, "减少动效", "Reduce motion")
            }
        }
    }

    Heading { text: Texts.l(Session.lang, "输入与通知", "Input & notifications"); Layout.topMargin: 10 }
    Card {
        rowSpacing: 16
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 5
                PlainText { text: Texts.l(Session.lang, "发送键", "Send with"); color: page.primary; font.pixelSize: 13 }
                PlainText { objectName: "sendHint"; text: prefs.sendHint; color: page.secondary; font.pixelSize: 12 }
            }
            Item { Layout.fillWidth: true }
            Segments {
                objectName: "sendKeyPicker"
                width: 177
                options: [{ text: "Return", value: "enter" }, { text: prefs.modLabel, value: "mod" }]
                value: prefs.sendKey
                onChosen: value => prefs.setSendKey(value)
            }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            PlainText {
                text: Texts.l(Session.lang, "回复完成时在应用内提醒", "Notify in app when a reply is ready")
                color: page.primary
                font.pixelSize: 13
            }
            Item { Layout.fillWidth: true }
            Toggle {
                objectName: "alertsSwitch"
                accent: Session.accent
                checked: prefs.alerts
                onToggled: prefs.setAlerts(checked)
                Accessible.name: Texts.l(Session.lang, "回复完成时在应用内提醒", "Notify in app when a reply is ready")
            }
        }
    }

    Heading { text: Texts.l(Session.lang, "账户与版本", "Account & version"); Layout.topMargin: 10 }
    Card {
        rowSpacing: 15
        RowLayout {
            Layout.fillWidth: true
            PlainText { text: "Lumvark 0.3.0"; color: page.primary; font.pixelSize: 13 }
            Item { Layout.fillWidth: true }
            DesktopButton {
                objectName: "updates"
                text: Texts.l(Session.lang, "查看更新", "Check for updates")
                color: Session.accent
                font.pixelSize: 13
                onClicked: prefs.openUpdates()
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            PlainText {
                Layout.fillWidth: true
                text: Session.spaceName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: page.primary
                font.pixelSize: 13
            }
            DesktopButton {
                objectName: "signOut"
                text: Texts.l(Session.lang, "退出登录", "Sign out")
                color: Session.accent
                font.pixelSize: 13
                onClicked: prefs.signOut()
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
        }
    }

    // One theme tile: a preview of the window in that theme over the brand art, and its
    // caption; the chosen one ringed in the accent colour.
    component ThemeTile: DesktopButton {
        id: tile
        property string theme
        property string caption
        readonly property bool chosen: prefs.theme === theme
        objectName: "theme-" + theme
        // The three tiles share the row.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        onClicked: prefs.setTheme(theme)
        Accessible.name: caption
        Accessible.selected: chosen
        Accessible.onPressAction: clicked()
        contentItem: ColumnLayout {
            spacing: 9
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 84 + 8
                Rectangle {
                    anchors.fill: parent
                    radius: 13
                    color: "transparent"
                    border.width: 2
                    border.color: tile.chosen ? Session.accent : "transparent"
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 10
                    clip: true
                    color: tile.theme === "light" ? Color.rgb(0xF2F2F6) : Color.rgb(0x121216)
                    // The system tile: light below the diagonal.
                    Rectangle {
                        visible: tile.theme === "auto"
                        width: Math.hypot(parent.width, parent.height)
                        height: width
                        x: parent.width / 2 - width / 2
                        y: parent.height / 2
                        transformOrigin: Item.Top
                        rotation: -Math.atan2(parent.height, parent.width) * 180 / Math.PI
                        color: Color.rgb(0xF2F2F6)
                    }
                    Art {
                        anchors.fill: parent
                        source: Ribbon.art(tile.theme === "light" ? 132 : 0)
                        opacity: 0.75
                    }
                    Column {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.verticalCenterOffset: 9
                        width: parent.width - 60
                        spacing: 9
                        Rectangle {
                            width: parent.width
                            height: 24
                            radius: 5
                            color: tile.theme === "light" ? "white" : Color.rgb(0x25242A)
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 55
                            height: 3
                            radius: 1.5
                            color: Color.fade("grey", 0.34)
                        }
                    }
                }
            }
            PlainText {
                Layout.alignment: Qt.AlignHCenter
                text: tile.caption
                color: page.primary
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }
    }
}
