#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// One mode of the host each; the return value is the exit status.
int serve(const QString &owner);
int scan(const QJsonObject &request);
int configure(const QJsonObject &request);

// This machine's agents as the scan's final line lists them: {id, status, count}.
QJsonArray probeAgents();

// Tells the relay of LUMVARK_ORIGIN that this machine now serves a device, with the device's
// token: the stand-in's side of what a real host and relay would agree between them. True
// when the relay took it, and when there is no loopback relay to tell.
bool reportConfigured(const QJsonObject &report);
