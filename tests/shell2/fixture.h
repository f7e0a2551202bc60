#pragma once

#include "core/session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fixture {

inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// A team space: Mac "desk" (online) and "lab" (offline); projects p1 (Blog), p2 (Shop) and
// t1 (temporary); chats a, b, c, d in p1, e in p2, f in t1.
inline QJsonObject space()
{
    return json(R"({"s":"s1","t":"","owner":true,
        "user":{"id":"u1","email":"builder@example.com"},
        "spaces":[{"id":"s0","personal":true},{"id":"s1","name":"Studio"}],
        "devices":[{"id":"desk","name":"Desk","online":true,"canCreate":true},
                   {"id":"lab","name":"Lab","online":false}],
        "projects":[{"id":"p1","name":"Blog","d":"desk"},
                    {"id":"p2","name":"Shop","d":"lab"},
                    {"id":"t1","name":"Scratch","d":"desk","temporary":true}],
        "threads":[{"id":"a","p":"p1","title":"Alpha","agent":"codex","model":"gpt-5"},
                   {"id":"b","p":"p1","title":"Bravo","agent":"codebuddy","model":""},
                   {"id":"c","p":"p1","title":"Charlie","agent":"opencode","model":"kimi"},
                   {"id":"d","p":"p1","title":"Delta","agent":"codex","model":"o3"},
                   {"id":"e","p":"p2","title":"Echo","agent":"codex","model":"gpt-5"},
                   {"id":"f","p":"t1","title":"Foxtrot","agent":"codex","model":"gpt-5"}],
        "requests":[],"alerts":[]})");
}

// Puts a document and preferences on a session as a refresh would.
inline void load(Session &s, const QJsonObject &doc, const QJsonObject &prefs = {})
{
    s.setSpace(doc.value("s").toString());
    s.setPrefs(Item(prefs));
    s.setState(Item(doc));
}

// `doc` with `key` of the element `id` of `list` set to `value`.
inline QJsonObject withField(QJsonObject doc, const char *list, const QString &id, const char *key,
                             const QJsonValue &value)
{
    QJsonArray array = doc.value(list).toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        QJsonObject o = array.at(i).toObject();
        if (o.value("id").toString() == id) {
            o.insert(key, value);
            array.replace(i, o);
        }
    }
    doc.insert(list, array);
    return doc;
}

} // namespace fixture
