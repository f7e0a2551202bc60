import QtQuick
import Lumvark.Core
import Lumvark.Design
import Lumvark.Conversation

// One staged attachment in the composer: its thumbnail (or a document symbol), name, kind
// and size. A click opens the preview, the cross removes it; the composer does both:
//   DraftMaterial { file: record; onOpen: ...; onRemove: ... }
Item {
    id: chip
    objectName: "draftMaterial"
    property var file
    readonly property string name: file ? file.str("name") : ""
    readonly property bool hover: pointer.hovered
    readonly property bool hasThumb: thumb.status === Image.Ready
    signal open()
    signal remove()

    implicitWidth: row.implicitWidth + 10
    implicitHeight: 46

    Rectangle {
        anchors.fill: parent
        radius: 11
        color: Color.fade(chip.palette.windowText, 0.05)
    }

    Row {
        id: row
        x: 5
        y: 5
        height: 36
        spacing: 3

        DesktopButton {
            objectName: "materialOpen"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: Texts.l(Session.lang, "预览 ", "Preview ") + chip.name
            onClicked: chip.open()
            implicitWidth: openRow.implicitWidth
            implicitHeight: openRow.implicitHeight
            // The label is a plain child: ids inside a deferred contentItem are not allowed.
            contentItem: Item {}
            Row {
                id: openRow
                spacing: 8
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 34
                    Image {
                        id: thumb
                        objectName: "materialThumb"
                        anchors.fill: parent
                        source: Attachments.thumbnail(chip.file)
                        sourceSize.width: 88
                        sourceSize.height: 88
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: false
                        smooth: true
                        mipmap: true
                        visible: chip.hasThumb
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: !chip.hasThumb
                        name: "doc.text"
                        size: 18
                        color: Color.secondary(chip.palette.windowText)
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    width: Math.min(112, Math.max(nameText.implicitWidth, kindText.implicitWidth))
                    PlainText {
                        id: nameText
                        width: parent.width
                        text: chip.name
                        textFormat: Text.PlainText
                        font.pixelSize: 13 // 12.5, rounded: pixel sizes are whole
                        font.weight: Font.Medium
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: chip.palette.windowText
                    }
                    PlainText {
                        id: kindText
                        objectName: "materialKind"
                        width: parent.width
                        text: Attachments.kindLine(chip.file)
                        textFormat: Text.PlainText
                        font.pixelSize: 11 // 10.5, rounded
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Color.secondary(chip.palette.windowText)
                    }
                }
            }
        }

        DesktopButton {
            objectName: "materialRemove"
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 32
            Accessible.name: Texts.l(Session.lang, "移除 ", "Remove ") + chip.name
            onClicked: chip.remove()
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 11
                    weight: "medium"
                    color: Color.secondary(chip.palette.windowText)
                }
            }
        }
    }

    // The frame is drawn over the content, inside the chip, and takes no clicks.
    Rectangle {
        anchors.fill: parent
        radius: 11
        color: "transparent"
        border.width: 1
        border.color: Color.fade(chip.palette.windowText, chip.hover ? 0.32 : 0.1)
    }

    HoverHandler {
        id: pointer
    }
}
