import QtQuick
import QtQuick.Dialogs
import Lumvark.Core
import Lumvark.Design

// The composer's file importer: several files at once, images only while the model takes
// them, and "All files" too, since staging decides what it accepts.
FileDialog {
    id: picker
    property bool images: false
    signal picked(var urls)

    fileMode: FileDialog.OpenFiles
    title: Texts.l(Session.lang, "添加附件", "Attach files")
    nameFilters: (images ? [Texts.l(Session.lang, "图片", "Images") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff *.heic)"] : [])
        .concat([Texts.l(Session.lang, "纯文本", "Plain text") + " (*.txt *.text *.log)",
                 Texts.l(Session.lang, "源代码", "Source code") + " (*.c *.cc *.cpp *.h *.hpp *.m *.mm *.swift *.py *.js *.ts *.tsx *.jsx *.go *.rs *.java *.kt *.rb *.php *.cs *.sh *.css *.html *.sql *.md)",
                 "JSON (*.json)",
                 "XML (*.xml)",
                 Texts.l(Session.lang, "所有文件", "All files") + " (*)"])
    onAccepted: if (selectedFiles.length > 0) picked(selectedFiles)
}
