import QtQuick
import QtQuick.Controls
import Lumvark.Core
import Lumvark.App
import Lumvark.Design
import Lumvark.Signin
import Lumvark.Shell

// Splash until the handshake ends, then sign-in or the workspace; the notice on top.
Item {
    id: root
    property bool windowActive: false
    readonly property bool dark: Appearance.dark

    palette.highlight: Session.accent
    palette.window: dark ? "#0E0E12" : "#F7F7FA"
    palette.windowText: dark ? "#FFFFFF" : "#000000"
    palette.text: dark ? "#FFFFFF" : "#000000"
    palette.buttonText: dark ? "#FFFFFF" : "#000000"
    palette.base: dark ? "#1B1B21" : "#FFFFFF"
    palette.button: dark ? "#26262D" : "#E9E9EE"
    palette.placeholderText: dark ? "#8C8C96" : "#8A8A90"

    PollDriver { active: root.windowActive }

    Rectangle {
        anchors.fill: parent
        color: root.dark ? "#0E0E12" : "#F7F7FA"
    }

    Loader {
        id: content
        objectName: "content"
        anchors.fill: parent
        // The workspace is built once for each user and space. One operation writes the
        // space, the state and the prefs one after another: the view is rebuilt after it has
        // finished, from the identity it left, so it never builds for a passing one (the
        // user with no space during a sign-out, or a new space with the old document).
        readonly property string identity: Session.signedIn ? Session.user.id + "\n" + Session.space : ""
        property string built: "\u0000"
        onIdentityChanged: Qt.callLater(content.rebuild) // qmllint disable type
        function rebuild() {
            if (identity === built)
                return
            built = identity
            sourceComponent = null
            sourceComponent = identity === "" ? gate : workspace
        }
        Component.onCompleted: rebuild()
    }
    Component { id: gate; Gate { dark: root.dark } }
    Component { id: workspace; Workspace { dark: root.dark } }

    Rectangle {
        id: splash
        objectName: "splash"
        anchors.fill: parent
        color: "#0E0E12"
        visible: opacity > 0
        opacity: Session.ready ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 400; easing.type: Easing.OutQuad } }

        Vorl {
            anchors.centerIn: parent
            width: parent.width
            height: 285
        }
        Mark {
            anchors.centerIn: parent
            scale: 1.35
            color: "white"
        }
        // Clicks do not reach the views under the splash.
        MouseArea { anchors.fill: parent; enabled: splash.visible; hoverEnabled: true }
    }

    // While a sheet is open its own notice shows, above the sheet's dimming.
    Notice {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        dark: root.dark
        opacity: Session.sheet === "" ? 1 : 0
    }
}
