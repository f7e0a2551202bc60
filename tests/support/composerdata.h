#pragma once

#include "core/session.h"

#include <QJsonArray>
#include <QJsonObject>

// The composer's test world: one personal space with an online Mac, a codex agent with two
// models (one with images and efforts) and a skill, an opencode agent, a project with two
// project skills and files, and one finished chat whose id ends in "3c".
namespace composerdata {

inline QJsonObject document()
{
    const QJsonObject codex{
        {"id", "codex"}, {"enabled", true}, {"status", "ready"}, {"edit", true},
        {"skills", QJsonArray{"plan"}},
        {"models", QJsonArray{QJsonObject{{"id", "m1"}, {"name", "Swift"}, {"modalities", QJsonArray{"text"}}},
                              QJsonObject{{"id", "m2"}, {"name", "GPT-5 Codex"}, {"default", true},
                                          {"modalities", QJsonArray{"text", "image"}},
                                          {"efforts", QJsonArray{"low", "medium", "high"}}}}}};
    const QJsonObject opencode{
        {"id", "opencode"}, {"enabled", true}, {"status", "ready"},
        {"models", QJsonArray{QJsonObject{{"id", "o1"}, {"name", "Qwen3 Coder"}}}}};
    return QJsonObject{
        {"user", QJsonObject{{"id", "u1"}, {"email", "me@example.com"}}},
        {"owner", true},
        {"s", "s1"},
        {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}}},
        {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Studio Mac"}, {"online", true},
                                           {"agents", QJsonArray{codex, opencode}}}}},
        {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"d", "d1"}, {"name", "Site"},
                                            {"meta", QJsonObject{{"edit", true},
                                                                 {"files", QJsonArray{"README.md", "src/main.ts"}},
                                                                 {"skills", QJsonArray{"skills/review/SKILL.md", "notes.MD"}}}}}}},
        {"threads", QJsonArray{QJsonObject{{"id", "t13c"}, {"p", "p1"}, {"title", "Header"}, {"agent", "opencode"},
                                           {"model", "o1"}, {"status", "done"}}}},
        {"messages", QJsonArray{}},
    };
}

inline void setIn(QJsonObject &doc, const QString &list, int index, const QString &key, const QJsonValue &value)
{
    QJsonArray array = doc.value(list).toArray();
    QJsonObject o = array[index].toObject();
    o.insert(key, value);
    array[index] = o;
    doc.insert(list, array);
}

// Puts the session on the screen "chat" of `project` and `thread` with `doc` as its state.
inline void place(Session &s, const QJsonObject &doc, const QString &project, const QString &thread,
                  const QString &screen = QStringLiteral("chat"))
{
    s.setState(Item(doc));
    s.setSpace(QStringLiteral("s1"));
    s.setProject(project);
    s.setThread(thread);
    s.setScreen(screen);
}

} // namespace composerdata
