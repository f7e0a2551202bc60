#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The bytes as one JSON object; nullopt when they are not one.
std::optional<QJsonObject> parseObject(const QByteArray &bytes);

// One compact JSON object and a line feed on standard output, written through at once so
// the app sees each line as it comes.
void writeLine(const QJsonObject &line);

// {"ok": false, "error": text}
void writeRefusal(const QString &error);
