/*
 * Asks the web page inside a transcript to run a script, and blocks the test until the answer is
 * back. The QML source gives its root item a probe function, which leaves the answer in two
 * properties that the C++ probe polls. probeWeb needs no such root: it hands the web item a
 * JavaScript callback that stores the answer in a PageProbe. Both keep the event loop running
 * while they wait, and return a marker string when time runs out.
 */
#pragma once

#include "conversation/transcriptcoordinator.h"
#include "shots.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QVariant>

// A transcript in a real window with the app's palette, and a way to ask its page things.
inline const char *transcriptView = R"(
import QtQuick
import Lumvark.Core
import Lumvark.Conversation
Item {
    id: root
    property bool dark: true
    property real inset: 150
    property bool zoomed: false
    property var probeResult
    property bool probeDone: false
    palette.windowText: dark ? "#FFFFFF" : "#000000"
    Rectangle { anchors.fill: parent; color: root.dark ? "#0E0E12" : "#F7F7FA" }
    MacTranscript {
        id: transcript
        objectName: "transcript"
        anchors.fill: parent
        inset: root.inset
        light: !root.dark
        zoomed: root.zoomed
        onZoomedChanged: root.zoomed = zoomed
    }
    Rectangle {
        objectName: "composerStandIn"
        visible: !root.zoomed
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 64, 716)
        height: root.inset - 40
        anchors.bottomMargin: 24
        radius: 18
        color: root.dark ? "#1B1B21" : "#FFFFFF"
        border.color: root.dark ? "#2A2A31" : "#E2E2E8"
    }
    Connections {
        target: transcript.web.item
        ignoreUnknownSignals: true
        function onConsoleMessage(level, message) { console.log("page: " + message) }
    }
    function probe(script) {
        probeDone = false
        transcript.web.item.runJavaScript(script, function (r) { root.probeResult = r; root.probeDone = true })
    }
}
)";

// Runs `script` in the page's main world and returns its value.
inline QVariant probe(ShotWindow &view, const QString &script, int timeoutMs = 10000)
{
    QQuickItem *root = view.root();
    QMetaObject::invokeMethod(root, "probe", Q_ARG(QVariant, script));
    // The QML function clears probeDone before it starts the script, so an answer left from an
    // earlier call cannot end this wait.
    if (!QTest::qWaitFor([&] { return root->property("probeDone").toBool(); }, timeoutMs))
        return QStringLiteral("<no answer>");
    QVariant value = root->property("probeResult");
    // A JavaScript object or array may arrive wrapped in a QJSValue. Unwrapping it gives callers
    // plain maps and lists to compare.
    if (value.userType() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value;
}

// Runs `script` in the page of any transcript web view (found by its object name).
class PageProbe : public QObject
{
    Q_OBJECT

public:
    QVariant value;
    // Kept apart from the value, because a script may rightly answer with nothing.
    bool done = false;

public slots:
    void take(const QVariant &result)
    {
        value = result;
        done = true;
    }
};

inline QVariant probeWeb(QQuickItem *web, const QString &script, int timeoutMs = 10000)
{
    QQmlEngine *engine = qmlEngine(web);
    if (!engine)
        return QStringLiteral("<no engine>");
    PageProbe sink;
    QJSValue callback = engine->evaluate(QStringLiteral("(function (sink) { return function (r) { sink.take(r) } })"))
                            .call({engine->newQObject(&sink)});
    // newQObject hands a parentless object to the JavaScript garbage collector. The sink lives on
    // the stack, so ownership has to come back to C++ or the collector could delete it.
    QJSEngine::setObjectOwnership(&sink, QJSEngine::CppOwnership);
    QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, callback));
    if (!QTest::qWaitFor([&] { return sink.done; }, timeoutMs))
        return QStringLiteral("<no answer>");
    QVariant value = sink.value;
    if (value.userType() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value;
}

inline TranscriptCoordinator *coordinatorOf(ShotWindow &view)
{
    // Gives null when the view has no item of that name, so callers can check before use.
    QQuickItem *transcript = view.find(QStringLiteral("transcript"));
    return transcript ? transcript->property("coordinator").value<TranscriptCoordinator *>() : nullptr;
}
