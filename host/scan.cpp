#include "commands.h"
#include "lines.h"
#include "store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <chrono>
#include <thread>

namespace {

const QStringList agentIds{QStringLiteral("codex"), QStringLiteral("codebuddy"), QStringLiteral("opencode")};

// The PATH of the user's login shell. An app started from the desktop often lacks what
// the shell profile adds (~/.local/bin, version managers), so both are searched. The
// command is fixed text: nothing from the request reaches it.
QStringList loginShellPath()
{
    const QString shell = qEnvironmentVariable("SHELL");
    const QFileInfo info(shell);
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return {};
    QProcess sh;
    sh.setProgram(shell);
    sh.setArguments({QStringLiteral("-lc"), QStringLiteral("printf %s \"$PATH\"")});
    sh.setStandardInputFile(QProcess::nullDevice());
    sh.setStandardErrorFile(QProcess::nullDevice());
    sh.start();
    if (!sh.waitForFinished(3000)) {
        sh.kill();
        sh.waitForFinished(1000);
        return {};
    }
    if (sh.exitStatus() != QProcess::NormalExit || sh.exitCode() != 0)
        return {};
    // A chatty profile may print before our printf; the PATH is what follows the last line feed.
    const QString out = QString::fromLocal8Bit(sh.readAllStandardOutput());
    return out.mid(out.lastIndexOf(QLatin1Char('\n')) + 1).split(QLatin1Char(':'));
}

QStringList searchPath()
{
    QStringList dirs = qEnvironmentVariable("PATH").split(QLatin1Char(':')) + loginShellPath();
    // An empty or relative entry would search the working directory: leave those out.
    dirs.removeIf([](const QString &dir) { return !QDir::isAbsolutePath(dir); });
    dirs.removeDuplicates();
    return dirs;
}

QJsonObject picture(const QJsonArray &agents, const QStringList &ids, const QString &name)
{
    return {{QStringLiteral("agents"), agents},
            {QStringLiteral("ids"), QJsonArray::fromStringList(ids)},
            {QStringLiteral("name"), name}};
}

QJsonObject agent(const QString &id, const QString &status, int count)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("status"), status}, {QStringLiteral("count"), count}};
}

// The stand-in has no model catalog, so an installed agent offers one model.
QJsonObject probe(const QString &id, const QStringList &dirs)
{
    const bool found = !dirs.isEmpty() && !QStandardPaths::findExecutable(id, dirs).isEmpty();
    return found ? agent(id, QStringLiteral("ready"), 1) : agent(id, QStringLiteral("not_installed"), 0);
}

} // namespace

QJsonArray probeAgents()
{
    const QStringList dirs = searchPath();
    QJsonArray agents;
    for (const QString &id : agentIds)
        agents.append(probe(id, dirs));
    return agents;
}

// Every line is the whole picture: first all agents "checking", then one agent resolved
// per line.
int scan(const QJsonObject &request)
{
    const bool stream = request.value(QLatin1String("stream")).toBool();
    const QStringList ids = store::deviceIds();
    const QString name = QSysInfo::machineHostName();

    QJsonArray agents;
    for (const QString &id : agentIds)
        agents.append(agent(id, QStringLiteral("checking"), 0));
    if (stream)
        writeLine(picture(agents, ids, name));

    const QStringList dirs = searchPath();
    for (qsizetype i = 0; i < agentIds.size(); ++i) {
        agents[i] = probe(agentIds[i], dirs);
        if (stream) {
            // Paced so the rows visibly fill in one by one.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            writeLine(picture(agents, ids, name));
        }
    }
    if (!stream)
        writeLine(picture(agents, ids, name));
    return 0;
}
