#pragma once

// The workspace as the root view shows it: its palette, background and theme.
inline const char *rootView = R"(
import QtQuick
import Lumvark.App
import Lumvark.Core
import Lumvark.Shell
Item {
    id: root
    readonly property bool dark: Appearance.dark
    palette.highlight: Session.accent
    palette.window: dark ? "#0E0E12" : "#F7F7FA"
    palette.windowText: dark ? "#FFFFFF" : "#000000"
    palette.text: dark ? "#FFFFFF" : "#000000"
    palette.buttonText: dark ? "#FFFFFF" : "#000000"
    palette.base: dark ? "#1B1B21" : "#FFFFFF"
    palette.button: dark ? "#26262D" : "#E9E9EE"
    palette.placeholderText: dark ? "#8C8C96" : "#8A8A90"
    Rectangle { anchors.fill: parent; color: root.dark ? "#0E0E12" : "#F7F7FA" }
    Workspace { anchors.fill: parent; dark: root.dark }
    Notice { anchors.top: parent.top; anchors.horizontalCenter: parent.horizontalCenter; dark: root.dark; opacity: Session.sheet === "" ? 1 : 0 }
}
)";

