/*
 * Builds chat transcripts as JSON without a server: a turn is made from its index, turns are
 * gathered into a list, and document wraps such a list in the account, space, device, project and
 * threads around it. The ids have to agree across these parts, because both threads name project
 * p1, the project names device d1, and turns and threads carry the user id u1.
 */
#include "conversationdata.h"

#include "devrelay/sampleturns.h"

namespace conversationdata {

// The index picks the text, the ids and the extras. Index 0 passes both remainder tests, so turn 0
// has file f0 and artifact a0; the next turn with both is 77.
QJsonObject turn(int index)
{
    QString reply = QString::fromUtf8(sampleturns::reply(index));
    // A null code block means this index has none, and the reply stays plain text.
    if (const char *code = sampleturns::codeBlock(index))
        reply += QStringLiteral("\n\n") + QString::fromUtf8(code);
    QJsonArray files;
    if (index % 7 == 0)
        files.append(QJsonObject{{"id", QStringLiteral("f%1").arg(index)}, {"name", "screenshot.png"},
                                 {"type", "image/png"}, {"size", 48213}});
    QJsonArray artifacts;
    if (index % 11 == 0)
        artifacts.append(QJsonObject{{"id", QStringLiteral("a%1").arg(index)}, {"name", "patch.diff"},
                                     {"type", "text/plain"}, {"size", 1834}});
    // Turns are a minute apart, so index order is also time order: turn 3 is created at
    // 1700000180.
    return {{"id", QStringLiteral("m%1").arg(index)},
            {"u", "u1"},
            {"state", "done"},
            {"created", 1700000000 + index * 60},
            {"agent", "codex"},
            {"model", "gpt-5-codex"},
            {"q", QString::fromUtf8(sampleturns::question(index))},
            {"reply", reply},
            {"files", files},
            {"artifacts", artifacts}};
}

QJsonArray turns(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(turn(i));
    return out;
}

// The thread list is fixed at c1 and c2, so another value of chat selects a thread that the
// document does not list.
QJsonObject document(const QJsonArray &messages, const QString &revision, const QString &chat)
{
    return {{"s", "s1"},
            {"t", chat},
            {"revision", revision},
            {"owner", true},
            {"user", QJsonObject{{"id", "u1"}, {"email", "demo@lumvark.dev"}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"name", ""}, {"personal", true}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Studio Mac"}, {"online", true}}}},
            {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "lumvark-web"}, {"d", "d1"}}}},
            {"threads", QJsonArray{QJsonObject{{"id", "c1"}, {"title", "Fix the login redirect loop"}, {"p", "p1"},
                                               {"status", "done"}, {"agent", "codex"}, {"model", "gpt-5-codex"},
                                               {"u", "u1"}},
                                   QJsonObject{{"id", "c2"}, {"title", "Another chat"}, {"p", "p1"},
                                               {"status", "done"}, {"agent", "opencode"}, {"model", "m"},
                                               {"u", "u1"}}}},
            {"messages", messages},
            {"alerts", QJsonArray()},
            {"requests", QJsonArray()},
            {"invites", QJsonArray()},
            {"members", QJsonArray()}};
}

} // namespace conversationdata
