import QtQuick
import QtQuick.Controls as C
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Lumvark.Core
import Lumvark.Design
import Lumvark.Shell
import Lumvark.Conversation

// The message composer: one rounded box with the attachments, the vision warning, the
// growing text field, the context line and the toolbar, and the skill menu hanging off it.
// What it shows and allows comes from its Composer; the draft lives in the session.
Item {
    id: chat
    objectName: "composer"
    property bool inline: false
    property bool skillsBelow: false
    property ChatDraft draft
    property bool options: false
    property bool resumeTyping: false
    property bool dropReady: false
    readonly property bool dark: palette.window.hslLightness < 0.5
    readonly property color primary: palette.windowText
    readonly property color secondary: Color.secondary(palette.windowText)
    readonly property alias logic: logic
    readonly property alias field: field

    // Room above and below the box for its shadow; hosts that place the box itself subtract it.
    readonly property real shadowRoom: 8
    readonly property real boxHeight: box.height

    implicitWidth: 640
    implicitHeight: box.height + 2 * shadowRoom

    // The item shown in the preview sheet: {id, files: [record]}, or null.
    property var previewItem: null

    AttachmentStaging {
        id: staging
        draft: chat.draft
    }

    Composer {
        id: logic
        draft: chat.draft
        inline: chat.inline
        skillsBelow: chat.skillsBelow
        onFocusText: field.forceActiveFocus()
        onBlurText: field.focus = false
    }

    // A new chat on the chat screen takes the focus once it is on screen; the home page and
    // an existing chat never take it by themselves.
    Component.onCompleted: {
        if (!inline && Session.thread === "")
            Qt.callLater(() => { // qmllint disable type
                if (Session.screen === "chat" && Session.sheet === "")
                    field.forceActiveFocus()
            })
    }
    // Quick search gives the focus back to the field that had it, unless it opened another
    // chat or a sheet is open.
    Connections {
        target: Session
        function onFindingChanged() {
            if (Session.finding) {
                if (field.activeFocus)
                    chat.resumeTyping = true
            } else if (chat.resumeTyping) {
                chat.resumeTyping = false
                Qt.callLater(() => { // qmllint disable type
                    if (chat.draft === Session.composer && Session.sheet === "")
                        field.forceActiveFocus()
                })
            }
        }
    }

    DropShadow {
        anchors.fill: box
        source: box
        visible: GraphicsInfo.api !== GraphicsInfo.Software
        color: Qt.rgba(0, 0, 0, chat.dark ? 0.14 : 0.04)
        radius: 19
        samples: 39
        verticalOffset: 9
    }

    Rectangle {
        id: box
        objectName: "composerBox"
        y: chat.shadowRoom
        width: parent.width
        height: rows.implicitHeight + 34
        radius: 21
        gradient: Gradient {
            GradientStop { position: 0; color: chat.dark ? Color.rgb(0x19191F) : "white" }
            GradientStop {
                position: 1
                color: !chat.dark ? Color.rgb(0xFCFCFF) : chat.inline ? Color.rgb(0x211E26) : Color.rgb(0x19191F)
            }
        }

        DropArea {
            anchors.fill: parent
            keys: ["text/uri-list"]
            onEntered: drag => chat.dropReady = drag.hasUrls
            onExited: chat.dropReady = false
            onDropped: drop => {
                chat.dropReady = false
                // Answered before the files are read: what can be told at once decides.
                const urls = drop.urls
                if (!staging.admitsDrop(urls, logic.images)) {
                    drop.accepted = false
                    logic.refuseFiles()
                    return
                }
                drop.accept(Qt.CopyAction)
                staging.stage(urls, logic.images)
            }
        }

        ColumnLayout {
            id: rows
            x: 17
            y: 17
            width: parent.width - 34
            spacing: 7

            ListView {
                id: strip
                objectName: "attachments"
                visible: chat.draft !== null && chat.draft.files.length > 0
                enabled: chat.draft !== null && !chat.draft.sending
                Layout.fillWidth: true
                Layout.preferredHeight: 46
                Layout.bottomMargin: chat.inline ? 9 : 0
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: chat.draft ? chat.draft.files : []
                delegate: DraftMaterial {
                    required property var modelData
                    file: modelData
                    onOpen: chat.previewItem = { id: modelData.id, files: [modelData] }
                    onRemove: logic.removeFile(modelData.id)
                }
            }

            PlainText {
                objectName: "visionWarning"
                visible: logic.needsVision
                text: Texts.l(Session.lang, "请选择支持图片的模型", "Choose a model with vision")
                color: Session.accent
                font.pixelSize: 12
            }

            C.ScrollView {
                id: scroller
                Layout.fillWidth: true
                readonly property real lineHeight: Math.ceil(fontInfo.height)
                Layout.preferredHeight: Math.max(chat.inline ? 73 : 50,
                                                 Math.min(field.implicitHeight, lineHeight * 8 + field.topPadding + field.bottomPadding))
                FontMetrics { id: fontInfo; font: field.font }

                C.TextArea {
                    id: field
                    objectName: "message"
                    text: chat.draft ? chat.draft.text : ""
                    enabled: chat.draft !== null && !chat.draft.sending
                    placeholderText: logic.hint
                    placeholderTextColor: chat.dark ? Color.rgb(0xA5A5B4) : Color.rgb(0x646478)
                    color: chat.primary
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: chat.inline ? 16 : 15
                    leftPadding: 5
                    rightPadding: 5
                    topPadding: 5
                    bottomPadding: 0
                    background: null
                    selectByMouse: true
                    Accessible.name: "message"
                    onTextChanged: {
                        if (chat.draft && chat.draft.text !== text) {
                            chat.draft.text = text
                            logic.textEdited()
                        }
                    }

                    // The skill menu's keys reach it before the text: not while an input method
                    // composes, not with a modifier held, not behind quick search or a sheet.
                    Keys.priority: Keys.BeforeItem
                    Keys.onPressed: event => {
                        const mods = event.modifiers & ~(Qt.KeypadModifier | Qt.GroupSwitchModifier)
                        const composing = field.preeditText !== ""
                        if (skills.visible && !composing && mods === Qt.NoModifier) {
                            if (event.key === Qt.Key_Tab) { logic.selectSkill(); event.accepted = true; return }
                            if (event.key === Qt.Key_Escape) { logic.dismissSkills(); event.accepted = true; return }
                            if (event.key === Qt.Key_Down) { logic.moveSkill(1); event.accepted = true; return }
                            if (event.key === Qt.Key_Up) { logic.moveSkill(-1); event.accepted = true; return }
                        }
                        if ((event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) || composing)
                            return
                        event.accepted = true
                        if (mods & Qt.ShiftModifier)
                            chat.insertLineFeed()
                        else if (mods & Qt.ControlModifier)
                            chat.sendShortcut()
                        else if (mods === Qt.NoModifier && logic.submit())
                            chat.insertLineFeed()
                    }
                }
            }

            DesktopButton {
                objectName: "contextLine"
                visible: logic.contextLine !== ""
                Layout.maximumWidth: rows.width
                text: logic.contextLine
                color: Session.accent
                font.pixelSize: 12
                onClicked: if (logic.contextAction()) chat.options = true
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }

            RowLayout {
                id: toolbar
                Layout.fillWidth: true
                spacing: 12

                DesktopButton {
                    objectName: "attach"
                    implicitWidth: 24
                    implicitHeight: 32
                    symbol: "paperclip"
                    font.pixelSize: 15
                    color: chat.secondary
                    enabled: chat.draft !== null && chat.draft.files.length < 5 && !chat.draft.sending
                    onClicked: picker.open()
                    Accessible.name: Texts.l(Session.lang, "添加附件", "Attach files")
                    Accessible.onPressAction: clicked()
                }

                DesktopActions {
                    id: actions
                    logic: logic
                    inline: chat.inline
                    // The roomy row whenever it fits beside the fixed controls.
                    expanded: toolbar.width - 24 - 36 - optionsButton.minimumWidth - 4 * toolbar.spacing - 2 >= measure.implicitWidth
                    Layout.maximumWidth: expanded ? implicitWidth : toolbar.width - 24 - 36 - optionsButton.minimumWidth - 4 * toolbar.spacing - 2
                }
                DesktopActions {
                    id: measure
                    visible: false
                    logic: logic
                    inline: chat.inline
                    expanded: true
                }

                Item { Layout.fillWidth: true; Layout.minimumWidth: 2 }

                OptionsButton {
                    id: optionsButton
                    objectName: "optionsButton"
                    logic: logic
                    onClicked: chat.options = true
                    // The text goes first when the row is narrow.
                    showText: toolbar.width - actions.width - 24 - 36 - 4 * toolbar.spacing - 2 >= fullWidth
                }

                SendButton {
                    objectName: logic.stopShown ? "stop" : "send"
                    symbol: logic.stopShown ? "stop.fill" : "arrow.up"
                    enabled: logic.stopShown ? logic.stopEnabled : logic.enabled
                    Accessible.name: logic.stopShown ? "stop" : "send"
                    onClicked: logic.stopShown ? logic.stop() : logic.requestSend()
                }
            }
        }

        Rectangle {
            objectName: "composerBorder"
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: 1
            border.color: chat.dropReady ? Session.accent
                        : field.activeFocus ? Color.fade(Session.accent, 0.55)
                        : Color.fade(chat.primary, 0.18)
        }
    }

    SkillMenu {
        id: skills
        objectName: "skillMenu"
        logic: logic
        z: 2
        rows: chat.skillsBelow ? 4 : 5
        visible: logic.skillMatches.length > 0 && !Session.finding && Session.sheet === ""
        x: box.x
        y: chat.skillsBelow ? box.y + box.height + 8 : box.y - height - 8
    }

    // The send button's shortcut while the focus is elsewhere in the window; in the text
    // field the field itself catches it, since Linux text fields take shortcuts first.
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        context: Qt.WindowShortcut
        enabled: chat.visible && chat.enabled && !field.activeFocus && !logic.stopShown && logic.enabled
        onActivated: logic.requestSend()
    }

    function insertLineFeed() {
        field.remove(field.selectionStart, field.selectionEnd)
        field.insert(field.cursorPosition, "\n")
        field.forceActiveFocus()
    }
    function sendShortcut() {
        if (!logic.stopShown && logic.enabled)
            logic.requestSend()
    }

    OptionsSheet {
        id: optionsSheet
        // On the overlay it would take the window's palette, not the app's light or dark one.
        palette: chat.palette
        logic: logic
        visible: chat.options
        onClosed: chat.options = false
    }

    Alert {
        id: confirmAlert
        host: chat
        title: Texts.l(Session.lang, "允许本轮修改项目文件", "Allow edits in this project for one turn")
        cancelText: Texts.l(Session.lang, "取消", "Cancel")
        confirmText: Texts.l(Session.lang, "允许", "Allow")
        visible: logic.confirm
        onClosed: logic.confirm = false
        onConfirmed: logic.send()
    }

    AttachmentPicker {
        id: picker
        images: logic.images
        onPicked: urls => staging.stage(urls, logic.images)
    }

    Loader {
        active: chat.previewItem !== null
        sourceComponent: PreviewSheet {
            palette: chat.palette
            file: chat.previewItem
            onClosed: chat.previewItem = null
        }
    }
}
