import QtQuick
import QtQuick.Window
import Lumvark.Design

// A system symbol by name, drawn from resources/icons and tinted:
//   Icon { name: "chevron.down"; size: 12; color: Kit.secondary(palette.windowText) }
// `weight`: "" (regular), "light", "medium", "semibold", "bold", "heavy". The name table is
// Symbols (symbols.cpp); an unknown name draws nothing.
Image {
    id: icon
    property string name
    property color color: palette.windowText
    property real size: 16
    property string weight: ""

    width: size
    height: size
    source: name === "" ? "" : Symbols.url(name, color, weight)
    sourceSize.width: Math.ceil(size * Screen.devicePixelRatio)
    sourceSize.height: Math.ceil(size * Screen.devicePixelRatio)
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
