import QtQuick

// A text at its default format: the plain-text check must refuse this folder.
Text {
    text: "<img src=\"http://127.0.0.1:9/leak.png\">"
}
