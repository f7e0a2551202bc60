import QtQuick
import Lumvark.Design
import Lumvark.Shell

// The container of one reorderable list. Its drag state (`map`) is shared by every row
// inside: give each row's SortTarget and SortHandle `map: region.map`. The region's own
// rectangle is where a drop may land.
//   SortRegion { id: region; SortList { ... delegate: ... SortTarget { map: region.map ... } } }
Item {
    id: region
    readonly property SortMap map: SortMap {
        region: region
        reduceMotion: Motion.reduced
    }
}
