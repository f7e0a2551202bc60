import QtQuick

// A keyed list laid out in full inside the page's own scroll view: it does not scroll by
// itself, and its height is its content's.
ListView {
    interactive: false
    implicitHeight: contentHeight
    height: contentHeight
    spacing: 18
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: false
    // No current row: nothing to follow, so nothing moves.
    currentIndex: -1
    highlightFollowsCurrentItem: false
}
