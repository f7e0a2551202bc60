#include "statedocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString id(const char *prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n, 16); }

QJsonObject agent(const QString &name, int n)
{
    QJsonArray models;
    for (int m = 0; m < 4; ++m)
        models.append(QJsonObject{{"id", QStringLiteral("%1-model-%2").arg(name).arg(m)},
                                  {"name", QStringLiteral("Model %1").arg(m)},
                                  {"modalities", QJsonArray{"text", "image"}},
                                  {"efforts", QJsonArray{"low", "medium", "high"}},
                                  {"default", m == 0}});
    return {{"id", name},
            {"enabled", true},
            {"status", "ready"},
            {"edit", n % 2 == 0},
            {"skills", QJsonArray{"plan", "review", "test"}},
            {"models", models},
            {"windows", QJsonArray{QJsonObject{{"usedPercent", 12.5}, {"resetsAt", 1767225600}, {"windowDurationMins", 300}},
                                   QJsonObject{{"usedPercent", 40}, {"resetsAt", 1767600000}, {"windowDurationMins", 10080}}}}};
}

} // namespace

QByteArray makeStateDocument(const StateShape &shape, const QString &revision, const QString &openChat)
{
    QJsonArray devices;
    for (int d = 0; d < shape.devices; ++d)
        devices.append(QJsonObject{{"id", id("dv", d)},
                                   {"name", QStringLiteral("Mac %1").arg(d)},
                                   {"online", d % 3 != 2},
                                   {"canCreate", d % 2 == 0},
                                   {"agents", QJsonArray{agent("codex", d), agent("opencode", d)}}});
    QJsonArray projects;
    for (int p = 0; p < shape.projects; ++p)
        projects.append(QJsonObject{
            {"id", id("pj", p)},
            {"name", QStringLiteral("project-%1").arg(p)},
            {"d", id("dv", p % shape.devices)},
            {"temporary", p % 17 == 0},
            {"meta", QJsonObject{{"missing", p % 23 == 0},
                                 {"edit", true},
                                 {"skills", QJsonArray{".skills/review/SKILL.md", "notes.md"}},
                                 {"files", QJsonArray{"README.md", "src/main.cpp", "src/app.cpp", "CMakeLists.txt"}}}}});
    QJsonArray threads;
    for (int c = 0; c < shape.chats; ++c)
        threads.append(QJsonObject{{"id", id("c", c)},
                                   {"title", QStringLiteral("Chat number %1 about the build").arg(c)},
                                   {"status", c % 50 == 0 ? "running" : "done"},
                                   {"p", id("pj", c % shape.projects)},
                                   {"agent", "codex"},
                                   {"model", "codex-model-0"},
                                   {"shared", c % 5 == 0},
                                   {"u", "u1"},
                                   {"updated", 1767190000 - c * 60}});
    const QString reply(shape.replyChars, QLatin1Char('r'));
    QJsonArray messages;
    for (int m = 0; m < shape.messages; ++m)
        messages.append(QJsonObject{{"id", id("m", m)},
                                    {"u", "u1"},
                                    {"state", "done"},
                                    {"created", 1767190000 + m},
                                    {"agent", "codex"},
                                    {"model", "codex-model-0"},
                                    {"q", QStringLiteral("Question %1").arg(m)},
                                    {"reply", reply},
                                    {"files", QJsonArray{}},
                                    {"artifacts", QJsonArray{}}});
    QJsonArray stats;
    for (int r = 0; r < 200; ++r)
        stats.append(QJsonObject{{"agent", "codex"}, {"model", "codex-model-0"}, {"d", id("dv", r % shape.devices)},
                                 {"p", id("pj", r % shape.projects)}, {"n", r}, {"tokens", r * 1000}, {"today", r % 4}});
    const QJsonObject prefs{{"alerts", true},
                            {"theme", "dark"},
                            {"color", 2},
                            {"lang", "en"},
                            {"pins", QJsonArray{id("c", 3), id("c", 7)}},
                            {"projectOrder", QJsonArray{id("pj", 5), id("pj", 2)}},
                            {"threadOrder", QJsonArray{id("c", 9), id("c", 1)}}};
    const QJsonObject doc{
        {"s", "sp1"},
        {"t", openChat},
        {"revision", revision},
        {"owner", true},
        {"user", QJsonObject{{"id", "u1"}, {"email", "dev@example.com"}, {"prefs", prefs}}},
        {"spaces", QJsonArray{QJsonObject{{"id", "sp1"}, {"name", ""}, {"personal", true}},
                              QJsonObject{{"id", "sp2"}, {"name", "Studio"}, {"personal", false}}}},
        {"devices", devices},
        {"projects", projects},
        {"threads", threads},
        {"messages", messages},
        {"alerts", QJsonArray{}},
        {"requests", QJsonArray{}},
        {"invites", QJsonArray{}},
        {"members", QJsonArray{}},
        {"stats", stats},
        {"daily", QJsonArray{QJsonObject{{"age", 0}, {"n", 3}}, QJsonObject{{"age", 1}, {"n", 5}}}},
    };
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}
