import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Conversation
import Lumvark.Design

// The toolbar's middle: on the home page the project menu, on the chat screen a divider,
// then the model menu; roomy when `expanded`, else compact.
RowLayout {
    id: actions
    required property Composer logic
    property bool inline: false
    property bool expanded: true

    spacing: expanded ? 16 : 10

    Rectangle {
        visible: !actions.inline
        implicitWidth: 1
        implicitHeight: 18
        color: Color.fade(actions.palette.windowText, 0.14)
    }
    ProjectMenuButton {
        objectName: "projectMenu"
        visible: actions.inline
        logic: actions.logic
        expanded: actions.expanded
    }
    ModelMenuButton {
        objectName: "modelMenuButton"
        logic: actions.logic
        maximumWidth: actions.expanded ? 242 : 164
        Layout.maximumWidth: maximumWidth
    }
}
