#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// A team space "sp1" owned by the user: two Macs (one without a name), a project on each,
// one whose Mac is not in the document, and a temporary one.
inline QJsonObject sheetDocument()
{
    QFile file(qEnvironmentVariable("LV_TEST_DATA") + QStringLiteral("/sheets.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture sheets.json not found (LV_TEST_DATA)");
    return QJsonDocument::fromJson(file.readAll()).object();
}
