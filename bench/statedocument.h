#pragma once

#include <QByteArray>
#include <QString>

// Makes a state document of one space the way the service sends it, for benchmarks.
struct StateShape
{
    int chats = 2000;
    int projects = 200;
    int devices = 20;
    int messages = 5000;
    int replyChars = 810; // length of each message's reply text
};

// `revision` makes documents of the same shape differ; `openChat` is the document's "t".
QByteArray makeStateDocument(const StateShape &shape, const QString &revision, const QString &openChat);
