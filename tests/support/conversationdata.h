#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Conversations for transcript tests and benchmarks: turns of mixed Chinese, English,
// emoji and code, about 500 bytes each, so 10,000 of them make a document of about 5 MB.
namespace conversationdata {

// Turn `index` of a finished chat; every seventh carries an attachment, every eleventh an
// artifact, every third a fenced code block.
QJsonObject turn(int index);
// `count` finished turns.
QJsonArray turns(int count);
// A state document of chat "c1" in project "p1" holding `messages`, at `revision`.
QJsonObject document(const QJsonArray &messages, const QString &revision, const QString &chat = QStringLiteral("c1"));

} // namespace conversationdata
