/*
 * Turns the session's projects and chats into one keyed list of rows, with a title, summary and
 * empty state beside it. Each sync tries the cheapest way first: rows already planned on the
 * document worker, then an update of the changed chats' rows alone, then a full build. All three
 * rely on the same record of what the rows were last made from (m_source, m_builtDay and m_stale),
 * so whichever path changes the rows must bring that record up to date. Both the worker and the
 * full rebuild go through build(), which reads nothing but its input.
 */
#include "directorymodel.h"

#include "core/itemlistmodel.h"
#include "core/preferences.h"
#include "core/session.h"
#include "core/texts.h"

#include <QJsonArray>
#include <vector>

namespace {

// Takes the fields by value, so stamping the key and kind leaves the caller's copy alone.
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
    // A negative bucket means projects mode. The field is then absent, and changedRows takes its
    // absence to mean that a new time cannot move the row.
    if (bucket >= 0)
        fields.insert(QStringLiteral("bucket"), bucket);
    // The prefixes t/, p/ and s/ keep a chat, a project and a section with the same id from
    // sharing a key.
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
    // The key field has to be named before the sync below puts in the first rows.
    m_rows->setKeyField(QStringLiteral("key"));
    // A language change comes as a derived change too.
    follow(&DirectoryModel::sync, {&Session::derivedChanged});
    // The job is made from the model's state at the time it is asked for, not from its state now.
    if (Session *s = this->session())
        s->documentWork().add(this, [this](const Item &prefs) { return prepareJob(prefs); });
    sync();
}

DirectoryModel::~DirectoryModel() = default;

void DirectoryModel::setClock(std::function<QDateTime()> now, QTimeZone zone)
{
    m_now = std::move(now);
    m_zone = std::move(zone);
    // The calendar day may be the same under the new clock while the zone's day boundaries differ,
    // so the day check alone would not force a rebuild.
    m_stale = true;
    sync();
}

// Counts calendar days, not spans of 24 hours: at 00:30, a chat updated at 23:50 is 40 minutes old
// but already Yesterday. Seven days back is still Week and eight is Earlier.
DirectoryModel::Bucket DirectoryModel::bucketOf(qint64 updated, const QDateTime &now, const QTimeZone &zone)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(updated, zone).date();
    const QDate today = now.toTimeZone(zone).date();
    // Beyond the calendar's range there is no day to count from.
    if (!day.isValid() || !today.isValid())
        return Today;
    const qint64 days = day.daysTo(today);
    // A time in the future gives a negative count and lands in Today too.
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
    // Asks the calendar for each start instead of subtracting 86400 seconds, since a day with a
    // clock change may last 23 or 25 hours. Minus seven matches bucketOf, where the seventh day
    // back still counts as Week.
    const QDateTime starts[] = {today.startOfDay(zone), today.addDays(-1).startOfDay(zone), today.addDays(-7).startOfDay(zone)};
    for (const QDateTime &start : starts)
        if (!start.isValid())
            return;
    m_today = starts[0].toSecsSinceEpoch();
    m_yesterday = starts[1].toSecsSinceEpoch();
    m_week = starts[2].toSecsSinceEpoch();
    // Set last, once all three starts are known to be valid. Until then of() passes every time to
    // bucketOf.
    m_bounded = true;
}

DirectoryModel::Bucket DirectoryModel::Days::of(qint64 updated) const
{
    // Clocks that jump across midnight can make a day start twice; near a boundary, and far
    // from any date a calendar holds, the calendar decides.
    constexpr qint64 margin = 26 * 3600;
    constexpr qint64 farthest = qint64(1) << 40; // some 35,000 years
    const auto near = [updated](qint64 boundary) { return updated > boundary - margin && updated < boundary + margin; };
    // With T as today's start and 24-hour days, the margins cover T-50h to T+26h and T-194h to
    // T-142h. A chat at T-10h therefore goes to bucketOf, while one at T-60h is clear of every
    // boundary and is found to be Week by the comparisons below.
    if (!m_bounded || updated <= -farthest || updated >= farthest || near(m_today) || near(m_yesterday) || near(m_week))
        return bucketOf(updated, m_now, m_zone);
    if (updated >= m_today)
        return Today;
    if (updated >= m_yesterday)
        return Yesterday;
    return updated >= m_week ? Week : Earlier;
}

// Chats keep their incoming order within each section, so the caller must pass them already
// sorted.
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
            // One unpinned chat in the saved order is enough to put all unpinned chats under
            // Custom instead of the dated sections. With pin a, order a, b and chats a, b, c,
            // Pinned gets a and Custom gets b and c. With only a in the order, b and c stay dated,
            // because a pinned chat does not count.
            custom = custom || (!isPinned[size_t(i)] && ordered.contains(id));
        }
    }
    const Days days(now, zone);
    // Indexed by the enum's value, so the order of the Bucket enumerators is also the order of the
    // sections on screen.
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

QString DirectoryModel::bucketTitle(Bucket bucket, const QString &lang)
{
    const auto l = [&lang](const char *zh, const char *en) {
        return Texts::pick(lang, QString::fromUtf8(zh), QString::fromUtf8(en));
    };
    switch (bucket) {
    case Pinned: return l("已置顶", "Pinned");
    case Custom: return l("手动排序", "Custom order");
    case Today: return l("今天", "Today");
    case Yesterday: return l("昨天", "Yesterday");
    case Week: return l("过去 7 天", "Previous 7 days");
    case Earlier: return l("更早", "Earlier");
    }
    // Reached only for a value outside the enum.
    return {};
}

// Safe to call at any time: with no session it leaves everything as it was, and with nothing new
// it emits nothing.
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
    // The English text puts each count after its noun, as in "Projects 1 · Chats 12", so it needs
    // no singular or plural forms.
    const QString summary = s->spaceName() + QStringLiteral(" · ")
        + s->l(projectCount + QStringLiteral(" 个项目 · ") + chatCount + QStringLiteral(" 个会话"),
               QStringLiteral("Projects ") + projectCount + QStringLiteral(" · Chats ") + chatCount);
    // Having no projects wins over having no chats, so recent mode with neither shows "start". Any
    // non-empty value also means the list gets no rows. prepareJob repeats this test for the
    // document it is given.
    const QString empty = projects.isEmpty()             ? QStringLiteral("start")
                        : recent && chatTotal == 0      ? QStringLiteral("none")
                                                        : QString();

    // Read once, so that all three paths below agree on which day it is, even around midnight.
    const QDateTime now = m_now();
    m_tookPrepared = takePrepared(*s, now);
    if (!m_tookPrepared && !followChanges(*s, now))
        rebuildRows(*s, now, empty.isEmpty());

    // The rows are already up to date here, so a handler of changed() sees them match the new
    // title and summary. The row model is not covered by this signal.
    if (recent != m_recent || title != m_title || summary != m_summary || empty != m_empty) {
        m_recent = recent;
        m_title = title;
        m_summary = summary;
        m_empty = empty;
        emit changed();
    }
}

namespace {

// Each changed chat's row of `list` (the model or a snapshot of it) with its new record; none
// when a chat's new time puts it in another dated section, which only a rebuild and diff
// places.
template<typename List>
std::optional<QList<std::pair<int, Item>>> changedRows(const List &list, const StateChanges &changes,
                                                       const DirectoryModel::Days &days)
{
    // An empty result is not a failure: it means that none of the changed chats has a row at
    // present.
    QList<std::pair<int, Item>> rows;
    rows.reserve(changes.changed.size());
    for (const Item &chat : changes.changed) {
        auto row = RowSource::withChat(list, QStringLiteral("t/") + chat.id(), chat);
        if (!row)
            continue; // in a folded card
        // Pinned and Custom come before Today in the enum and do not depend on time, so they are
        // skipped. A chat stored under Week (4) whose new time gives Today (2) ends the attempt,
        // as its row would have to move.
        const auto bucket = row->second.fields().value(QStringLiteral("bucket"));
        if (!bucket.isUndefined() && bucket.toInt() >= DirectoryModel::Today
            && days.of(chat.num(QStringLiteral("updated"))) != bucket.toInt())
            return std::nullopt;
        rows.append(std::move(*row));
    }
    return rows;
}

} // namespace

// Returns true when the rows are right for the current state, whether or not any had to be
// touched. On false, sync() does a full rebuild.
bool DirectoryModel::followChanges(const Session &s, const QDateTime &now)
{
    const StateChanges &changes = s.stateChanges();
    const RowSource::Follow follow = m_source.follow(changes, s.prefs(), s.lang());
    // The day buckets count from today: a new day may move any chat.
    if (m_stale || follow == RowSource::Follow::Rebuild || now.toTimeZone(m_zone).date() != m_builtDay)
        return false;
    if (follow == RowSource::Follow::Unchanged)
        return true;
    auto rows = changedRows(*m_rows, changes, Days(now, m_zone));
    // Each row holds a chat record the change set found different.
    if (!rows || !m_rows->updateRows(std::move(*rows), ItemListModel::Contents::Differ))
        return false;
    // Recorded only after the update went through. Otherwise m_source would claim changes that the
    // rows do not show.
    m_source.followed(changes);
    return true;
}

// Static and fed only by its argument, so it can run on the document worker as well as here. Rows
// and keys grow together and must stay the same length and order.
DirectoryModel::Built DirectoryModel::build(const Input &in)
{
    Built out;
    const auto add = [&out](const QString &key, const QString &kind, QJsonObject fields) {
        out.keys.append(key);
        out.rows.append(row(key, kind, std::move(fields)));
    };
    const auto addChat = [&out](const Item &chat, const QString &order, bool last, int bucket = -1) {
        out.rows.append(chatRow(chat, order, last, bucket));
        // Reads the key back from the finished row, so the chat prefix is written in one place for
        // new rows.
        out.keys.append(out.rows.last()[QStringLiteral("key")]);
    };
    // When nothing is to be shown both branches are skipped, and the empty result clears the list.
    if (in.shown && in.recent) {
        const auto parts = sections(in.chats, in.prefs.labels(QStringLiteral("pins")),
                                    in.prefs.labels(QStringLiteral("recentOrder")), in.now, in.zone);
        for (const auto &[bucket, members] : parts) {
            // The key uses the bucket's number, as in s/2 for Today, so a section keeps its
            // identity when the language changes its title.
            add(QStringLiteral("s/") + QString::number(bucket), QStringLiteral("section"),
                {{QStringLiteral("title"), bucketTitle(bucket, in.lang)}});
            for (qsizetype i = 0; i < members.size(); ++i)
                addChat(members[i], QStringLiteral("recentOrder"), i + 1 == members.size(), bucket);
        }
    } else if (in.shown) {
        // Groups the chats in one pass, keeping their order, instead of searching them all for
        // each project. A chat whose project is not in the list gets no row.
        QHash<QString, Items> grouped;
        for (const Item &chat : in.chats)
            grouped[chat[QStringLiteral("p")]].append(chat);
        for (const Item &project : in.projects) {
            const Items &members = grouped.value(project.id());
            // A project without chats never counts as expanded, so its header is marked as the
            // card's last row, just like a folded one. The count is filled in either way.
            const bool expanded = !members.isEmpty() && !in.collapsed.contains(project.id());
            const Item device = at(in.devices, project[QStringLiteral("d")]);
            add(QStringLiteral("p/") + project.id(), QStringLiteral("project"),
                {{QStringLiteral("id"), project.id()},
                 {QStringLiteral("project"), project.fields()},
                 {QStringLiteral("title"), project.title()},
                 {QStringLiteral("count"), members.size()},
                 {QStringLiteral("expanded"), expanded},
                 {QStringLiteral("temporary"), project.yes(QStringLiteral("temporary"))},
                 {QStringLiteral("device"), device.title()},
                 {QStringLiteral("online"), device.yes(QStringLiteral("online"))},
                 {QStringLiteral("last"), !expanded}});
            if (expanded)
                for (qsizetype i = 0; i < members.size(); ++i)
                    addChat(members[i], QStringLiteral("threadOrder"), i + 1 == members.size());
        }
    }
    return out;
}

void DirectoryModel::rebuildRows(const Session &s, const QDateTime &now, bool shown)
{
    const Item prefs = s.prefs();
    m_stale = false;
    // Notes what the new rows stand for, so that the next sync can tell whether following the
    // changes is enough.
    m_source.built(s.stateChanges(), prefs, s.lang());
    m_builtDay = now.toTimeZone(m_zone).date();
    const bool recent = prefs.yes(QStringLiteral("recent"));
    const Input in{recent,
                   shown,
                   s.projects(),
                   s.devices(),
                   shown ? s.orderedChats(recent ? QStringLiteral("recentOrder") : QStringLiteral("threadOrder")) : Items(),
                   prefs,
                   m_collapsed,
                   now,
                   m_zone,
                   s.lang()};
    const Built built = build(in);
    m_rows->setItems(built.rows, built.keys);
}

// Rows made on the document worker for one document, with what they were made from.
struct DirectoryModel::Prepared
{
    quint64 state = 0; // the values they are for
    RowSource source;  // what the rows showed when the document was sent
    bool stale = false;
    QDate builtDay;
    Input in; // the document's part left out
    // Tells takePrepared() whether to record a full build or only followed changes.
    bool rebuilt = false;
    ItemListModel::Plan rows;
};

// Everything the job needs is copied here, including a snapshot of the rows, because it runs on
// the worker while this model may go on changing. takePrepared() later checks whether those copies
// still hold.
DocumentWork::Job DirectoryModel::prepareJob(const Item &prefs)
{
    const Session *s = session();
    if (!s)
        return {};
    // The false and the three empty lists stand in for the document's part, which the job fills in
    // from the document it receives.
    Input in{prefs.yes(QStringLiteral("recent")), false, {}, {}, {}, prefs, m_collapsed, m_now(), m_zone, s->lang()};
    return [deliver = m_prepared.sender(this), source = m_source, stale = m_stale, builtDay = m_builtDay,
            in = std::move(in), rows = m_rows->snapshot()](const DocumentWork::Document &doc) {
        const RowSource::Follow follow = source.follow(doc.changes, in.prefs, in.lang);
        const QDate day = in.now.toTimeZone(in.zone).date();
        const bool sameDay = !stale && day == builtDay;
        // The present rows already fit this document, so there is nothing to hand over.
        if (sameDay && follow == RowSource::Follow::Unchanged)
            return DocumentWork::Delivery();
        auto out = std::make_shared<Prepared>();
        out->state = doc.changes.to;
        out->source = source;
        out->stale = stale;
        out->builtDay = builtDay;
        out->in = in;
        std::optional<QList<std::pair<int, Item>>> changed;
        // Left unset when the day is new, the rows are stale or a rebuild is asked for.
        // changedRows may also give up, and each of these cases leads to the full build below.
        if (sameDay && follow == RowSource::Follow::ChangedChats)
            changed = changedRows(rows, doc.changes, Days(in.now, in.zone));
        if (changed) {
            out->rows = ItemListModel::planRows(rows, std::move(*changed), ItemListModel::Contents::Differ);
        } else {
            // Works on a copy, so the input kept for the later comparison does not carry the
            // document's lists along.
            Input full = in;
            full.projects = ordered(doc.values.projects, in.prefs.labels(QStringLiteral("projectOrder")));
            full.devices = doc.values.devices;
            // Has to agree with the empty state in sync(). For example, two projects and no chats
            // are shown in projects mode but not in recent mode.
            full.shown = !full.projects.isEmpty() && !(in.recent && doc.values.chats.isEmpty());
            if (full.shown)
                full.chats = Preferences::orderedChats(doc.values, in.prefs,
                                                       in.recent ? QStringLiteral("recentOrder") : QStringLiteral("threadOrder"));
            const Built built = build(full);
            out->rebuilt = true;
            out->rows = ItemListModel::plan(rows, built.rows, built.keys);
        }
        return deliver(std::move(out));
    };
}

// A result that no longer fits is dropped, not kept for another try, and sync() goes on to its
// other paths.
bool DirectoryModel::takePrepared(const Session &s, const QDateTime &now)
{
    const Handover<Prepared>::Taken p = m_prepared.take();
    if (!p)
        return false;
    const StateChanges &changes = s.stateChanges();
    const QDate day = now.toTimeZone(m_zone).date();
    // The clock is compared by day only: rows prepared at 10:00 still serve at 10:01, but those
    // from 23:59 do not serve at 00:01. The version check matters because the plan was worked out
    // against a snapshot, and would not fit rows changed since then.
    const bool current = p->state == changes.to && p->source == m_source && p->stale == m_stale
        && p->builtDay == m_builtDay && p->in.lang == s.lang() && p->in.prefs.fields() == s.prefs().fields()
        && p->in.collapsed == m_collapsed && p->in.zone == m_zone && p->in.now.toTimeZone(m_zone).date() == day
        && p->rows.version == m_rows->version();
    if (current) {
        m_rows->apply(std::move(p->rows));
        // A full build replaces the whole record and clears the stale mark. A plan for changed
        // chats alone moves the record forward to the new state and leaves the rest.
        if (p->rebuilt) {
            m_stale = false;
            m_source.built(changes, p->in.prefs, p->in.lang);
            m_builtDay = day;
        } else {
            m_source.followed(changes);
        }
    }
    return current;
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
    // With nothing to fold, the click opens the project with an empty chat id instead.
    if (!hasChats) {
        s->open(projectID, QString());
        return;
    }
    // Toggles the fold: remove() returns false when the project was not folded, and only then is
    // it added.
    if (!m_collapsed.remove(projectID))
        m_collapsed.insert(projectID);
    // Folding changes neither the session's state nor its preferences, so without this mark
    // followChanges() could find nothing new and keep the old rows.
    m_stale = true;
    sync();
}

void DirectoryModel::plus(const QString &projectID)
{
    Session *s = session();
    if (!s)
        return;
    // The project's id is joined to the sheet's name, so one string says both what to show and for
    // which project.
    if (at(s->projects(), projectID).yes(QStringLiteral("temporary")))
        s->setSheet(QStringLiteral("promote:") + projectID);
    else
        s->open(projectID, QString());
}
