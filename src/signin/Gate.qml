import QtQuick
import QtQuick.Layouts
import Lumvark.Core
import Lumvark.Design
import Lumvark.Signin

// The sign-in screen shown while nobody is signed in: the colour band, the language
// toggle, and a column with the landing step or the credentials form, plus the offline
// retry. Every size follows the window: W and H below are this item's size.
Item {
    id: gate
    objectName: "gate"
    property bool dark: true
    readonly property color primary: palette.windowText
    readonly property color secondary: Kit.secondary(primary)
    readonly property alias form: signIn

    focus: true

    SignInForm { id: signIn }

    // The step change's curve: ease-out, 0.2 s.
    component StepAnimation: NumberAnimation {
        duration: 200
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    // Return on the landing step needs the keyboard focus here.
    Component.onCompleted: forceActiveFocus()

    // Return on the landing step is the sign-in button.
    Keys.onReturnPressed: event => {
        if (!signIn.credentials) signIn.start(false); else event.accepted = false
    }
    Keys.onEnterPressed: event => {
        if (!signIn.credentials) signIn.start(false); else event.accepted = false
    }

    Wave {
        objectName: "band"
        gate: true
        dark: gate.dark
        width: gate.width
        height: gate.height * 0.92
    }

    DesktopButton {
        objectName: "language"
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.top: parent.top
        anchors.topMargin: 26
        height: 36
        leftPadding: 15
        rightPadding: 15
        text: Session.lang === "zh" ? "English" : "简体中文"
        color: gate.primary
        background: Plate {
            radius: 10
            fill: Kit.fade(gate.primary, 0.075)
        }
        onClicked: Session.changeLanguage(Session.lang === "zh" ? "en" : "zh")
    }

    Item {
        id: column
        objectName: "column"
        readonly property real topPadding: signIn.credentials ? Math.max((gate.height - 488) * 0.5, 22)
                                                               : gate.height * 0.195
        // Moves the column from where the other step had it, when the step changes.
        property real slide: 0
        x: gate.width * 0.13
        y: topPadding + slide
        width: Math.min(gate.width * 0.41, 375)
        height: stack.implicitHeight

        StepAnimation {
            id: slideAnimation
            target: column
            property: "slide"
            to: 0
        }
        Connections {
            target: signIn
            function onCredentialsChanged() {
                const before = signIn.credentials ? gate.height * 0.195 : Math.max((gate.height - 488) * 0.5, 22)
                slideAnimation.stop()
                column.slide = before + column.slide - column.topPadding
                slideAnimation.start()
                if (!signIn.credentials)
                    gate.forceActiveFocus()
            }
        }

        ColumnLayout {
            id: stack
            width: parent.width
            spacing: 0

            Mark {
                objectName: "mark"
                property real gap: signIn.credentials ? 27 : 40
                Behavior on gap { StepAnimation {} }
                color: gate.primary
                Layout.bottomMargin: gap
            }

            // The two steps lie on each other: the one going fades out while the one coming
            // fades in; the column takes the height of the one coming.
            Item {
                id: steps
                Layout.fillWidth: true
                implicitHeight: signIn.credentials ? credentialsStep.implicitHeight : landing.implicitHeight

                ColumnLayout {
                    id: landing
                    objectName: "landing"
                    width: parent.width
                    spacing: 0
                    enabled: !signIn.credentials
                    opacity: signIn.credentials ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { StepAnimation {} }

                    PlainText {
                        id: heading
                        objectName: "heading"
                        readonly property int size: Session.lang === "zh" ? 38 : 32
                        text: Texts.l(Session.lang, "回到你的工作区", "Your workspace awaits")
                        color: gate.primary
                        font.pixelSize: size
                        font.weight: Font.DemiBold
                        font.letterSpacing: -1.2
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.ceil(size * 0.75)
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                    PlainText {
                        objectName: "subheading"
                        text: Texts.l(Session.lang, "同一份上下文  从 Mac 到 iPhone", "One conversation across Mac and iPhone")
                        color: gate.secondary
                        font.pixelSize: 14
                        Layout.topMargin: 11
                    }
                    ColumnLayout {
                        objectName: "landingButtons"
                        spacing: 13
                        Layout.preferredWidth: 300
                        Layout.maximumWidth: 300
                        Layout.topMargin: 39

                        DesktopButton {
                            objectName: "signInWithEmail"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 46
                            text: Texts.l(Session.lang, "使用邮箱登录", "Sign in with email")
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Kit.rgb(0x1E110E)
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 10
                                    PlainText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: Texts.l(Session.lang, "使用邮箱登录", "Sign in with email")
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                        color: Kit.rgb(0x1E110E)
                                    }
                                    Icon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "arrow.right"
                                        weight: "semibold"
                                        size: 14
                                        color: Kit.rgb(0x1E110E)
                                    }
                                }
                            }
                            background: Rectangle {
                                radius: 11
                                color: Session.accent
                            }
                            onClicked: signIn.start(false)
                        }
                        DesktopButton {
                            objectName: "createAccount"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 46
                            text: Texts.l(Session.lang, "创建账户", "Create account")
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: gate.primary
                            contentItem: Item {
                                PlainText {
                                    anchors.centerIn: parent
                                    text: Texts.l(Session.lang, "创建账户", "Create account")
                                    font.pixelSize: 14
                                    font.weight: Font.Medium
                                    color: gate.primary
                                }
                            }
                            background: Plate {
                                radius: 11
                                fill: Kit.fade(gate.primary, 0.085)
                            }
                            onClicked: signIn.start(true)
                        }
                    }
                }

                ColumnLayout {
                    id: credentialsStep
                    objectName: "credentials"
                    width: parent.width
                    spacing: 0
                    enabled: signIn.credentials
                    opacity: signIn.credentials ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { StepAnimation {} }

                    GateForm {
                        objectName: "form"
                        form: signIn
                        Layout.fillWidth: true
                        Layout.maximumWidth: 330
                    }
                    DesktopButton {
                        objectName: "back"
                        enabled: !signIn.busy && !signIn.sending
                        text: Texts.l(Session.lang, "返回", "Back")
                        symbol: "chevron.left"
                        color: gate.secondary
                        Layout.topMargin: 18
                        onClicked: signIn.back()
                    }
                }
            }

            DesktopButton {
                objectName: "retry"
                visible: Session.offline
                text: Texts.l(Session.lang, "连接中断 · 重试", "Offline · Retry")
                symbol: "arrow.clockwise"
                color: gate.secondary
                Layout.topMargin: 20
                onClicked: Session.retry()
            }
        }
    }
}
