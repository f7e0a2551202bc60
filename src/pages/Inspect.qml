import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Pages

// The page of an inspector screen ("devices", "team", "usage", "account"): the title row
// over the screen's content, at most 990 wide (770 for settings), centred. The main
// window builds a new one for every screen.
Item {
    id: page
    objectName: "inspect"
    readonly property string section: Session.screen
    readonly property alias inspector: inspector

    Inspector { id: inspector }

    // The scroll view's refresh action, as the desktop offers it.
    Shortcut {
        sequences: [StandardKey.Refresh]
        enabled: page.visible
        onActivated: inspector.pull()
    }

    C.ScrollView {
        id: scroll
        objectName: "inspectScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        C.ScrollBar.vertical.policy: C.ScrollBar.AsNeeded

        Item {
            width: scroll.availableWidth
            implicitHeight: stack.implicitHeight + 24 * 2 + 29

            ColumnLayout {
                id: stack
                x: Math.max(24, (parent.width - width) / 2)
                y: 24 + 29
                width: Math.min(inspector.width, parent.width - 48)
                spacing: 18

                InspectTitle {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 15
                    label: inspector.label
                    detail: inspector.detail
                    actions: inspector.actions
                    onTriggered: key => inspector.trigger(key)
                }
                Loader {
                    Layout.fillWidth: true
                    sourceComponent: page.section === "devices" ? devices
                                   : page.section === "team" ? team
                                   : page.section === "usage" ? usage
                                   : account
                }
            }
        }
    }

    Component {
        id: devices
        InspectDevices { inspector: page.inspector }
    }
    Component {
        id: team
        InspectTeam { inspector: page.inspector }
    }
    Component {
        id: usage
        DesktopUsage {}
    }
    Component {
        id: account
        DesktopPreferences {}
    }

    // Made only while a confirmation is pending: a popup outlives its page by a deferred
    // delete, which must not reach a window that is gone.
    Loader {
        objectName: "confirmLoader"
        active: inspector.dangerous !== ""
        sourceComponent: Alert {
            objectName: "confirmAlert"
            host: page
            destructive: true
            title: inspector.confirmTitle
            confirmText: Texts.l(Session.lang, "确认", "Confirm")
            cancelText: Texts.l(Session.lang, "取消", "Cancel")
            onConfirmed: inspector.confirm()
            // Any way of closing drops what was pending (after Confirm there is nothing).
            onClosed: Qt.callLater(inspector.cancel)
            Component.onCompleted: open()
        }
    }
}
