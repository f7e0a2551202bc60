// Values that only the desktop shell and the pages read.
#include "session.h"

// The part before the first "@" of the user's email: "ann@host" has it at index 3 and gives "ann".
// Without one the whole email is returned, so a missing email gives an empty handle.
QString Session::handle() const
{
    const QString email = user()[QStringLiteral("email")];
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

QList<Session::Section> Session::sections() const
{
    // Built anew on each call, so the titles follow what l() returns at that moment.
    return {
        {QStringLiteral("library"), QStringLiteral("square.grid.2x2"), l(QStringLiteral("工作台"), QStringLiteral("Workspace"))},
        {QStringLiteral("projects"), QStringLiteral("folder"), l(QStringLiteral("项目与会话"), QStringLiteral("Projects & chats"))},
        {QStringLiteral("usage"), QStringLiteral("chart.bar.fill"), l(QStringLiteral("算力用量"), QStringLiteral("Usage"))},
        {QStringLiteral("devices"), QStringLiteral("desktopcomputer"), l(QStringLiteral("设备"), QStringLiteral("Devices"))},
        {QStringLiteral("team"), QStringLiteral("person.2"), l(QStringLiteral("成员与权限"), QStringLiteral("Team access"))},
    };
}

QVariantList Session::qmlSections() const
{
    // Repeats sections() in the same order as plain maps, which QML can read by key without
    // knowing the Section type.
    QVariantList out;
    for (const Section &s : sections())
        out.append(QVariantMap{{QStringLiteral("key"), s.key}, {QStringLiteral("symbol"), s.symbol},
                               {QStringLiteral("title"), s.title}});
    return out;
}

void Session::refreshNow()
{
    work([this]() { return refresh(); });
}
