// The chat of --seed-messages: a long conversation for benchmarks and demos.
#include "demoseed.h"
#include "sampleturns.h"

namespace devrelay {

// Adds a chat made from base and fills it with finished question-and-reply messages, whose texts
// are chosen by turn number so that every run gives the same sequence of calls.
void seedLongChat(Store &store, const Chat &base, int turns)
{
    const QString t = store.addChat(base);
    // Messages lie 60 seconds apart and end a minute before base.updated: three turns fall 180,
    // 120 and 60 seconds before it.
    qint64 created = base.updated - qint64(turns) * 60;
    for (int i = 0; i < turns; ++i) {
        Message m;
        m.t = t;
        m.u = base.u;
        m.state = QStringLiteral("done");
        m.created = created + qint64(i) * 60;
        m.agent = base.agent;
        m.model = base.model;
        m.mode = QStringLiteral("read");
        m.q = QString::fromUtf8(sampleturns::question(i));
        m.reply = QString::fromUtf8(sampleturns::reply(i));
        if (const char *code = sampleturns::codeBlock(i))
            m.reply += QStringLiteral("\n\n") + QString::fromUtf8(code);
        // Turns 0, 37, 74 and so on also carry a small Markdown artifact.
        if (i % 37 == 0)
            m.artifacts.append({QString(), QStringLiteral("notes-%1.md").arg(i), QStringLiteral("text/plain"),
                                QStringLiteral("# Turn %1\n\nNothing else changed.\n").arg(i).toUtf8()});
        store.addMessage(m);
    }
}

} // namespace devrelay
