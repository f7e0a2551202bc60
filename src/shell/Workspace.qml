import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.App
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Sheets

// The signed-in workspace: the offline retry above the main window, and the one sheet.
Item {
    id: workspace
    objectName: "workspace"
    property bool dark: true
    readonly property alias desktop: desktop

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // A bordered button in the kit's look, the window's default button.
        DesktopButton {
            objectName: "offlineRetry"
            visible: Session.offline
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 6
            leftPadding: 12
            rightPadding: 12
            topPadding: 5
            bottomPadding: 5
            symbol: "arrow.clockwise"
            text: Texts.l(Session.lang, "连接中断 · 重试", "Offline · Retry")
            font.pixelSize: 12
            font.weight: Font.Medium
            background: Plate {
                radius: 7
                fill: Color.fade(workspace.palette.windowText, 0.07)
            }
            onClicked: Session.refreshNow()
        }
        DesktopWorkspace {
            id: desktop
            Layout.fillWidth: true
            Layout.fillHeight: true
            dark: workspace.dark
        }
    }

    // The sheet: a modal popup built afresh for every sheet key, with the notice on top of it
    // (the window's own notice sits under the popup's dimming).
    Repeater {
        model: Session.sheet === "" ? [] : [Session.sheet]
        delegate: Item {
            id: host
            required property string modelData
            C.Popup {
                id: sheet
                objectName: "sheet"
                readonly property OpenPopup tracker: OpenPopup { open: sheet.visible }
                // The form's request runs: the sheet refuses to be dismissed meanwhile.
                readonly property bool working: contentItem.children.length > 0
                                                && (contentItem.children[0] as Panel).working
                parent: C.Overlay.overlay
                palette: workspace.palette
                anchors.centerIn: parent
                modal: true
                focus: true
                // Never closed by a click outside; Escape closes it unless a request runs.
                closePolicy: sheet.working ? C.Popup.NoAutoClose : C.Popup.CloseOnEscape
                padding: 0
                C.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, workspace.dark ? 0.45 : 0.18) }
                width: Math.min(implicitContentWidth, parent ? parent.width - 40 : implicitContentWidth)
                height: Math.min(implicitContentHeight, parent ? parent.height - 40 : implicitContentHeight)
                Component.onCompleted: open()
                // Closed by the platform (Escape): the sheet key empties.
                onClosed: if (Session.sheet !== "") Session.sheet = ""

                background: null
                contentItem: Item {
                    implicitWidth: children[0].implicitWidth
                    implicitHeight: children[0].implicitHeight
                    Panel {
                        anchors.fill: parent
                        radius: 14
                        key: host.modelData
                        focus: true
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 14
                        color: "transparent"
                        border.width: 1
                        border.color: Qt.rgba(sheet.palette.windowText.r, sheet.palette.windowText.g,
                                              sheet.palette.windowText.b, 0.1)
                    }
                    Notice {
                        anchors.top: parent.top
                        anchors.horizontalCenter: parent.horizontalCenter
                        dark: workspace.dark
                    }
                }
            }
        }
    }
}
