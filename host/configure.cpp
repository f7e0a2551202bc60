#include "commands.h"
#include "lines.h"
#include "store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLockFile>

#include <sys/stat.h>

namespace {

const QStringList knownAgents{QStringLiteral("codex"), QStringLiteral("codebuddy"), QStringLiteral("opencode")};

// The checked request, or the reason it is refused.
struct Settings
{
    QString id;
    QStringList enabled;
    QString path; // empty: no folder in this request
    bool history = false;
    bool edit = false;
    QString token; // empty: keep the stored one
    QString refusal;
};

Settings refused(const QString &why)
{
    Settings s;
    s.refusal = why;
    return s;
}

Settings check(const QJsonObject &request)
{
    Settings s;
    const QJsonValue id = request.value(QLatin1String("id"));
    if (!id.isString() || id.toString().isEmpty())
        return refused(QStringLiteral("missing device id"));
    s.id = id.toString();

    const QJsonValue enabled = request.value(QLatin1String("enabled"));
    if (!enabled.isArray())
        return refused(QStringLiteral("missing agent list"));
    for (const QJsonValue &agent : enabled.toArray()) {
        if (!knownAgents.contains(agent.toString()))
            return refused(QStringLiteral("unknown agent"));
        s.enabled.append(agent.toString());
    }
    s.enabled.removeDuplicates();
    s.enabled.sort();

    if (request.contains(QLatin1String("path"))) {
        const QJsonValue path = request.value(QLatin1String("path"));
        const QJsonValue history = request.value(QLatin1String("history"));
        const QJsonValue edit = request.value(QLatin1String("edit"));
        if (!path.isString() || !QDir::isAbsolutePath(path.toString()) || !QFileInfo(path.toString()).isDir())
            return refused(QStringLiteral("folder not found"));
        if (!(history.isBool() || history.isUndefined()) || !(edit.isBool() || edit.isUndefined()))
            return refused(QStringLiteral("malformed folder options"));
        s.path = QDir::cleanPath(path.toString());
        s.history = history.toBool();
        s.edit = edit.toBool();
    }

    const QJsonValue token = request.value(QLatin1String("token"));
    if (!token.isString() && !token.isUndefined())
        return refused(QStringLiteral("malformed token"));
    s.token = token.toString();
    return s;
}

// One entry per folder: choosing a folder again replaces its options.
QJsonArray withFolder(QJsonArray folders, const Settings &s)
{
    const QJsonObject folder{{QStringLiteral("path"), s.path},
                             {QStringLiteral("history"), s.history},
                             {QStringLiteral("edit"), s.edit}};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (folders[i].toObject().value(QLatin1String("path")).toString() == s.path) {
            folders[i] = folder;
            return folders;
        }
    }
    folders.append(folder);
    return folders;
}

} // namespace

// Stores a device's agents, folder and token. The token stays in the settings file: it is
// never echoed, logged or passed on. A refused request writes nothing.
int configure(const QJsonObject &request)
{
    ::umask(077); // the settings file, its temporary twin, the lock and the folder: owner only

    const Settings s = check(request);
    if (!s.refusal.isEmpty()) {
        writeRefusal(s.refusal);
        return 0;
    }

    // Several one-shot runs may overlap; the lock keeps their read-modify-write apart.
    if (!QDir().mkpath(store::directory())) {
        writeRefusal(QStringLiteral("settings folder unavailable"));
        return 0;
    }
    QLockFile lock(store::directory() + QStringLiteral("/devices.lock"));
    if (!lock.tryLock(5000)) {
        writeRefusal(QStringLiteral("settings busy"));
        return 0;
    }

    std::optional<QJsonObject> data = store::load();
    if (!data) {
        writeRefusal(QStringLiteral("settings unreadable"));
        return 0;
    }
    QJsonObject devices = data->value(QLatin1String("devices")).toObject();
    QJsonObject device = devices.value(s.id).toObject();

    if (!s.token.isEmpty())
        device.insert(QStringLiteral("token"), s.token);
    else if (device.value(QLatin1String("token")).toString().isEmpty()) {
        writeRefusal(QStringLiteral("missing token"));
        return 0;
    }
    device.insert(QStringLiteral("enabled"), QJsonArray::fromStringList(s.enabled));
    if (!s.path.isEmpty())
        device.insert(QStringLiteral("folders"), withFolder(device.value(QLatin1String("folders")).toArray(), s));
    devices.insert(s.id, device);
    data->insert(QStringLiteral("devices"), devices);

    if (!store::save(*data)) {
        writeRefusal(QStringLiteral("settings not saved"));
        return 0;
    }
    writeLine({{QStringLiteral("ok"), true}});
    return 0;
}
