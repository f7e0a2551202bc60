import QtQuick
import QtQuick.Templates as T
import Lumvark.Design

// The switch of the app's forms: a capsule that fills with the accent colour when on.
//   Toggle { checked: model.quiet; onToggled: model.setQuiet(checked); Accessible.name: "…" }
T.Switch {
    id: toggle
    property color accent: palette.highlight
    implicitWidth: 38
    implicitHeight: 22
    padding: 0
    Accessible.role: Accessible.CheckBox
    Accessible.onToggleAction: toggle.toggle()
    Accessible.onPressAction: { toggle.toggle(); toggle.toggled() }

    indicator: Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? toggle.accent : Kit.fade(toggle.palette.windowText, 0.16)
        opacity: toggle.enabled ? 1 : 0.4
        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: toggle.checked ? parent.width - width - 2 : 2
            color: "white"
        }
    }
    Pointer {}
}
