#pragma once

#include <QByteArray>

// Answers one request as read from standard input: parses it, runs its command and
// returns the exit status. Every outcome prints its lines on standard output.
int answerRequest(const QByteArray &input);
