#pragma once

#include "core/item.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The team-space state document of tests/shell/data, as a JSON object to edit.
inline QJsonObject teamDocument()
{
    QFile file(qEnvironmentVariable("LV_TEST_DATA") + QStringLiteral("/team.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture team.json not found (LV_TEST_DATA)");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Replaces `key` of every element of the list `list` whose id is `id`.
inline void setIn(QJsonObject &doc, const QString &list, const QString &id, const QString &key, const QJsonValue &value)
{
    QJsonArray array = doc.value(list).toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        QJsonObject o = array[i].toObject();
        if (o.value(QStringLiteral("id")).toString() == id) {
            o.insert(key, value);
            array[i] = o;
        }
    }
    doc.insert(list, array);
}
