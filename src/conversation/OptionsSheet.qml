import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Conversation

// "Context and access": the project file, the reasoning effort, edits for one turn and
// sharing of a new chat. It keeps nothing of its own: every choice goes to the draft or to
// the composer's edit flag at once.
C.Popup {
    id: sheet
    // The window's shortcuts wait while it is open.
    readonly property OpenPopup tracker: OpenPopup { open: sheet.visible }
    required property Composer logic
    property ChatDraft draft: logic.draft

    parent: C.Overlay.overlay
    anchors.centerIn: parent
    width: 360
    height: Math.max(360, content.implicitHeight + 40)
    modal: true
    focus: true
    padding: 20
    closePolicy: C.Popup.CloseOnEscape | C.Popup.CloseOnPressOutside
    C.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.28) }
    background: Rectangle {
        radius: 14
        color: sheet.palette.base
        border.width: 1
        border.color: Color.fade(sheet.palette.windowText, 0.12)
    }

    // One rounded group of rows, as a grouped form draws its sections.
    component Group: Rectangle {
        default property alias rows: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 24
        radius: 10
        color: Color.fade(sheet.palette.windowText, 0.045)
        border.width: 1
        border.color: Color.fade(sheet.palette.windowText, 0.06)
        ColumnLayout {
            id: column
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 12
        }
    }

    ColumnLayout {
        id: content
        objectName: "optionsContent"
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            PlainText {
                text: Texts.l(Session.lang, "上下文与权限", "Context and access")
                color: sheet.palette.windowText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            DesktopButton {
                objectName: "optionsDone"
                text: Texts.l(Session.lang, "完成", "Done")
                color: Session.accent
                font.weight: Font.DemiBold
                onClicked: sheet.close()
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
        }

        PlainText {
            text: Texts.l(Session.lang, "项目引用", "Project context")
            color: Color.secondary(sheet.palette.windowText)
            font.pixelSize: 11
            font.weight: Font.DemiBold
            Layout.topMargin: 8
            Layout.leftMargin: 4
        }
        Group {
            OptionPicker {
                objectName: "filePicker"
                Layout.fillWidth: true
                title: Texts.l(Session.lang, "文件", "File")
                options: sheet.logic.files
                value: sheet.draft ? sheet.draft.ref : ""
                onPicked: value => { if (sheet.draft) sheet.draft.ref = value }
            }
        }

        PlainText {
            text: Shell.agentName(sheet.logic.agent.id)
            color: Color.secondary(sheet.palette.windowText)
            font.pixelSize: 11
            font.weight: Font.DemiBold
            Layout.topMargin: 8
            Layout.leftMargin: 4
        }
        Group {
            OptionPicker {
                objectName: "effortPicker"
                Layout.fillWidth: true
                visible: sheet.logic.efforts.length > 0
                title: Texts.l(Session.lang, "推理强度", "Reasoning")
                options: sheet.logic.efforts
                value: sheet.draft ? sheet.draft.effort : ""
                onPicked: value => { if (sheet.draft) sheet.draft.effort = value }
            }
            OptionToggle {
                objectName: "editSwitch"
                Layout.fillWidth: true
                visible: sheet.logic.canEdit
                text: Texts.l(Session.lang, "本轮允许编辑", "Edit for one turn")
                checked: sheet.logic.edit
                onToggled: sheet.logic.edit = checked
            }
            PlainText {
                objectName: "readOnly"
                visible: !sheet.logic.canEdit
                text: Texts.l(Session.lang, "只读", "Read only")
                color: sheet.palette.windowText
                font.pixelSize: 13
            }
            OptionToggle {
                objectName: "shareSwitch"
                Layout.fillWidth: true
                visible: sheet.logic.shareOffered
                text: Texts.l(Session.lang, "与项目成员共享会话和附件", "Share chat and files with project members")
                checked: sheet.draft ? sheet.draft.shared : false
                onToggled: if (sheet.draft) sheet.draft.shared = checked
            }
        }
        Item { Layout.fillHeight: true }
    }
}
