/*
 * Keeps the device records as one JSON file in the user's configuration directory. save() replaces
 * the whole content, so changing one record means calling load(), editing the object and saving
 * all of it.
 */
#include "store.h"

#include "lines.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace store {

QString directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Lumvark/host");
}

QString filePath()
{
    return directory() + QStringLiteral("/devices.json");
}

std::optional<QJsonObject> load()
{
    QFile file(filePath());
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseObject(file.readAll());
}

QStringList deviceIds()
{
    const std::optional<QJsonObject> data = load();
    // QJsonObject keeps its keys sorted, which gives the order; a devices value that is not an
    // object gives an empty list.
    return data ? data->value(QLatin1String("devices")).toObject().keys() : QStringList();
}

bool save(const QJsonObject &data)
{
    if (!QDir().mkpath(directory()))
        return false;
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile copies the mode of a file it replaces; this one is never wider than 0600.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // A failed write makes commit() return false and leaves the old file in place.
    file.write(QJsonDocument(data).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace store
