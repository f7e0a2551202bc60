import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Lumvark.Core
import Lumvark.Design
import Lumvark.Conversation

// The preview sheet of staged attachments: every record of `file`'s "files", in order, as
// text with clickable web links or as the image. The composer hosts it and closes it on
// `dismiss`:   Preview { file: { "id": record.id, "files": [record] }; onDismiss: ... }
Item {
    id: preview
    objectName: "preview"
    property var file
    signal dismiss()

    implicitWidth: 640
    implicitHeight: 500

    Shortcut {
        sequence: "Esc"
        onActivated: preview.dismiss()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Item { Layout.fillWidth: true }
            DesktopButton {
                objectName: "previewClose"
                Accessible.name: Texts.l(Session.lang, "关闭", "Close")
                onClicked: preview.dismiss()
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: 22
                    color: Kit.secondary(preview.palette.windowText)
                }
            }
        }

        ListView {
            id: body
            objectName: "previewBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: Attachments.records(preview.file)
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
            }

            delegate: Column {
                id: record
                required property var modelData
                readonly property var entry: Attachments.entry(modelData, record.palette.highlight)
                width: ListView.view.width
                spacing: 8

                PlainText {
                    x: 16
                    width: parent.width - 32
                    text: record.modelData.str("name")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    color: record.palette.windowText
                }

                TextEdit {
                    objectName: "previewText"
                    visible: record.entry.kind === "text"
                    width: parent.width
                    padding: 16
                    readOnly: true
                    selectByMouse: true
                    persistentSelection: true
                    textFormat: TextEdit.RichText
                    text: visible ? record.entry.html : ""
                    wrapMode: TextEdit.Wrap
                    font.family: Attachments.monospace
                    font.pixelSize: 13
                    color: record.palette.windowText
                    selectionColor: Kit.fade(record.palette.highlight, 0.6)
                    onLinkActivated: (link) => Links.open(link)
                    HoverHandler {
                        cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
                    }
                }

                Image {
                    id: picture
                    objectName: "previewImage"
                    visible: record.entry.kind === "image" && status === Image.Ready
                    width: parent.width
                    height: visible && implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
                    source: record.entry.kind === "image" ? record.entry.image : ""
                    sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    cache: false
                    smooth: true
                }

                PlainText {
                    objectName: "previewUnavailable"
                    x: 16
                    visible: record.entry.kind === "image" && picture.status === Image.Error
                    text: Texts.l(Session.lang, "无法预览", "Preview unavailable")
                    font.pixelSize: 13
                    color: Kit.secondary(record.palette.windowText)
                }
            }
        }
    }
}
