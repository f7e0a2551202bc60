import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Signin

// The credentials form of the sign-in screen: title, e-mail, password, the e-mailed code
// row with its send button, submit, and the method and account switches. Its rules live in
// `form` (SignInForm).
ColumnLayout {
    id: root
    required property SignInForm form
    readonly property color primary: palette.windowText
    readonly property color secondary: Kit.secondary(primary)

    spacing: 18
    enabled: !form.busy && !form.sending

    component Caption: PlainText {
        font.pixelSize: 11
        color: root.secondary
    }

    PlainText {
        objectName: "formTitle"
        text: root.form.create ? Texts.l(Session.lang, "创建账户", "Create account") : Texts.l(Session.lang, "欢迎回来", "Welcome back")
        font.pixelSize: 22
        font.bold: true
        color: root.primary
        Layout.bottomMargin: 8
    }

    ColumnLayout {
        spacing: 7
        Layout.fillWidth: true
        Caption { text: Texts.l(Session.lang, "邮箱", "Email") }
        PlainField {
            id: emailField
            objectName: "email"
            Accessible.name: "email"
            Layout.fillWidth: true
            mail: true
            placeholderText: "name@example.com"
            text: root.form.email
            onTextEdited: root.form.email = text
        }
    }

    ColumnLayout {
        visible: !root.form.byCode
        spacing: 7
        Layout.fillWidth: true
        Caption { text: Texts.l(Session.lang, "密码", "Password") }
        PlainField {
            id: passwordField
            objectName: "password"
            Accessible.name: "password"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: root.form.create ? Texts.l(Session.lang, "至少 10 个字符", "At least 10 characters") : "••••••••••"
            text: root.form.password
            onTextEdited: root.form.password = text
            onAccepted: root.form.passwordReturn()
        }
    }

    ColumnLayout {
        objectName: "codeRow"
        visible: root.form.needsCode
        spacing: 7
        Layout.fillWidth: true
        Caption { text: Texts.l(Session.lang, "邮箱验证码", "Email code") }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            PlainField {
                id: codeField
                objectName: "emailCode"
                Accessible.name: "emailCode"
                Layout.fillWidth: true
                placeholderText: Texts.l(Session.lang, "6 位数字", "6 digits")
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData
                text: root.form.code
                onTextEdited: root.form.code = text
                onAccepted: root.form.enter()
                onActiveFocusChanged: root.form.codeFocused = activeFocus
            }
            DesktopButton {
                objectName: "sendCode"
                Accessible.name: "sendCode"
                Layout.minimumHeight: 40
                Layout.preferredWidth: implicitWidth
                text: root.form.sendLabel
                font.pixelSize: 11
                color: root.form.sendReady ? Session.accent : root.secondary
                enabled: root.form.sendEnabled
                onClicked: root.form.sendCode()
            }
        }
    }

    Strong {
        id: submit
        objectName: "submit"
        Accessible.name: "submit"
        enabled: !root.form.busy
        text: root.form.create ? Texts.l(Session.lang, "创建账户", "Create account") : Texts.l(Session.lang, "登录", "Sign in")
        onClicked: root.form.enter()
        // Sized by its row, not by childrenRect: the centred row's position follows this
        // item's size, which would loop back into childrenRect. (No id: the content item is deferred.)
        contentItem: Item {
            implicitWidth: children[0].implicitWidth
            implicitHeight: children[0].implicitHeight
            Row {
                anchors.centerIn: parent
                spacing: 8
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: submit.text
                    font: submit.font
                    color: "black"
                }
                BusyIndicator {
                    objectName: "submitSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.form.busy
                    running: visible
                    implicitWidth: 16
                    implicitHeight: 16
                    // The Basic style insets its ring by 6 and draws it in "dark".
                    padding: 0
                    palette.dark: "black"
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !root.form.busy
                    name: "arrow.right"
                    weight: "bold"
                    size: submit.font.pixelSize
                    color: "black"
                }
            }
        }
    }

    RowLayout {
        id: switches
        readonly property bool both: !root.form.create && Session.codeLogin
        Layout.fillWidth: true
        Item { Layout.fillWidth: true; visible: !switches.both }
        DesktopButton {
            objectName: "loginMethod"
            Accessible.name: "loginMethod"
            visible: switches.both
            text: root.form.byCode ? Texts.l(Session.lang, "密码登录", "Use password") : Texts.l(Session.lang, "验证码登录", "Use email code")
            color: root.secondary
            onClicked: root.form.switchMethod()
        }
        Item { Layout.fillWidth: true; visible: switches.both }
        DesktopButton {
            objectName: "switchLogin"
            Accessible.name: "switchLogin"
            text: root.form.create ? Texts.l(Session.lang, "返回登录", "Back to sign in") : Texts.l(Session.lang, "创建账户", "Create account")
            color: Session.accent
            onClicked: root.form.switchAccount()
        }
        // Alone, the account switch sits in the middle.
        Item { Layout.fillWidth: true; visible: !switches.both }
    }

    Connections {
        target: root.form
        function onFocusCode() { codeField.forceActiveFocus() }
    }

    // Opening the step puts the cursor where typing starts: the e-mail, else the secret.
    onVisibleChanged: {
        if (!visible)
            return
        if (root.form.email === "" || !passwordField.visible)
            emailField.forceActiveFocus()
        else
            passwordField.forceActiveFocus()
    }
}
