#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Turns each info into what the render script receives: the whole info when the page has
// none of this chat yet, else only what changed (how many leading messages stay, the
// messages after them, and the other keys), which the page merges back into a whole info.
// A streamed reply then crosses as one message instead of the whole conversation.
class TranscriptFeed
{
public:
    // The JSON text of the change from the last info handed over to `info`. `same`: how many
    // leading messages of both are known to be the same, so they need no comparing.
    QByteArray next(const QJsonObject &info, qsizetype same = 0);
    // The page lost what it had (a reload, a failed render): the next change is whole.
    void forget();
    // How many leading messages the last change kept (for tests and benchmarks).
    qsizetype lastKept() const { return m_kept; }
    bool lastWhole() const { return m_whole; }

private:
    bool m_known = false;
    QString m_chat;
    QJsonArray m_messages;
    qsizetype m_kept = 0;
    bool m_whole = true;
};
