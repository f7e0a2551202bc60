#pragma once

#include <QJsonObject>
#include <QString>

// One mode of the host each; the return value is the exit status.
int serve(const QString &owner);
int scan(const QJsonObject &request);
int configure(const QJsonObject &request);
