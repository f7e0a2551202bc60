import QtQuick
import Lumvark.Design
import QtQuick.Controls as C

// A popover below its trigger (its arrow on the trigger's bottom edge): closes on a click
// outside or Escape. Put it inside the trigger and give it content:
//   Popover { width: 238; padding: 7; ColumnLayout { ... } }
C.Popup {
    id: pop
    readonly property real arrow: 7
    readonly property OpenPopup tracker: OpenPopup { open: pop.visible }

    y: parent ? parent.height + arrow + 2 : 0
    // Centred under the trigger, kept inside the window.
    x: {
        if (!parent)
            return 0
        const wanted = (parent.width - width) / 2
        const window = parent.Window.window
        if (!window)
            return wanted
        const left = parent.mapToItem(null, 0, 0).x
        return Math.max(8 - left, Math.min(wanted, window.width - 8 - width - left))
    }
    // Popups take the window's palette otherwise, not the app's light or dark one.
    palette: parent ? parent.palette : undefined
    closePolicy: C.Popup.CloseOnEscape | C.Popup.CloseOnPressOutsideParent
    focus: true
    topPadding: padding + arrow

    background: Item {
        readonly property real tip: pop.parent ? pop.parent.width / 2 - pop.x : width / 2
        Rectangle {
            // The arrow: a turned square whose upper half shows above the body.
            width: pop.arrow * Math.SQRT2
            height: width
            rotation: 45
            x: parent.tip - width / 2
            y: pop.arrow - height / 2
            color: pop.palette.base
            border.width: 1
            border.color: Color.fade(pop.palette.windowText, 0.14)
        }
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: pop.arrow
            radius: 12
            color: pop.palette.base
            border.width: 1
            border.color: Color.fade(pop.palette.windowText, 0.14)
            // Under the arrow too, so it reads as one panel lifted off the page.
            Shadow {
                z: -2
                anchors.fill: parent
                radius: parent.radius
                dark: pop.palette.base.hslLightness < 0.5
            }
        }
        Rectangle {
            // Opens the body's top border under the arrow.
            x: parent.tip - pop.arrow + 1.5
            y: pop.arrow
            width: pop.arrow * 2 - 3
            height: 1.5
            color: pop.palette.base
        }
    }
}
