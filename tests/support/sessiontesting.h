#pragma once

#include "core/session.h"
#include "scriptedserver.h"
#include "taskwait.h"

#include <QJsonDocument>
#include <memory>

// Options for a test Session at `origin` (a loopback origin, or "" for none) with the given
// timings (the app's own unless a test shortens them).
inline SessionOptions testOptions(const QString &origin = {}, const Timings &timings = {})
{
    SessionOptions options;
    options.origin = QUrl(origin);
    options.timings = timings;
    return options;
}

// A Session for `origin`, showing English texts.
inline std::unique_ptr<Session> sessionAt(const QString &origin, const Timings &timings = {})
{
    auto s = std::make_unique<Session>(testOptions(origin, timings));
    s->setLang(QStringLiteral("en"));
    return s;
}

// Signs in through a scripted "login" answer that sets the cookie `token`, then applies
// `first` (when not empty) as the first state document. Returns what failed, or "".
inline QString scriptedSignIn(Session &s, ScriptedServer &server, const QByteArray &token = "tok",
                              const QJsonObject &first = {})
{
    server.answer(QStringLiteral("login"),
                  ScriptedServer::json(200, "{}", {{"Set-Cookie", "lv=" + token + "; Path=/; HttpOnly"}}));
    const auto login = waitTask(s.api(QStringLiteral("login")));
    if (!login.done || login.error)
        return QStringLiteral("login: ") + errorName(login.error);
    if (first.isEmpty())
        return {};
    server.answer(QStringLiteral("state"), ScriptedServer::json(200, QJsonDocument(first).toJson(QJsonDocument::Compact)));
    const auto refresh = waitDone(s.refresh());
    if (!refresh.done || refresh.error)
        return QStringLiteral("state: ") + errorName(refresh.error);
    return {};
}
