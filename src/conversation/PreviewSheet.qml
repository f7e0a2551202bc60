import QtQuick
import QtQuick.Controls as C
import Lumvark.Conversation

// The preview as a modal sheet over the window, opened as soon as it is made. The composer
// makes it while its preview item is set and clears the item on `closed`:
//   Loader { active: chat.previewItem !== null
//            sourceComponent: PreviewSheet { palette: chat.palette; file: chat.previewItem
//                                            onClosed: chat.previewItem = null } }
C.Popup {
    id: sheet
    objectName: "previewSheet"
    property var file

    parent: C.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: C.Popup.CloseOnEscape
    padding: 0
    width: 640
    height: 500
    // Later, so that a sheet made before its item joins a window still finds one.
    Component.onCompleted: Qt.callLater(sheet.open) // qmllint disable type

    background: Rectangle {
        radius: 14
        color: sheet.palette.base
        border.width: 1
        border.color: Qt.rgba(sheet.palette.windowText.r, sheet.palette.windowText.g, sheet.palette.windowText.b, 0.1)
    }
    contentItem: Preview {
        file: sheet.file
        onDismiss: sheet.close()
    }
}
