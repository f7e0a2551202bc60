import QtQuick
import Lumvark.Design

// A bundled image by name (art), or the "photo" symbol when the app has no such image:
//   Art { name: "cover0"; fillMode: Image.PreserveAspectCrop }
//   Art { source: Ribbon.art(132) }      // the brand artwork turned by a hue
Item {
    id: art
    property string name
    property string source: Artwork.url(name)
    property int fillMode: Image.Stretch
    property color symbolColor: Kit.secondary(palette.windowText)

    Accessible.ignored: true

    Image {
        anchors.fill: parent
        visible: art.source !== ""
        source: art.source
        fillMode: art.fillMode
        smooth: true
        mipmap: true
    }
    Icon {
        anchors.centerIn: parent
        visible: art.source === ""
        name: "photo"
        color: art.symbolColor
        size: art.fillMode === Image.PreserveAspectCrop || art.fillMode === Image.Stretch
              ? Math.max(art.width, art.height) : Math.min(art.width, art.height)
    }
}
