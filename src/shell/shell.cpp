#include "shell.h"

#include "design/palette.h"

#include <algorithm>

QString Shell::agentName(const QString &id)
{
    if (id == QLatin1String("codex"))
        return QStringLiteral("Codex");
    if (id == QLatin1String("codebuddy"))
        return QStringLiteral("WorkBuddy");
    if (id == QLatin1String("opencode"))
        return QStringLiteral("OpenCode");
    return id;
}

int Shell::agentColorIndex(const QString &id)
{
    if (id == QLatin1String("codex"))
        return 1;
    if (id == QLatin1String("codebuddy"))
        return 2;
    return 4;
}

QColor Shell::agentColor(const QString &id) { return palette::at(agentColorIndex(id)); }

QString Shell::agentGlyph(const QString &id)
{
    if (id == QLatin1String("codex") || id == QLatin1String("codebuddy"))
        return id;
    return QStringLiteral("code");
}

QString Shell::coverName(const Item &state, const QString &projectID)
{
    const Items projects = state.list(QStringLiteral("projects"));
    qsizetype position = 0;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (projects.at(i).id() == projectID) {
            position = i;
            break;
        }
    }
    return QStringLiteral("cover") + QString::number(position % 4);
}

double Shell::coverRadius(double side)
{
    return side > 0 ? std::min(side * 0.23, 10.0) : 7.36;
}
