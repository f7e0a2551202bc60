#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Turns each info into what the render script receives: the whole info when the page has
// none of this chat yet, else only what changed (how many leading messages stay, the
// messages after them, and the other keys), which the page merges back into a whole info.
// A streamed reply then crosses as one message instead of the whole conversation.
//
// The messages are the costly part of a change (comparing and writing thousands of them), so
// that part can be made on another thread from what the feed held then (`held()`, `part()`)
// and used here only while the feed still holds the same (`take()`).
class TranscriptFeed
{
public:
    // What the page holds, as far as the next change depends on it. Safe to copy across
    // threads (implicitly shared); `version` moves with every change made and every forget().
    struct Held
    {
        bool known = false;
        QString chat;
        QJsonArray messages;
        quint64 version = 0;
    };

    // The messages' part of the change from `held` to an info of `chat` with `messages`.
    struct Part
    {
        quint64 version = 0; // of the held it was made from
        QString chat;
        bool whole = true;
        qsizetype keep = 0;
        QJsonArray messages;
        QString text; // the JSON of all messages when whole, else of those after `keep`
    };

    // The JSON text of the change from the last info handed over to `info`, between `before`
    // and `after` (the script that carries it: one copy of what may be a whole conversation).
    // `same`: how many leading messages of both are known to be the same, so they need no
    // comparing.
    QString next(const QJsonObject &info, qsizetype same = 0, QStringView before = {}, QStringView after = {});
    // The page lost what it had (a reload, a failed render): the next change is whole.
    void forget();

    Held held() const { return {m_known, m_chat, m_messages, m_version}; }
    // Pure: may run on any thread.
    static Part part(const Held &held, const QString &chat, const QJsonArray &messages, qsizetype same = 0);
    // Whether `part` was made from what the feed holds now, for an info of `chat`. That the
    // info's messages are those it was made of is the caller's to know.
    bool fits(const Part &part, const QString &chat) const { return part.version == m_version && part.chat == chat; }
    // The change to `info` made of `part`, which must fit: the same text next() makes.
    QString take(const QJsonObject &info, Part part, QStringView before = {}, QStringView after = {});

    // How many leading messages the last change kept (for tests and benchmarks).
    qsizetype lastKept() const { return m_kept; }
    bool lastWhole() const { return m_whole; }

private:
    bool m_known = false;
    QString m_chat;
    QJsonArray m_messages;
    quint64 m_version = 0;
    qsizetype m_kept = 0;
    bool m_whole = true;
};
