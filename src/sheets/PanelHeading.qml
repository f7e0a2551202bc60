import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design

// A sheet form's heading: the symbol in the accent colour, the title, and the close button
// (Escape reaches it through the sheet's own close policy).
//   PanelHeading { title: "Create team"; symbol: "person.2" }
RowLayout {
    id: heading
    property string title
    property string symbol
    spacing: 10

    Icon {
        Layout.alignment: Qt.AlignVCenter
        name: heading.symbol
        size: 18
        color: Session.accent
    }
    PlainText {
        objectName: "panelTitle"
        Layout.fillWidth: true
        text: heading.title
        elide: Text.ElideRight
        font.pixelSize: 19
        font.weight: Font.DemiBold
        color: heading.palette.windowText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item { Layout.minimumWidth: 2 }
    DesktopButton {
        id: close
        objectName: "panelClose"
        implicitWidth: 30
        implicitHeight: 30
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                name: "xmark"
                size: 13
                weight: "medium"
                color: close.hovered ? close.palette.windowText : Kit.secondary(close.palette.windowText)
            }
        }
        background: Rectangle {
            radius: 8
            color: Kit.fade(close.palette.windowText, close.hovered ? 0.08 : 0)
        }
        Accessible.name: Texts.l(Session.lang, "关闭", "Close")
        Tip {
            text: close.Accessible.name
            shown: close.hovered
        }
        onClicked: Session.sheet = ""
    }
}
