#pragma once

#include <QByteArray>
#include <QString>

// Makes a state document of one space the way the service sends it, for benchmarks. Titles,
// names and messages are realistic text: Chinese and English mixed, emoji (with joiners and
// skin tones), characters JSON must escape, and code blocks with long lines.
struct StateShape
{
    int chats = 2000;
    int projects = 200;
    int devices = 20;
    int messages = 5000;
    int replyChars = 540; // rough length of each message's reply text, in characters
    int runningEvery = 50; // every n-th chat has a reply in progress; 0 for none
};

// `revision` makes documents of the same shape differ: it is the document's "revision", and
// every chat's "updated" moves with it. `openChat` is the document's "t". `streamed` > 0
// makes the open chat's last message a reply in progress, `streamed` characters long, and
// marks that chat running; then only that chat's "updated" moves (with `streamed`), so
// documents of different `streamed` differ in one chat and its last message, as while a
// reply streams in.
QByteArray makeStateDocument(const StateShape &shape, const QString &revision, const QString &openChat,
                             int streamed = 0);
