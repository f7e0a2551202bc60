import QtQuick
import QtQuick.Dialogs
import QtWebEngine
import QtWebChannel
import Lumvark.Conversation

// The web view of the transcript: an off-the-record profile, the page only, the channel's
// transport in the main world, and every decision left to the coordinator.
WebEngineView {
    id: view
    objectName: "transcriptView"
    property TranscriptCoordinator coordinator
    // Console lines of the page, for tests.
    signal consoleMessage(int level, string message)

    backgroundColor: "transparent"
    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
        spellCheckEnabled: false
    }
    settings.javascriptCanOpenWindows: false
    settings.javascriptCanAccessClipboard: false
    settings.javascriptCanPaste: false
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    settings.pluginsEnabled: false
    settings.pdfViewerEnabled: false
    settings.localStorageEnabled: false
    settings.hyperlinkAuditingEnabled: false
    settings.dnsPrefetchEnabled: false
    settings.focusOnNavigationEnabled: false
    // In the main world (the default), the one the render script runs in; Qt gives the
    // transport to the main frame only.
    webChannel: channel

    WebChannel { id: channel }

    // The coordinator is handed over once, right after the view is made.
    onCoordinatorChanged: {
        if (!coordinator)
            return
        coordinator.loadRequested.connect(load)
        coordinator.evaluate.connect(evaluate)
        coordinator.bridge.saveRequested.connect(askWhereToSave)
        channel.registerObject("lumvark", coordinator.channel)
        coordinator.start()
    }

    function load(url) {
        if (view.url === url)
            view.reload()
        else
            view.url = url
    }
    function evaluate(id, script) {
        const coordinator = view.coordinator
        view.runJavaScript(script, 0, function (result) {
            coordinator.scriptFinished(id, result)
        })
    }
    function askWhereToSave(token, name) {
        saver.token = token
        saver.currentFolder = coordinator.bridge.downloads
        saver.selectedFile = coordinator.bridge.downloads + "/" + encodeURIComponent(name)
        saver.open()
    }

    onLoadingChanged: function (request) {
        if (request.status === WebEngineView.LoadSucceededStatus)
            coordinator.loadFinished(true)
        else if (request.status === WebEngineView.LoadFailedStatus)
            coordinator.loadFinished(false)
    }
    onNavigationRequested: function (request) {
        if (coordinator && coordinator.allows(request.url, request.isMainFrame))
            request.accept()
        else
            request.reject()
    }
    // New windows are never opened: the request is left unanswered.
    onNewWindowRequested: function (request) {}
    onRenderProcessTerminated: function (status, code) { coordinator.renderProcessEnded() }
    onContextMenuRequested: function (request) { request.accepted = true }
    onFileDialogRequested: function (request) { request.accepted = true; request.dialogReject() }
    onFeaturePermissionRequested: function (origin, feature) { view.grantFeaturePermission(origin, feature, false) }
    onJavaScriptConsoleMessage: function (level, message) { view.consoleMessage(level, message) }

    Component.onDestruction: {
        if (!coordinator)
            return
        coordinator.loadRequested.disconnect(load)
        coordinator.evaluate.disconnect(evaluate)
        coordinator.bridge.saveRequested.disconnect(askWhereToSave)
        channel.deregisterObject(coordinator.channel)
        coordinator.dismantle()
    }

    // The save panel: not modal, proposing only the name; it asks before replacing a file.
    FileDialog {
        id: saver
        objectName: "saveDialog"
        property string token: ""
        fileMode: FileDialog.SaveFile
        modality: Qt.NonModal
        onAccepted: view.coordinator.bridge.saveChosen(token, selectedFile)
        onRejected: view.coordinator.bridge.saveCancelled(token)
    }
}
