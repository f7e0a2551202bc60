import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design

// Placeholder of the sheet router until the sheets land: names its form and closes.
Pane {
    id: panel
    objectName: "panel"
    readonly property string action: Session.sheet.split(":")[0]
    padding: 24
    implicitWidth: 420
    background: Item {}

    ColumnLayout {
        width: panel.availableWidth
        spacing: 16
        PlainText {
            text: panel.action
            color: panel.palette.windowText
            font.pixelSize: 17
            font.bold: true
        }
        DesktopButton {
            text: Texts.l(Session.lang, "取消", "Cancel")
            onClicked: Session.sheet = ""
        }
    }
}
