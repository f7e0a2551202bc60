import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Sheets

// Stands in for the new-project and binding forms until they exist: their heading and a
// way out.
PanelSurface {
    id: surface
    objectName: "sheetPlaceholder"
    property string title
    property string symbol

    ColumnLayout {
        width: parent.width
        spacing: 20
        PanelHeading {
            Layout.fillWidth: true
            title: surface.title
            symbol: surface.symbol
        }
        Text {
            Layout.fillWidth: true
            text: Session.l("即将推出", "Coming soon")
            wrapMode: Text.Wrap
            color: Kit.secondary(surface.palette.windowText)
        }
        PanelButtons {
            Layout.fillWidth: true
            label: Session.l("好", "OK")
            valid: true
            cancel: false
            onSubmit: Session.sheet = ""
        }
    }
}
