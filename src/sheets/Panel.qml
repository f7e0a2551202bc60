import QtQuick
import Lumvark.App
import Lumvark.Design
import Lumvark.Sheets

// The sheet's root for one key: the new-project form, the binding form or one of the small
// forms, on the sheet's background. `working` tells the sheet to refuse being dismissed.
Rectangle {
    id: panel
    objectName: "panel"
    property string key
    readonly property bool working: view.item ? (view.item as PanelSurface).working : false
    readonly property alias router: router

    implicitWidth: view.implicitWidth
    implicitHeight: view.implicitHeight
    color: Appearance.dark ? Kit.rgb(0x1A1A21) : Kit.rgb(0xFFFFFF)

    SheetRouter {
        id: router
        key: panel.key
    }

    // Built once: the key never changes for a panel.
    Loader {
        id: view
        objectName: "panelView"
        anchors.fill: parent
        focus: true
        Component.onCompleted: setSource(router.route === "project" ? "NewProject.qml"
                                         : router.route === "bind" ? "BindMac.qml" : "FormPanel.qml",
                                         {key: panel.key})
    }
}
