import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumvark.Core
import Lumvark.Design

// The projects / recent-chats switch, bound to prefs "recent" (missing reads as projects).
Item {
    id: modes
    objectName: "viewModes"
    readonly property bool dark: palette.window.hslLightness < 0.5
    readonly property bool recent: Session.prefs.yes("recent")

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 36

    Plate {
        anchors.fill: parent
        radius: 11
        fill: Qt.rgba(0, 0, 0, modes.dark ? 0.22 : 0.04)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        spacing: 3
        Repeater {
            model: [
                { value: false, symbol: "folder", title: Texts.l(Session.lang, "项目", "Projects") },
                { value: true, symbol: "clock", title: Texts.l(Session.lang, "最近会话", "Recent") }
            ]
            delegate: T.AbstractButton {
                id: tab
                required property var modelData
                readonly property bool selected: modelData.value === modes.recent

                objectName: modelData.value ? "recentTab" : "projectsTab"
                Layout.fillWidth: true
                Layout.preferredWidth: 1 // the two tabs share the width equally
                Layout.preferredHeight: 28
                implicitWidth: implicitContentWidth + 12
                hoverEnabled: true
                opacity: pressed ? 0.6 : 1
                onClicked: Session.pref("recent", modelData.value)

                background: Rectangle {
                    radius: 7
                    color: Color.fade(tab.palette.windowText, tab.selected ? 0.105 : 0)
                }
                contentItem: Item {
                    implicitWidth: children[0].implicitWidth
                    RowLayout {
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width)
                        spacing: 6
                        Icon {
                            name: tab.modelData.symbol
                            size: 13
                            weight: "medium"
                            color: Color.fade(tab.palette.windowText, tab.selected ? 1 : 0.6)
                        }
                        PlainText {
                            Layout.fillWidth: true
                            text: tab.modelData.title
                            color: Color.fade(tab.palette.windowText, tab.selected ? 1 : 0.6)
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            // Shrinks a little rather than truncating.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 11
                            maximumLineCount: 1
                        }
                    }
                }
                Pointer {}
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: clicked()
            }
        }
    }
}
