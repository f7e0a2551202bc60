#include "transcriptfeed.h"

#include <QJsonDocument>

namespace {
const QString messagesKey = QStringLiteral("messages");
}

QByteArray TranscriptFeed::next(const QJsonObject &info, qsizetype same)
{
    const QString chat = info.value(QStringLiteral("t")).toString();
    const QJsonArray messages = info.value(messagesKey).toArray();
    QJsonObject change;
    if (!m_known || chat != m_chat) {
        change = {{QStringLiteral("full"), true}, {QStringLiteral("info"), info}};
        m_kept = 0;
        m_whole = true;
    } else {
        // The common leading run, compared by content: a new document repeats most of it.
        const qsizetype limit = std::min(messages.size(), m_messages.size());
        qsizetype keep = std::clamp<qsizetype>(same, 0, limit);
        while (keep < limit && messages.at(keep) == m_messages.at(keep))
            ++keep;
        QJsonArray tail;
        for (qsizetype i = keep; i < messages.size(); ++i)
            tail.append(messages.at(i));
        QJsonObject fields = info;
        fields.remove(messagesKey);
        change = {{QStringLiteral("keep"), keep}, {QStringLiteral("tail"), tail}, {QStringLiteral("fields"), fields}};
        m_kept = keep;
        m_whole = false;
    }
    m_known = true;
    m_chat = chat;
    m_messages = messages;
    return QJsonDocument(change).toJson(QJsonDocument::Compact);
}

void TranscriptFeed::forget()
{
    m_known = false;
    m_messages = {};
}
