/*
 * Parses bytes into a JSON object and writes objects as single lines straight to standard output;
 * a refusal is an ordinary line sent through writeLine.
 */
#include "lines.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

void writeLine(const QJsonObject &line)
{
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    qsizetype done = 0;
    // write may take only part: after 30 of 50 bytes the next call starts at byte 30. An
    // interrupted call is repeated from the same place.
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the reader is gone; nobody is left to tell
        done += n;
    }
}

void writeRefusal(const QString &error)
{
    writeLine({{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
}
