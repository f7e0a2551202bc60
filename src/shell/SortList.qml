import QtQuick

// The scrolling list of a SortRegion. A ListView takes mouse drags to flick on the desktop,
// which would steal a row's drag: it only scrolls by wheel and touchpad here, and shows no
// scroll bars.
ListView {
    id: list
    interactive: false
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    // A wheel notch scrolls three lines of 20.
    function scrollBy(dy) {
        const top = list.originY - list.topMargin
        const bottom = Math.max(top, list.originY + list.contentHeight + list.bottomMargin - list.height)
        list.contentY = Math.max(top, Math.min(bottom, list.contentY - dy))
    }

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const dy = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 60
            list.scrollBy(dy)
        }
    }
}
