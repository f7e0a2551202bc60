import QtQuick

// The brand lockup (placeholder until the design kit lands).
Text {
    text: "Lumvark"
    color: "white"
    font.pixelSize: 28
    font.weight: Font.Bold
}
