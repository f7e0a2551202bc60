import QtQuick
import QtQuick.Controls as C
import Lumvark.Conversation

// The open chat's conversation, drawn by the transcript page in a web view. It takes all
// the room it gets; `inset` is the height the composer covers at its bottom, and the page
// sets `zoomed` to hide the composer. The web engine loads with the first transcript shown.
Item {
    id: transcript
    objectName: "transcript"
    property real inset: 0
    property bool zoomed: false
    property bool light: false
    readonly property alias coordinator: coordinator
    readonly property alias web: web

    TranscriptCoordinator {
        id: coordinator
        inset: transcript.inset
        light: transcript.light
        onZoomedChanged: transcript.zoomed = zoomed
    }
    onZoomedChanged: coordinator.zoomed = zoomed

    Loader {
        id: web
        objectName: "transcriptWeb"
        anchors.fill: parent
        // Without a prepared web engine (some tests) the transcript stays empty.
        active: coordinator.engineReady && !coordinator.broken
        source: "TranscriptWeb.qml"
        onLoaded: item.coordinator = coordinator
    }

    C.BusyIndicator {
        objectName: "transcriptSpinner"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -transcript.inset / 2
        width: 22
        height: 22
        visible: coordinator.spinning
        running: visible
    }
}
