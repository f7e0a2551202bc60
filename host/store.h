#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The devices this machine serves, with their tokens, in one file that only its user can
// read: {"devices": {"<id>": {"token", "enabled", "folders": [{"path", "history", "edit"}]}}}.
namespace store {

QString directory();
QString filePath();

// The whole file; an empty object when there is none yet, nullopt when it cannot be read.
std::optional<QJsonObject> load();

// Ids of the configured devices, sorted; none when the file is missing or unreadable.
QStringList deviceIds();

// Replaces the file atomically with mode 0600. Call with the process umask at 077 so no
// temporary file is ever readable by others.
bool save(const QJsonObject &data);

} // namespace store
