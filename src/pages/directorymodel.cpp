#include "directorymodel.h"

#include "core/itemlistmodel.h"
#include "core/session.h"

#include <QJsonArray>
#include <vector>

namespace {

Item row(const QString &key, const QString &kind, QJsonObject fields)
{
    fields.insert(QStringLiteral("key"), key);
    fields.insert(QStringLiteral("kind"), kind);
    return Item(std::move(fields));
}

// In recent mode a chat's row also keeps its section, to tell when a new time moves it.
Item chatRow(const Item &chat, const QString &order, bool last, int bucket = -1)
{
    QJsonObject fields{{QStringLiteral("chat"), chat.fields()},
                       {QStringLiteral("id"), chat.id()},
                       {QStringLiteral("order"), order},
                       {QStringLiteral("last"), last}};
    if (bucket >= 0)
        fields.insert(QStringLiteral("bucket"), bucket);
    return row(QStringLiteral("t/") + chat.id(), QStringLiteral("chat"), std::move(fields));
}

} // namespace

DirectoryModel::DirectoryModel(QObject *parent) : DirectoryModel(nullptr, parent) {}

DirectoryModel::DirectoryModel(Session *session, QObject *parent)
    : Controller(session, parent),
      m_rows(new ItemListModel(this)),
      m_now([] { return QDateTime::currentDateTime(); }),
      m_zone(QTimeZone::systemTimeZone())
{
    m_rows->setKeyField(QStringLiteral("key"));
    // A language change comes as a derived change too.
    follow(&DirectoryModel::sync, {&Session::derivedChanged});
    sync();
}

DirectoryModel::~DirectoryModel() = default;

void DirectoryModel::setClock(std::function<QDateTime()> now, QTimeZone zone)
{
    m_now = std::move(now);
    m_zone = std::move(zone);
    m_stale = true;
    sync();
}

DirectoryModel::Bucket DirectoryModel::bucketOf(qint64 updated, const QDateTime &now, const QTimeZone &zone)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(updated, zone).date();
    const QDate today = now.toTimeZone(zone).date();
    // Beyond the calendar's range there is no day to count from.
    if (!day.isValid() || !today.isValid())
        return Today;
    const qint64 days = day.daysTo(today);
    if (days < 1)
        return Today;
    if (days == 1)
        return Yesterday;
    return days > 7 ? Earlier : Week;
}

DirectoryModel::Days::Days(const QDateTime &now, const QTimeZone &zone) : m_now(now), m_zone(zone)
{
    const QDate today = now.toTimeZone(zone).date();
    if (!today.isValid())
        return;
    const QDateTime starts[] = {today.startOfDay(zone), today.addDays(-1).startOfDay(zone), today.addDays(-7).startOfDay(zone)};
    for (const QDateTime &start : starts)
        if (!start.isValid())
            return;
    m_today = starts[0].toSecsSinceEpoch();
    m_yesterday = starts[1].toSecsSinceEpoch();
    m_week = starts[2].toSecsSinceEpoch();
    m_bounded = true;
}

DirectoryModel::Bucket DirectoryModel::Days::of(qint64 updated) const
{
    // Clocks that jump across midnight can make a day start twice; near a boundary, and far
    // from any date a calendar holds, the calendar decides.
    constexpr qint64 margin = 26 * 3600;
    constexpr qint64 farthest = qint64(1) << 40; // some 35,000 years
    const auto near = [updated](qint64 boundary) { return updated > boundary - margin && updated < boundary + margin; };
    if (!m_bounded || updated <= -farthest || updated >= farthest || near(m_today) || near(m_yesterday) || near(m_week))
        return bucketOf(updated, m_now, m_zone);
    if (updated >= m_today)
        return Today;
    if (updated >= m_yesterday)
        return Yesterday;
    return updated >= m_week ? Week : Earlier;
}

QList<QPair<DirectoryModel::Bucket, Items>>
DirectoryModel::sections(const Items &chats, const QStringList &pins, const QStringList &recentOrder,
                         const QDateTime &now, const QTimeZone &zone)
{
    const QSet<QString> pinned(pins.cbegin(), pins.cend());
    const QSet<QString> ordered(recentOrder.cbegin(), recentOrder.cend());
    // Each chat's id is read once, and not at all without pins or a saved order.
    std::vector<bool> isPinned(size_t(chats.size()), false);
    bool custom = false;
    if (!pinned.isEmpty() || !ordered.isEmpty()) {
        for (qsizetype i = 0; i < chats.size(); ++i) {
            const QString id = chats.at(i).id();
            isPinned[size_t(i)] = pinned.contains(id);
            custom = custom || (!isPinned[size_t(i)] && ordered.contains(id));
        }
    }
    const Days days(now, zone);
    Items buckets[Earlier + 1];
    for (qsizetype i = 0; i < chats.size(); ++i) {
        const Item &chat = chats.at(i);
        Bucket bucket = Pinned;
        if (!isPinned[size_t(i)])
            bucket = custom ? Custom : days.of(chat.num(QStringLiteral("updated")));
        buckets[bucket].append(chat);
    }
    QList<QPair<Bucket, Items>> out;
    for (int b = Pinned; b <= Earlier; ++b)
        if (!buckets[b].isEmpty())
            out.append({Bucket(b), buckets[b]});
    return out;
}

QString DirectoryModel::bucketTitle(Bucket bucket) const
{
    switch (bucket) {
    case Pinned: return l("已置顶", "Pinned");
    case Custom: return l("手动排序", "Custom order");
    case Today: return l("今天", "Today");
    case Yesterday: return l("昨天", "Yesterday");
    case Week: return l("过去 7 天", "Previous 7 days");
    case Earlier: return l("更早", "Earlier");
    }
    return {};
}

void DirectoryModel::sync()
{
    const Session *s = session();
    if (!s)
        return;
    const Item prefs = s->prefs();
    const bool recent = prefs.yes(QStringLiteral("recent"));
    const Items projects = s->projects();
    const qsizetype chatTotal = s->chats().size();

    const QString title = recent ? l("最近会话", "Recent chats") : l("全部项目", "All projects");
    const QString projectCount = QString::number(projects.size());
    const QString chatCount = QString::number(chatTotal);
    const QString summary = s->spaceName() + QStringLiteral(" · ")
        + s->l(projectCount + QStringLiteral(" 个项目 · ") + chatCount + QStringLiteral(" 个会话"),
               QStringLiteral("Projects ") + projectCount + QStringLiteral(" · Chats ") + chatCount);
    const QString empty = projects.isEmpty()             ? QStringLiteral("start")
                        : recent && chatTotal == 0      ? QStringLiteral("none")
                                                        : QString();

    const QDateTime now = m_now();
    if (!followChanges(*s, now))
        rebuildRows(*s, now, empty.isEmpty());

    if (recent != m_recent || title != m_title || summary != m_summary || empty != m_empty) {
        m_recent = recent;
        m_title = title;
        m_summary = summary;
        m_empty = empty;
        emit changed();
    }
}

bool DirectoryModel::followChanges(const Session &s, const QDateTime &now)
{
    const StateChanges &changes = s.stateChanges();
    const RowSource::Follow follow = m_source.follow(changes, s.prefs(), s.lang());
    // The day buckets count from today: a new day may move any chat.
    if (m_stale || follow == RowSource::Follow::Rebuild || now.toTimeZone(m_zone).date() != m_builtDay)
        return false;
    if (follow == RowSource::Follow::Unchanged)
        return true;
    // Each changed chat's row in place; a chat whose new time puts it in another dated
    // section moves, which only a rebuild and diff says.
    const Days days(now, m_zone);
    QList<std::pair<int, Item>> rows;
    rows.reserve(changes.changed.size());
    for (const Item &chat : changes.changed) {
        auto row = RowSource::withChat(*m_rows, QStringLiteral("t/") + chat.id(), chat);
        if (!row)
            continue; // in a folded card
        const auto bucket = row->second.fields().value(QStringLiteral("bucket"));
        if (!bucket.isUndefined() && bucket.toInt() >= Today && days.of(chat.num(QStringLiteral("updated"))) != bucket.toInt())
            return false;
        rows.append(std::move(*row));
    }
    // Each row holds a chat record the change set found different.
    if (!m_rows->updateRows(std::move(rows), ItemListModel::Contents::Differ))
        return false;
    m_source.followed(changes);
    return true;
}

void DirectoryModel::rebuildRows(const Session &s, const QDateTime &now, bool shown)
{
    const Item prefs = s.prefs();
    const bool recent = prefs.yes(QStringLiteral("recent"));
    m_stale = false;
    m_source.built(s.stateChanges(), prefs, s.lang());
    m_builtDay = now.toTimeZone(m_zone).date();

    Items rows;
    if (shown && recent) {
        const Items chats = s.orderedChats(QStringLiteral("recentOrder"));
        const auto parts = sections(chats, prefs.labels(QStringLiteral("pins")),
                                    prefs.labels(QStringLiteral("recentOrder")), now, m_zone);
        for (const auto &[bucket, members] : parts) {
            rows.append(row(QStringLiteral("s/") + QString::number(bucket), QStringLiteral("section"),
                            {{QStringLiteral("title"), bucketTitle(bucket)}}));
            for (qsizetype i = 0; i < members.size(); ++i)
                rows.append(chatRow(members[i], QStringLiteral("recentOrder"), i + 1 == members.size(), bucket));
        }
    } else if (shown) {
        QHash<QString, Items> grouped;
        for (const Item &chat : s.orderedChats(QStringLiteral("threadOrder")))
            grouped[chat[QStringLiteral("p")]].append(chat);
        const Items devices = s.devices();
        for (const Item &project : s.projects()) {
            const Items &members = grouped.value(project.id());
            const bool expanded = !members.isEmpty() && !m_collapsed.contains(project.id());
            const Item device = at(devices, project[QStringLiteral("d")]);
            rows.append(row(QStringLiteral("p/") + project.id(), QStringLiteral("project"),
                            {{QStringLiteral("id"), project.id()},
                             {QStringLiteral("project"), project.fields()},
                             {QStringLiteral("title"), project.title()},
                             {QStringLiteral("count"), members.size()},
                             {QStringLiteral("expanded"), expanded},
                             {QStringLiteral("temporary"), project.yes(QStringLiteral("temporary"))},
                             {QStringLiteral("device"), device.title()},
                             {QStringLiteral("online"), device.yes(QStringLiteral("online"))},
                             {QStringLiteral("last"), !expanded}}));
            if (expanded)
                for (qsizetype i = 0; i < members.size(); ++i)
                    rows.append(chatRow(members[i], QStringLiteral("threadOrder"), i + 1 == members.size()));
        }
    }
    m_rows->setItems(rows);
}

void DirectoryModel::activate(const QString &projectID)
{
    Session *s = session();
    if (!s)
        return;
    bool hasChats = false;
    for (const Item &chat : s->chats())
        if (chat[QStringLiteral("p")] == projectID) {
            hasChats = true;
            break;
        }
    if (!hasChats) {
        s->open(projectID, QString());
        return;
    }
    if (!m_collapsed.remove(projectID))
        m_collapsed.insert(projectID);
    m_stale = true;
    sync();
}

void DirectoryModel::plus(const QString &projectID)
{
    Session *s = session();
    if (!s)
        return;
    if (at(s->projects(), projectID).yes(QStringLiteral("temporary")))
        s->setSheet(QStringLiteral("promote:") + projectID);
    else
        s->open(projectID, QString());
}
