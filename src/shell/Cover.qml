import QtQuick
import Lumvark.Design
import Lumvark.Shell

// A project's cover: one of four pictures by the project's place in the state document
// (not the manual order), filled and clipped to rounded corners. 36 x 30 by default, or
// a square of `side`.
CoverImage {
    // The project record.
    property var p
    property real side: 0

    width: side > 0 ? side : 36
    height: side > 0 ? side : 30
    name: Shell.cover(p ? p.id : "", Shell.covers)
    radius: Shell.coverRadius(side)
    symbolColor: Color.secondary(palette.windowText)
    Accessible.ignored: true
}
