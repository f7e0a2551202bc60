#include "commands.h"
#include "lines.h"
#include "store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Keeps overlapping one-shot runs' read-modify-write apart. The kernel drops the lock when
// its holder ends, even by kill -9, so a run killed at any moment never blocks the next.
class SettingsLock
{
public:
    explicit SettingsLock(const QString &path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
    }
    ~SettingsLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

    bool tryLock(std::chrono::milliseconds wait)
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (fd_ >= 0) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    int fd_;
};

// Holds back SIGTERM (a cancel), SIGINT and SIGHUP while the settings are rewritten: one
// that arrives meanwhile takes effect once the new file is in place, so the write is
// always finished, never cut short.
class HoldSignals
{
public:
    HoldSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~HoldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    HoldSignals(const HoldSignals &) = delete;
    HoldSignals &operator=(const HoldSignals &) = delete;

private:
    sigset_t old_;
};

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

// Up to 20 names at the top of the folder, for the relay's file list.
QStringList topFiles(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return names.mid(0, 20);
}

QJsonObject report(const Settings &s, const QString &token)
{
    QJsonObject r{{QStringLiteral("id"), s.id},
                  {QStringLiteral("token"), token},
                  {QStringLiteral("enabled"), QJsonArray::fromStringList(s.enabled)},
                  {QStringLiteral("agents"), probeAgents()}};
    if (!s.path.isEmpty()) {
        r.insert(QStringLiteral("path"), s.path);
        r.insert(QStringLiteral("edit"), s.edit);
        r.insert(QStringLiteral("files"), QJsonArray::fromStringList(topFiles(s.path)));
    }
    return r;
}

// The locked read-modify-write; false once it has written its refusal.
bool update(const Settings &s)
{
    std::optional<QJsonObject> data = store::load();
    if (!data) {
        writeRefusal(QStringLiteral("settings unreadable"));
        return false;
    }
    QJsonObject devices = data->value(QLatin1String("devices")).toObject();
    QJsonObject device = devices.value(s.id).toObject();

    if (!s.token.isEmpty())
        device.insert(QStringLiteral("token"), s.token);
    else if (device.value(QLatin1String("token")).toString().isEmpty()) {
        writeRefusal(QStringLiteral("missing token"));
        return false;
    }
    device.insert(QStringLiteral("enabled"), QJsonArray::fromStringList(s.enabled));
    if (!s.path.isEmpty())
        device.insert(QStringLiteral("folders"), withFolder(device.value(QLatin1String("folders")).toArray(), s));
    devices.insert(s.id, device);
    data->insert(QStringLiteral("devices"), devices);

    // The relay hears of it first: a device it refused is not kept here either.
    if (!reportConfigured(report(s, device.value(QLatin1String("token")).toString()))) {
        writeRefusal(QStringLiteral("relay refused the device"));
        return false;
    }

    if (!store::save(*data)) {
        writeRefusal(QStringLiteral("settings not saved"));
        return false;
    }
    return true;
}

} // namespace

// Stores a device's agents, folder and token, once the relay has taken them. The token stays
// in the settings file and goes only to the relay: it is never echoed or logged. A refused
// request writes nothing.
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
    SettingsLock lock(store::directory() + QStringLiteral("/devices.lock"));
    if (!lock.tryLock(std::chrono::seconds(5))) {
        writeRefusal(QStringLiteral("settings busy"));
        return 0;
    }

    bool saved = false;
    {
        const HoldSignals hold;
        saved = update(s);
    }
    // A signal held back during the write has ended the process by now.
    if (!saved)
        return 0;
    writeLine({{QStringLiteral("ok"), true}});
    return 0;
}
