/*
 * Turns ids and records into what the shell draws: agent names and badges, cover pictures, section
 * titles, the user's handle and text widths. Nearly all of it is static and works from its
 * arguments alone. The one piece of state is a counter raised at each state change of the session.
 * A binding passes that counter to cover(), which ignores the value and looks the project up in
 * the session afresh.
 */
#include "shell.h"

#include <QFontMetricsF>

#include "core/palette.h"
#include "core/session.h"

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

Shell::Shell(QObject *parent) : QObject(parent)
{
    if (Session *s = Session::instance()) {
        connect(s, &Session::stateChanged, this, [this] {
            // Raised before the signal, so that a binding woken by it already reads the new
            // number.
            ++m_covers;
            emit coversChanged();
        });
    }
}

namespace {

// Four pictures take turns: places 0 to 3 give cover0 to cover3, and place 4 is cover0 again.
QString coverAt(qsizetype place) { return QStringLiteral("cover") + QString::number(place % 4); }

} // namespace

QString Shell::coverName(const Item &state, const QString &projectID)
{
    return coverAt(StateValues::of(state)->projectAt.value(projectID));
}

QString Shell::cover(const QString &projectID, int) const
{
    const Session *s = Session::instance();
    return coverAt(s ? s->stateValues().projectAt.value(projectID) : 0);
}

double Shell::coverRadius(double side)
{
    // A side of 40 gives 9.2, and from about 43.5 upwards the radius stays at 10. The fallback
    // 7.36 is what a side of 32 would give.
    return side > 0 ? std::min(side * 0.23, 10.0) : 7.36;
}

QList<Shell::Section> Shell::sections(const QString &lang)
{
    const bool zh = lang == QLatin1String("zh");
    const auto entry = [zh](const char *key, const char *symbol, const char *zhTitle, const char *enTitle) {
        return Section{QString::fromLatin1(key), QString::fromLatin1(symbol), QString::fromUtf8(zh ? zhTitle : enTitle)};
    };
    // The order matters: SidebarModel takes the first two entries as screen rows and the rest as
    // footer icons.
    return {
        entry("library", "square.grid.2x2", "工作台", "Workspace"),
        entry("projects", "folder", "项目与会话", "Projects & chats"),
        entry("usage", "chart.bar.fill", "算力用量", "Usage"),
        entry("devices", "desktopcomputer", "设备", "Devices"),
        entry("team", "person.2", "成员与权限", "Team access"),
    };
}

QString Shell::handle(const Item &user)
{
    const QString email = user[QStringLiteral("email")];
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

double Shell::widestText(const ItemListModel *rows, const QString &field, const QFont &font)
{
    if (!rows)
        return 0;
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const Item &row : rows->items())
        widest = std::max(widest, metrics.horizontalAdvance(row[field]));
    return widest;
}
