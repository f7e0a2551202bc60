// The state document: which space and chat a request gets, its revision and its content.
#include "store.h"

#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <tuple>

namespace devrelay {

namespace {
// In seconds, like the run times it is used with.
constexpr qint64 kDay = 86400;
constexpr qint64 kUsageDays = 30;
// The length of the periods array in usage, and so the upper bound for its index.
constexpr int kDailyPeriods = 7;
} // namespace

// Turns the wanted ids into ones the user may see. A space that is unknown or hidden gives way to
// the personal one, and a chat is kept only if it lies in the space chosen here. Asking for a
// hidden space and one of its chats thus yields the personal space with no chat. For an unknown
// user both stay empty.
Store::View Store::resolve(const QString &user, const QString &s, const QString &t) const
{
    View view;
    view.user = user;
    const Space *wanted = space(s);
    if (wanted && canSeeSpace(user, *wanted)) {
        view.s = wanted->id;
    } else if (const User *u = this->user(user)) {
        view.s = u->personal;
    }
    const Chat *c = chat(t);
    if (c && c->space == view.s && canSeeChat(user, *c))
        view.t = c->id;
    return view;
}

QString Store::revision(const View &view) const
{
    // The space's and the user's change marks cover every visible change; user, space and
    // chat tell apart documents of the same moment.
    const Space *s = space(view.s);
    const User *u = user(view.user);
    // User u1 with mark 9 looking at chat c0a15 in space sp2 with mark 12 gets
    // "r12.9-u1-sp2-c0a15". The last three go in through one arg call, so a percent sign in one of
    // them is not taken for a placeholder.
    return QStringLiteral("r%1.%2-%3-%4-%5")
        .arg(s ? s->rev : 0)
        .arg(u ? u->rev : 0)
        .arg(view.user, view.s, view.t);
}

// Counts the runs of the last 30 days by agent, model, device and project, and the last seven days
// one by one. The owner gets the whole space's runs, anyone else just their own.
void Store::usage(const View &view, bool owner, qint64 nowSec, QJsonObject *document) const
{
    using Key = std::tuple<QString, QString, QString, QString>;   // agent, model, device, project
    struct Row {
        qint64 n = 0;
        qint64 tokens = 0;
        qint64 today = 0;
    };
    QMap<Key, Row> rows;
    qint64 periods[kDailyPeriods] = {};
    for (const Run &run : runs_) {
        if (run.space != view.s || (!owner && run.u != view.user))
            continue;
        // Age is in full 24-hour steps back from now, not calendar days: a run 90000 seconds old
        // has age 1, even if it was yesterday by the clock.
        const qint64 age = (nowSec - run.at) / kDay;
        // Division rounds towards zero, so a run a few seconds in the future would have age 0 and
        // count as today; the first test keeps it out.
        if (run.at > nowSec || age >= kUsageDays)
            continue;
        // The first run of a combination creates its row, starting from zeros.
        Row &row = rows[Key(run.agent, run.model, run.d, run.p)];
        row.n += 1;
        row.tokens += run.tokens;
        if (age == 0)
            row.today += 1;
        // Rows reach back 30 days but the array holds only seven, so an older run must not be used
        // as an index.
        if (age < kDailyPeriods)
            periods[age] += 1;
    }

    QList<std::pair<Key, Row>> sorted;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        sorted.append({it.key(), it.value()});
    // The map delivers the rows in key order, and the stable sort keeps that order among equal
    // counts. The list therefore does not jump about between requests.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.second.n > b.second.n; });
    QJsonArray stats;
    for (const auto &[key, row] : sorted) {
        stats.append(QJsonObject{{QStringLiteral("agent"), std::get<0>(key)},
                                 {QStringLiteral("model"), std::get<1>(key)},
                                 {QStringLiteral("d"), std::get<2>(key)},
                                 {QStringLiteral("p"), std::get<3>(key)},
                                 {QStringLiteral("n"), row.n},
                                 {QStringLiteral("tokens"), row.tokens},
                                 {QStringLiteral("today"), row.today}});
    }
    QJsonArray daily;
    // Days without runs are written too, with 0, so the list has the same length each time.
    for (int age = 0; age < kDailyPeriods; ++age)
        daily.append(QJsonObject{{QStringLiteral("age"), age}, {QStringLiteral("n"), periods[age]}});
    document->insert(QStringLiteral("stats"), stats);
    document->insert(QStringLiteral("daily"), daily);
}

// The view should come from resolve: the space itself is not checked again here, and messages are
// picked by view.t alone. An unknown user or space gives an empty object.
QJsonObject Store::document(const View &view, Millis now) const
{
    const User *u = user(view.user);
    const Space *current = space(view.s);
    if (!u || !current)
        return {};
    const bool owner = current->owner == view.user;
    // A personal space has an owner but no team, so its team lists stay empty.
    const bool teamOwner = owner && !current->personal;

    QJsonObject doc;
    doc.insert(QStringLiteral("s"), view.s);
    doc.insert(QStringLiteral("t"), view.t);
    doc.insert(QStringLiteral("revision"), revision(view));
    doc.insert(QStringLiteral("owner"), owner);
    doc.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), u->id},
                                                   {QStringLiteral("email"), u->email},
                                                   {QStringLiteral("prefs"), u->prefs}});

    QJsonArray spaces;
    for (const Space *s : spacesOf(view.user)) {
        spaces.append(QJsonObject{{QStringLiteral("id"), s->id},
                                  {QStringLiteral("name"), s->name},
                                  {QStringLiteral("personal"), s->personal}});
    }
    doc.insert(QStringLiteral("spaces"), spaces);

    QJsonArray devices;
    for (const Device &d : devices_) {
        // A member granted a single project sees its device but may not create on it; the flag
        // passed to toJson carries that difference.
        if (d.space == view.s && canSeeDevice(view.user, *current, d))
            devices.append(d.toJson(canCreateOn(view.user, *current, d)));
    }
    doc.insert(QStringLiteral("devices"), devices);

    QJsonArray projects;
    for (const Project &p : projects_) {
        // canSeeProject compares the space itself, so no separate test is needed.
        if (canSeeProject(view.user, *current, p))
            projects.append(p.toJson());
    }
    doc.insert(QStringLiteral("projects"), projects);

    // Pointers avoid copying the chats for sorting. They stay valid because nothing in this const
    // method changes chats_.
    QList<const Chat *> chats;
    for (const Chat &c : chats_) {
        if (c.space == view.s && canSeeChat(view.user, c))
            chats.append(&c);
    }
    // Most recent activity first; the id keeps equal times in a stable order.
    std::sort(chats.begin(), chats.end(), [](const Chat *a, const Chat *b) {
        return a->updated != b->updated ? a->updated > b->updated : a->id > b->id;
    });
    QJsonArray threads;
    for (const Chat *c : chats)
        threads.append(c->toJson());
    doc.insert(QStringLiteral("threads"), threads);

    QJsonArray messages;
    // With no chat open the array is left empty, but the key is still written.
    if (!view.t.isEmpty()) {
        for (const Message &m : messages_) {
            if (m.t == view.t)
                messages.append(m.toJson());
        }
    }
    doc.insert(QStringLiteral("messages"), messages);

    // The team lists are the owner's business; everyone else gets them empty, or their
    // badge and bell would count someone else's notices.
    QJsonArray alerts, requests, invites, members;
    if (teamOwner) {
        for (const Alert &a : alerts_) {
            if (a.space == view.s)
                alerts.append(QJsonObject{{QStringLiteral("id"), a.id},
                                          {QStringLiteral("email"), a.email},
                                          {QStringLiteral("created"), a.created}});
        }
        for (const AccessRequest &r : requests_) {
            // A requester without a user record is still listed, with an empty email.
            const User *who = user(r.u);
            if (r.space == view.s)
                requests.append(QJsonObject{{QStringLiteral("id"), r.id},
                                            {QStringLiteral("email"), who ? who->email : QString()},
                                            {QStringLiteral("note"), r.note},
                                            {QStringLiteral("u"), r.u}});
        }
        for (const Invite &i : invites_) {
            // An expiry of 0 means the invite does not run out. Others are compared with now in
            // milliseconds, not in the seconds that usage gets.
            if (i.space == view.s && (i.expires == 0 || i.expires > now))
                invites.append(QJsonObject{{QStringLiteral("id"), i.id},
                                           {QStringLiteral("email"), i.email},
                                           {QStringLiteral("scope"), i.scope}});
        }
        // One entry per record, so a member with two scopes appears twice under the same "u".
        for (const Member &m : members_) {
            const User *who = user(m.u);
            if (m.space == view.s)
                members.append(QJsonObject{{QStringLiteral("email"), who ? who->email : QString()},
                                           {QStringLiteral("scope"), m.scope},
                                           {QStringLiteral("u"), m.u}});
        }
    }
    doc.insert(QStringLiteral("alerts"), alerts);
    doc.insert(QStringLiteral("requests"), requests);
    doc.insert(QStringLiteral("invites"), invites);
    doc.insert(QStringLiteral("members"), members);

    usage(view, owner, now / 1000, &doc);
    return doc;
}

} // namespace devrelay
