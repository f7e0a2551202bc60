#include "transcriptfeed.h"

#include "core/heap.h"

#include <QJsonDocument>

namespace {

const QString messagesKey = QStringLiteral("messages");
const QString tailKey = QStringLiteral("tail");

QString json(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The change object with `list` as its messages (whole) or tail.
QJsonObject changeOf(const QJsonObject &info, bool whole, qsizetype keep, const QJsonArray &list)
{
    if (whole) {
        QJsonObject shown = info;
        shown.insert(messagesKey, list);
        return {{QStringLiteral("full"), true}, {QStringLiteral("info"), shown}};
    }
    QJsonObject fields = info;
    fields.remove(messagesKey);
    return {{QStringLiteral("keep"), keep}, {tailKey, list}, {QStringLiteral("fields"), fields}};
}

QJsonArray tailOf(const QJsonArray &messages, qsizetype keep)
{
    QJsonArray tail;
    for (qsizetype i = keep; i < messages.size(); ++i)
        tail.append(messages.at(i));
    return tail;
}

} // namespace

TranscriptFeed::Part TranscriptFeed::part(const Held &held, const QString &chat, const QJsonArray &messages,
                                          qsizetype same)
{
    Part out;
    out.version = held.version;
    out.chat = chat;
    out.messages = messages;
    out.whole = !held.known || chat != held.chat;
    if (out.whole) {
        out.text = json(messages);
        return out;
    }
    // The common leading run, compared by content: a new document repeats most of it.
    const qsizetype limit = std::min(messages.size(), held.messages.size());
    qsizetype keep = std::clamp<qsizetype>(same, 0, limit);
    while (keep < limit && messages.at(keep) == held.messages.at(keep))
        ++keep;
    out.keep = keep;
    out.text = json(tailOf(messages, keep));
    return out;
}

QString TranscriptFeed::take(const QJsonObject &info, Part part, QStringView before, QStringView after)
{
    // The change is written with an empty list where the messages go, and their text, made
    // with the part, is put in its place: where that place is not the one such slot in the
    // text (an info holding lists of its own), the whole change is written again.
    const QString slot = QLatin1Char('"') + (part.whole ? messagesKey : tailKey) + QStringLiteral("\":[]");
    const QString shell = QString::fromUtf8(
        QJsonDocument(changeOf(info, part.whole, part.keep, {})).toJson(QJsonDocument::Compact));
    QString out;
    const qsizetype at = shell.indexOf(slot);
    if (at >= 0 && shell.indexOf(slot, at + 1) < 0) {
        const qsizetype open = at + slot.size() - 2; // at the "[]"
        out.reserve(before.size() + shell.size() - 2 + part.text.size() + after.size());
        out.append(before);
        out.append(QStringView(shell).left(open));
        out.append(part.text);
        out.append(QStringView(shell).mid(open + 2));
        out.append(after);
    } else {
        const QJsonArray list = part.whole ? part.messages : tailOf(part.messages, part.keep);
        out = before.toString();
        out.append(QString::fromUtf8(
            QJsonDocument(changeOf(info, part.whole, part.keep, list)).toJson(QJsonDocument::Compact)));
        out.append(after);
    }
    m_known = true;
    m_chat = part.chat;
    m_kept = part.keep;
    m_whole = part.whole;
    ++m_version;
    // The old list is often the last hold on a document parsed on the document thread, and
    // freeing it here would wait on that thread's heap; the text may be megabytes.
    heap::releaseElsewhere(std::exchange(m_messages, std::move(part.messages)));
    heap::releaseElsewhere(std::move(part.text));
    return out;
}

QString TranscriptFeed::next(const QJsonObject &info, qsizetype same, QStringView before, QStringView after)
{
    const QString chat = info.value(QStringLiteral("t")).toString();
    return take(info, part(held(), chat, info.value(messagesKey).toArray(), same), before, after);
}

void TranscriptFeed::forget()
{
    m_known = false;
    ++m_version;
    heap::releaseElsewhere(std::exchange(m_messages, {}));
}
