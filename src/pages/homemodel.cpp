/*
 * Computes the home page's measurements and keeps its greeting, work list and quota list in step
 * with the session. Each derivedChanged signal runs sync(), which builds fresh rows through the
 * static workRows() and quotaRows(), hands them to the two list models and then compares the three
 * plain properties. The row builders take the session or device, the time and the locale as
 * arguments and touch no member, so they can be called without a HomeModel.
 */
#include "homemodel.h"

#include "core/itemlistmodel.h"
#include "core/session.h"
#include "figures.h"
#include "quota.h"
#include "shell/chatactions.h"
#include "shell/shell.h"

#include <QDateTime>

#include <QJsonArray>
#include <algorithm>
#include <vector>

HomeLayout HomeLayout::of(double V, double P, double H, double composeHeight)
{
    HomeLayout out;
    out.headingSize = std::clamp(V * 0.0355, 38.0, 63.0);
    out.bandHeight = std::clamp(V * 0.35, 330.0, 540.0);
    out.margin = std::clamp(V * 0.05, 28.0, 86.0);
    // With V = 1200 and P = 1000 the margin is 60, so the content is 880 wide and starts at 60. On
    // wide pages the cap of 984 takes over and the column is centred; on very narrow ones the
    // width stops at 0 instead of going negative.
    out.contentWidth = std::max(0.0, std::min(P - 2 * out.margin, 984.0));
    out.contentLeft = std::max(0.0, (P - out.contentWidth) / 2);
    out.compact = H < 715;
    out.bandOffset = out.compact ? -10 : 48;
    // A composer taller than 155 pushes the inset up by half the excess: H = 800 gives 109.2, and
    // a composer of 195 lowers that to 89.2. The result never drops below 37, the compact value.
    out.topInset = out.compact ? 37
                               : std::max(37.0, std::min(H * 0.114 + 18, 150.0) - std::max(composeHeight - 155, 0.0) * 0.5);
    out.composerTop = out.compact ? 22 : 42;
    out.lowerTop = out.compact ? 31 : 53;
    out.spacing = V * (P > 840 ? 0.06 : 0.036);
    // Work and quota columns share what the gap leaves at 1.18 to 1: 880 less a gap of 72 is 808,
    // split into about 437 and 371. Both formulas must keep the same divisor for the parts to add
    // up.
    out.workWidth = std::max(0.0, (out.contentWidth - out.spacing) * 1.18 / 2.18);
    out.quotaWidth = std::max(0.0, (out.contentWidth - out.spacing) / 2.18);
    return out;
}

HomeModel::HomeModel(QObject *parent) : HomeModel(nullptr, parent) {}

HomeModel::HomeModel(Session *session, QObject *parent)
    : Controller(session, parent),
      m_work(new ItemListModel(this)),
      m_quota(new ItemListModel(this)),
      m_now([] { return QDateTime::currentSecsSinceEpoch(); })
{
    // Key fields are set before the first sync() puts rows into the models.
    m_work->setKeyField(QStringLiteral("key"));
    m_quota->setKeyField(QStringLiteral("key"));
    // The parameter hides the accessor of the same name, hence `this->`.
    if (Session *s = this->session())
        connect(s, &Session::derivedChanged, this, &HomeModel::sync);
    sync();
}

HomeModel::~HomeModel() = default;

namespace {

// The first `count` projects by their first chat, each with that chat; projects without chats
// follow in their own order. The walk ends once `count` projects have their chat.
QList<std::pair<Item, Item>> projectsByFirstChat(const Items &projects, const Items &chats, qsizetype count)
{
    QHash<QString, QList<qsizetype>> places; // a repeated id stands at each of its places
    for (qsizetype i = 0; i < projects.size(); ++i)
        places[projects.at(i).id()].append(i);
    std::vector<bool> placed(size_t(projects.size()), false);
    QList<std::pair<Item, Item>> out;
    // Counts distinct ids, not projects, because one matching chat places all projects that share
    // its id.
    qsizetype left = places.size();
    for (const Item &chat : chats) {
        if (out.size() >= count || left == 0)
            break;
        const auto found = places.constFind(chat[QStringLiteral("p")]);
        // Testing the first place is enough, since all places of an id are marked together. For
        // projects A, B, C and chats in B, B, A, the second chat is skipped here and the result is
        // B, A, then C with an empty chat.
        if (found == places.constEnd() || placed[size_t(found->first())])
            continue;
        --left;
        for (const qsizetype i : *found) {
            placed[size_t(i)] = true;
            out.append({projects.at(i), chat});
        }
    }
    for (qsizetype i = 0; i < projects.size() && out.size() < count; ++i)
        if (!placed[size_t(i)])
            out.append({projects.at(i), Item()});
    // A repeated id can append several projects in one step and overshoot `count`, so the surplus
    // is cut here.
    return out.mid(0, count);
}

} // namespace

Items HomeModel::workRows(const Session &s, bool recent, qint64 now)
{
    const Items chats = s.chats();
    const Items projects = s.projects();
    const Items devices = s.devices();
    QList<std::pair<Item, Item>> picks; // project, chat
    if (recent) {
        for (qsizetype i = 0; i < std::min<qsizetype>(3, chats.size()); ++i)
            picks.append({at(projects, chats.at(i)[QStringLiteral("p")]), chats.at(i)});
    } else {
        picks = projectsByFirstChat(projects, chats, 3);
    }

    Items rows;
    for (qsizetype i = 0; i < picks.size(); ++i) {
        const auto &[project, chat] = picks.at(i);
        QString title;
        QString subtitle;
        if (recent) {
            title = chat[QStringLiteral("title")];
            QStringList parts{project.title(), chat[QStringLiteral("model")]};
            // A missing project title or model would otherwise leave a stray separator in the
            // subtitle.
            parts.removeAll(QString());
            subtitle = parts.join(QStringLiteral(" · "));
        } else {
            title = project.title();
            subtitle = chat.isEmpty() ? s.l(QStringLiteral("新会话"), QStringLiteral("New chat")) : chat[QStringLiteral("title")];
        }
        const Item device = at(devices, project[QStringLiteral("d")]);
        // The prefixes "t/" and "p/" keep a chat and a project with equal ids from sharing a key
        // when the list switches mode. A project without a chat gets an empty age, not one
        // reckoned from a missing time.
        rows.append(Item(QJsonObject{
            {QStringLiteral("key"), recent ? QStringLiteral("t/") + chat.id() : QStringLiteral("p/") + project.id()},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("projectID"), project.id()},
            {QStringLiteral("project"), project.fields()},
            {QStringLiteral("chatID"), chat.id()},
            {QStringLiteral("agent"), chat[QStringLiteral("agent")]},
            {QStringLiteral("hasChat"), !chat.isEmpty()},
            {QStringLiteral("online"), device.yes(QStringLiteral("online"))},
            {QStringLiteral("updated"), chat.num(QStringLiteral("updated"))},
            {QStringLiteral("age"), chat.isEmpty() ? QString()
                                                    : ChatActions::ageText(chat.num(QStringLiteral("updated")), now,
                                                                           s.lang() == QLatin1String("zh"))},
            {QStringLiteral("first"), i == 0},
        }));
    }
    return rows;
}

Items HomeModel::quotaRows(const Item &device, double now, const QLocale &locale)
{
    Items rows;
    for (const Item &agent : device.list(QStringLiteral("agents"))) {
        if (!agent.yes(QStringLiteral("enabled")))
            continue;
        const std::optional<double> left = quota::availableQuota(agent, now);
        // hasQuota tells an unknown share from one that is really 0, as `left` is 0 in both cases.
        // `first` is read before the append, so it marks the first enabled agent even when
        // disabled ones precede it.
        rows.append(Item(QJsonObject{
            {QStringLiteral("key"), agent.id()},
            {QStringLiteral("agent"), agent.id()},
            {QStringLiteral("name"), Shell::agentName(agent.id())},
            {QStringLiteral("hasQuota"), left.has_value()},
            {QStringLiteral("left"), left.value_or(0)},
            {QStringLiteral("leftText"), left ? figures::decimal(*left, locale) + QStringLiteral("%") : QString()},
            {QStringLiteral("color"), quota::brandColor(agent).name()},
            {QStringLiteral("first"), rows.isEmpty()},
        }));
    }
    return rows;
}

void HomeModel::setClock(std::function<qint64()> now)
{
    // `now` must hold a callable, because sync() invokes it without a check. Syncing at once
    // brings ages and quotas to the new time.
    m_now = std::move(now);
    sync();
}

void HomeModel::sync()
{
    const Session *s = session();
    if (!s)
        return;
    const bool recent = s->prefs().yes(QStringLiteral("recent"));
    // Read once, so ages and quotas in one pass refer to the same moment.
    const qint64 now = m_now();
    const Items rows = workRows(*s, recent, now);
    m_work->setItems(rows);
    m_quota->setItems(quotaRows(s->device(), double(now), QLocale::system()));
    const QString greeting = s->l(QStringLiteral("你好，"), QStringLiteral("Hello, ")) + Shell::handle(s->user());
    // Row changes go to the models above and do not count here; changed() is emitted only when one
    // of these three values differs, and after the models are filled.
    if (greeting != m_greeting || recent != m_recent || rows.isEmpty() != m_empty) {
        m_greeting = greeting;
        m_recent = recent;
        m_empty = rows.isEmpty();
        emit changed();
    }
}

void HomeModel::open(const QString &projectID, const QString &chatID)
{
    if (Session *s = session())
        s->open(projectID, chatID);
}
