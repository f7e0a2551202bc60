#pragma once

#include "core/hostrunner.h"
#include "core/session.h"
#include "scriptedserver.h"
#include "sessiontesting.h"
#include "shots.h"
#include "../shell/workspaceview.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A team space "sp1" owned by the user: two Macs (one without a name), a project on each,
// one whose Mac is not in the document, and a temporary one.
inline QJsonObject sheetDocument()
{
    QFile file(qEnvironmentVariable("LV_TEST_DATA") + QStringLiteral("/sheets.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture sheets.json not found (LV_TEST_DATA)");
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline ScriptedServer::Response hanging()
{
    ScriptedServer::Response never;
    never.hang = true;
    return never;
}

// A scripted relay and a session signed in to sheetDocument(), installed as the app's
// session; every later refresh gets the same document.
struct SheetRig
{
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<Session> s;

    // What failed, or "". Requests to the `unanswered` paths get no answer.
    QString start(const QStringList &unanswered = {})
    {
        server = std::make_unique<ScriptedServer>();
        if (!server->listen())
            return QStringLiteral("listen");
        s = sessionAt(server->origin());
        Session::setInstance(s.get());
        const QString failed = scriptedSignIn(*s, *server, "tok", sheetDocument());
        s->setReady(true);
        server->fallback(QStringLiteral("state"), [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, QJsonDocument(sheetDocument()).toJson(QJsonDocument::Compact));
        });
        for (const QString &path : unanswered)
            server->fallback(path, [](const ScriptedServer::Request &) { return hanging(); });
        return failed;
    }

    void stop()
    {
        Session::setInstance(nullptr);
        s.reset();
        server.reset();
    }

    void look(const QString &theme, const QString &lang)
    {
        QJsonObject prefs = s->prefs().fields();
        prefs.insert(QStringLiteral("theme"), theme);
        s->setPrefs(Item(prefs));
        s->setLang(lang);
    }
};

// Settings of the test's own name, cleared, and the app's QML modules loaded.
inline void initSheetApp(const char *name)
{
    QCoreApplication::setOrganizationName("LumvarkTest");
    QCoreApplication::setApplicationName(name);
    QSettings().clear();
    initQmlModules();
}

// The workspace window over a SheetRig's session; a test class derives from it after QObject.
// A failure in showWorkspace() or activeWorkspace() fails the running test.
struct SheetWorkspace
{
    SheetRig rig;
    ScriptedServer *server = nullptr;
    Session *s = nullptr;
    std::unique_ptr<ShotWindow> view;

    QQuickWindow *window() const { return view->window(); }

    void showWorkspace(const QStringList &unanswered = {})
    {
        const QString failed = rig.start(unanswered);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        server = rig.server.get();
        s = rig.s.get();
        view = std::make_unique<ShotWindow>(QString::fromUtf8(rootView));
        QVERIFY2(view->ok(), qPrintable(view->errors()));
    }

    // Shown and active, for keys and focus.
    void activeWorkspace(const QStringList &unanswered = {})
    {
        showWorkspace(unanswered);
        if (QTest::currentTestFailed())
            return;
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void closeWorkspace()
    {
        view.reset();
        rig.stop();
    }

    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }
};

// The host program of the agent scan while this lives: a script that answers a scan with
// `agents`, fails, or never answers, as set by does().
class ScriptedHost
{
public:
    explicit ScriptedHost(const QByteArray &agents)
    {
        const QString script = m_dir.filePath(QStringLiteral("host.sh"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray mode = m_dir.filePath(QStringLiteral("mode")).toUtf8();
        file.write("#!/bin/sh\nread request\ncase \"$(cat " + mode + ")\" in\n"
                   "agents) echo '" + agents + "' ;;\n"
                   "fail) exit 1 ;;\n"
                   "*) exec sleep 30 ;;\nesac\n");
        file.close();
        m_ok = file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setHostExecutable(script);
    }
    ~ScriptedHost() { setHostExecutable(QString()); }
    ScriptedHost(const ScriptedHost &) = delete;
    ScriptedHost &operator=(const ScriptedHost &) = delete;

    bool ok() const { return m_ok; }
    // What the next scan gets: "wait" (no answer), "agents" or "fail"; false when not set.
    bool does(const QByteArray &mode)
    {
        QFile file(m_dir.filePath(QStringLiteral("mode")));
        return file.open(QIODevice::WriteOnly) && file.write(mode) == mode.size();
    }
    // A folder for the test's own files.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// Every item called `name` under `root`, popups included; only shown ones unless `all`.
inline QList<QQuickItem *> named(QQuickItem *root, const QString &name, bool all = false)
{
    QList<QQuickItem *> out;
    if (root->objectName() == name && (all || root->isVisible()))
        out.append(root);
    for (QQuickItem *child : root->childItems())
        out += named(child, name, all);
    return out;
}

inline QQuickItem *shown(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> items = named(window->contentItem(), name);
    return items.isEmpty() ? nullptr : items.first();
}

inline QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
