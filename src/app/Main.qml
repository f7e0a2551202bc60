import QtQuick
import QtQuick.Controls
import Lumvark.Core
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

    NewChatCommand { id: newChat }

    Shortcut {
        sequence: "Ctrl+N"
        enabled: newChat.enabled
        onActivated: newChat.trigger()
    }

    Root {
        id: root
        anchors.fill: parent
        windowActive: window.active
    }
}
