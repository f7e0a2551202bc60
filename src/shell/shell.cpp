#include "shell.h"

#include "core/itemlistmodel.h"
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

QString Shell::coverName(const QVariantList &documentProjects, const QString &projectID)
{
    int position = 0;
    for (int i = 0; i < documentProjects.size(); ++i) {
        if (ItemListModel::fromVariant(documentProjects[i]).id() == projectID) {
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
