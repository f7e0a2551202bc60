import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Sheets

// One of the sheet's small forms, by its key: heading, input or scope, buttons; after an
// invite, the code to copy. Return submits, or copies a shown code.
PanelSurface {
    id: surface
    objectName: "formPanel"
    property alias key: form.key
    readonly property alias form: form
    working: form.working
    focus: true

    SheetForm { id: form }
    ScopeChoices {
        id: choices
        scope: form.scope
    }

    Keys.onReturnPressed: form.returnKey()
    Keys.onEnterPressed: form.returnKey()

    // Focus follows what the form shows: the field while editing, else the form itself.
    function settleFocus() {
        if (field.visible && field.enabled)
            field.forceActiveFocus()
        else
            surface.forceActiveFocus()
    }
    readonly property bool showingCode: form.code !== ""
    onShowingCodeChanged: Qt.callLater(settleFocus) // qmllint disable type
    onWorkingChanged: if (!working) Qt.callLater(settleFocus) // qmllint disable type
    Component.onCompleted: Qt.callLater(settleFocus) // qmllint disable type

    ColumnLayout {
        width: parent.width
        spacing: 20

        PanelHeading {
            Layout.fillWidth: true
            title: form.title
            symbol: form.symbol
        }

        ColumnLayout {
            objectName: "codeView"
            visible: form.code !== ""
            Layout.fillWidth: true
            spacing: 10
            PlainText {
                Layout.fillWidth: true
                text: Texts.l(Session.lang, "仅限受邀邮箱使用，24 小时内有效", "Only the invited email can use this code for 24 hours")
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Kit.secondary(surface.palette.windowText)
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: codeText.implicitHeight + 24
                radius: 10
                color: Kit.fade(surface.palette.windowText, 0.06)
                TextEdit {
                    id: codeText
                    objectName: "codeText"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: form.code
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    horizontalAlignment: TextEdit.AlignHCenter
                    font.family: "monospace"
                    font.pixelSize: 14
                    color: surface.palette.windowText
                    selectionColor: Kit.fade(Session.accent, 0.45)
                    selectedTextColor: surface.palette.windowText
                    Accessible.name: Texts.l(Session.lang, "邀请码", "Invite code")
                    // Return copies, whether the code or the form holds the focus.
                    Keys.onReturnPressed: form.returnKey()
                    Keys.onEnterPressed: form.returnKey()
                }
            }
            PanelButtons {
                objectName: "copyButtons"
                Layout.fillWidth: true
                label: Texts.l(Session.lang, "复制邀请码", "Copy code")
                valid: true
                working: false
                cancel: false
                onSubmit: form.copyCode()
            }
        }

        ColumnLayout {
            visible: form.code === "" && form.input !== ""
            Layout.fillWidth: true
            spacing: 8
            PlainText {
                text: form.input
                font.pixelSize: 13
                font.weight: Font.Medium
                color: surface.palette.windowText
            }
            PanelInput {
                id: field
                objectName: "panelField"
                Layout.fillWidth: true
                placeholderText: form.hint
                text: form.value
                invalid: form.tooLong
                inputMethodHints: form.mail ? Kit.mail : Qt.ImhNone
                Accessible.name: form.input
                onTextChanged: form.value = text
            }
            PlainText {
                objectName: "limitLine"
                visible: form.tooLong
                text: form.limitText
                font.pixelSize: 12
                color: "red"
            }
        }

        ColumnLayout {
            visible: form.code === "" && form.hasScope
            Layout.fillWidth: true
            spacing: 8
            PlainText {
                text: Texts.l(Session.lang, "访问范围", "Access scope")
                font.pixelSize: 13
                font.weight: Font.Medium
                color: surface.palette.windowText
            }
            ScopeMenu {
                Layout.fillWidth: true
                choices: choices
                onChosen: value => form.scope = value
            }
        }

        PanelButtons {
            objectName: "formButtons"
            visible: form.code === ""
            Layout.fillWidth: true
            label: form.buttonLabel
            valid: form.valid
            working: form.working
            onSubmit: form.submit()
        }
    }
}
