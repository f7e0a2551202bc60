#pragma once

#include "core/session.h"
#include "scriptedserver.h"
#include "sessiontesting.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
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

    // What failed, or "".
    QString start()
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
