import QtQuick

// Every text of the app: shown as written, never as markup, so a title from the service such
// as "<img src=...>" reads literally and loads nothing. Use it in place of Text.
Text {
    textFormat: Text.PlainText
}
