import QtQuick
import QtQuick.Controls
import Lumvark.Core
import Lumvark.Design
import Lumvark.App

// The window "main".
ApplicationWindow {
    id: window
    objectName: "main"
    title: "Lumvark"
    width: 1360
    height: 872
    minimumWidth: 830
    minimumHeight: 580
    visible: true
    color: root.dark ? "#0E0E12" : "#F7F7FA"
    // Controls format numbers and dates in the interface language.
    locale: Qt.locale(Session.lang === "zh" ? "zh_CN" : "en_US") // qmllint disable type

    // Set when the background host could not start.
    property string hostAlert: ""

    NewChatCommand { id: newChat }

    Dialog {
        id: hostAlert
        objectName: "hostAlert"
        readonly property OpenPopup tracker: OpenPopup { open: hostAlert.visible }
        visible: window.hostAlert !== ""
        modal: true
        anchors.centerIn: parent
        title: "LumvarkHost"
        standardButtons: Dialog.Ok
        PlainText { text: window.hostAlert; color: palette.windowText }
        onClosed: window.hostAlert = ""
    }

    Shortcut {
        sequence: "Ctrl+N"
        // Like the window's other shortcuts, it waits while a menu or alert is open.
        enabled: newChat.enabled && PopupCount.count === 0
        onActivated: newChat.trigger()
    }

    // Launching activates the app, as a desktop app does when the user starts it.
    Component.onCompleted: requestActivate()

    Root {
        id: root
        anchors.fill: parent
        windowActive: window.active
    }
}
