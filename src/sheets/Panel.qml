import QtQuick
import Lumvark.App
import Lumvark.Core
import Lumvark.Design
import Lumvark.Sheets

// The sheet's root for one key: the new-project form, the binding form or one of the small
// forms, on the sheet's background. `working` tells the sheet to refuse being dismissed.
Rectangle {
    id: panel
    objectName: "panel"
    property string key
    readonly property bool working: view.item ? view.item.working : false
    readonly property alias router: router

    implicitWidth: view.implicitWidth
    implicitHeight: view.implicitHeight
    color: Appearance.dark ? Kit.rgb(0x1A1A21) : Kit.rgb(0xFFFFFF)

    SheetRouter {
        id: router
        key: panel.key
    }

    Loader {
        id: view
        objectName: "panelView"
        anchors.fill: parent
        focus: true
        sourceComponent: router.route === "form" ? formPanel : placeholder
    }

    Component {
        id: formPanel
        FormPanel { key: panel.key }
    }
    Component {
        id: placeholder
        SheetPlaceholder {
            title: router.title
            symbol: router.route === "bind" ? "laptopcomputer" : "folder.badge.plus"
        }
    }
}
