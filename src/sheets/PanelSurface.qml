import QtQuick
import QtQuick.Controls

// Wraps a whole sheet form: 24 px of padding, 13 px text, a fixed width (424 unless
// `formWidth` says otherwise) and its own height; it takes no input while `working`.
// The sheet reads `working` to refuse Escape and clicks outside meanwhile.
//   PanelSurface { working: form.working; ColumnLayout { ... } }
Pane {
    id: surface
    property bool working: false
    property real formWidth: 424

    implicitWidth: formWidth
    padding: 24
    font.pixelSize: 13
    enabled: !working
    background: null
}
