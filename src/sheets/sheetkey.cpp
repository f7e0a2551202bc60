/*
 * Splits sheet keys and finds their titles. SheetForm and SheetRouter both parse and title their
 * keys here, so the two agree for the same key and language.
 */
#include "sheetkey.h"

#include <QStringList>

SheetKey SheetKey::parse(const QString &key)
{
    const QStringList pieces = key.split(QLatin1Char(':'));
    // value() gives an empty string past the end, so "join" has an empty target and an empty key
    // has both parts empty.
    return {pieces.value(0), pieces.value(1)};
}

QString sheetTitle(const SheetKey &key, bool zh)
{
    struct Row
    {
        const char *action;
        const char *zh;
        const char *en;
    };
    static const Row rows[] = {
        {"create", "创建团队", "Create team"},
        {"join", "加入团队", "Join team"},
        {"invite", "邀请成员", "Invite"},
        {"request", "申请权限", "Request access"},
        {"decide", "批准申请", "Approve"},
        {"grant", "替换全部权限", "Replace all access"},
        {"folder", "接入本地目录", "Connect a local folder"},
        {"project", "新建项目", "New project"},
        {"promote", "从会话创建项目", "Create project from chat"},
        {"temporary", "临时会话", "Temporary chat"},
    };
    // The one action titled by its target too: "bind" alone connects a device, while "bind:d1"
    // manages that one.
    if (key.action == QLatin1String("bind")) {
        if (key.target.isEmpty())
            return zh ? QStringLiteral("连接设备") : QStringLiteral("Connect Mac");
        return zh ? QStringLiteral("管理 Agent 与目录") : QStringLiteral("Agents & folders");
    }
    for (const Row &row : rows)
        if (key.action == QLatin1String(row.action))
            return QString::fromUtf8(zh ? row.zh : row.en);
    return {};
}
