pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell

// The title row of an inspector screen: the large title, the screen's one-line subtitle
// and its action buttons (from the page's Inspector).
RowLayout {
    id: row
    property string label
    property string detail
    // [{key, label, symbol, primary}]
    property var actions: []
    signal triggered(string key)

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 11
        PlainText {
            objectName: "inspectTitle"
            text: row.label
            color: row.palette.windowText
            font.pixelSize: 32
            font.weight: Font.DemiBold
            font.letterSpacing: -0.7
            Accessible.role: Accessible.Heading
        }
        PlainText {
            objectName: "inspectDetail"
            Layout.fillWidth: true
            text: row.detail
            textFormat: Text.PlainText
            color: Color.secondary(row.palette.windowText)
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Row {
        Layout.alignment: Qt.AlignVCenter
        spacing: 8
        // The screen's one or two fixed buttons.
        Repeater {
            model: row.actions
            delegate: DeskAction {
                required property var modelData
                objectName: "action-" + modelData.key
                primary: modelData.primary
                symbol: modelData.symbol
                text: modelData.label
                onClicked: row.triggered(modelData.key)
            }
        }
    }
}
