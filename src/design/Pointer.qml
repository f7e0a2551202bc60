import QtQuick

// The pointer over a control (lvPointer): the pointing hand, or the open hand with
// `grip: true`, and the arrow while the control is disabled. Put it inside the control:
//   Rectangle { ...; Pointer {} }      SortHandle { Pointer { grip: true } }
HoverHandler {
    property bool grip: false
    enabled: parent ? parent.enabled : true
    cursorShape: grip ? Qt.OpenHandCursor : Qt.PointingHandCursor
}
