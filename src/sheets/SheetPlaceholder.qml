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
    property alias key: router.key

    SheetRouter { id: router }

    ColumnLayout {
        width: parent.width
        spacing: 20
        PanelHeading {
            Layout.fillWidth: true
            title: router.title
            symbol: router.route === "bind" ? "laptopcomputer" : "folder.badge.plus"
        }
        PlainText {
            Layout.fillWidth: true
            text: Texts.l(Session.lang, "即将推出", "Coming soon")
            wrapMode: Text.Wrap
            color: Kit.secondary(surface.palette.windowText)
        }
        PanelButtons {
            Layout.fillWidth: true
            label: Texts.l(Session.lang, "好", "OK")
            valid: true
            cancel: false
            onSubmit: Session.sheet = ""
        }
    }
}
