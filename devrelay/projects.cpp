// New projects, temporary chats and promotions; binding a Mac as a device and what the Mac
// reports once it is configured.
#include "store.h"

#include "auth.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace devrelay {

namespace {
constexpr int kPollsToReady = 2;   // the Mac reports the folder ready on the second poll
constexpr int kMaxName = 80;       // in Unicode scalars

// bindDevice stores tokens under this digest and applyHostReport looks them up by it, so both must
// go through the same function.
QByteArray tokenDigest(const QString &token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

// The pointer leads into projects_ itself: adding or removing a project can invalidate it, so
// don't keep it across such a change.
Project *Store::projectRecord(const QString &id)
{
    auto it = std::find_if(projects_.begin(), projects_.end(), [&](const Project &p) { return p.id == id; });
    return it == projects_.end() ? nullptr : &*it;
}

Device *Store::deviceRecord(const QString &id)
{
    auto it = std::find_if(devices_.begin(), devices_.end(), [&](const Device &d) { return d.id == id; });
    return it == devices_.end() ? nullptr : &*it;
}

// The folder rules the client checks too: nobody else may make a folder they would refuse.
QString Store::nameIssue(const QString &name, const QString &d) const
{
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\:\\x00-\\x1f]"));
    // Outer spaces are refused, not trimmed: " Docs" and ".git" are both invalid.
    if (name.isEmpty() || name != name.trimmed() || name.startsWith(QLatin1Char('.'))
        || name.contains(forbidden) || name.toUcs4().size() > kMaxName)
        return QStringLiteral("invalid");
    // Names clash regardless of case, but only on the same `d`: "Docs" blocks "docs" there.
    // Temporary projects are left out, since they share one fixed name.
    const QString lower = name.toLower();
    const bool taken = std::any_of(projects_.cbegin(), projects_.cend(), [&](const Project &p) {
        return !p.temporary && p.d == d && p.name.toLower() == lower;
    });
    // Requests still waiting hold their name too. Otherwise two requests for "Docs" sent before
    // the first is ready would both be accepted.
    const bool pending = std::any_of(pending_.cbegin(), pending_.cend(), [&](const PendingProject &p) {
        return !p.request.temporary && p.request.d == d && p.request.name.toLower() == lower;
    });
    return taken || pending ? QStringLiteral("duplicate") : QString();
}

QString Store::startProject(const QString &user, const NewProject &request, QString *error)
{
    const Space *s = space(request.s);
    const Device *device = nullptr;
    for (const Device &d : devices_)
        if (d.id == request.d && d.space == request.s)
            device = &d;
    // An unknown space or device and a missing permission all give "denied". The device must also
    // belong to the space named in the request.
    if (!s || !canSeeSpace(user, *s) || !device || !canCreateOn(user, *s, *device)) {
        *error = QStringLiteral("denied");
        return {};
    }
    if (!device->online) {
        *error = QStringLiteral("offline");
        return {};
    }
    // A non-empty `p` makes this a promotion: the new project will take over the chats of that
    // temporary one.
    if (!request.p.isEmpty()) {
        // Only the creator's own temporary project on that Mac can be promoted.
        const Project *from = project(request.p);
        if (request.temporary || !from || !from->temporary || from->creator != user || from->space != request.s
            || from->d != request.d) {
            *error = QStringLiteral("denied");
            return {};
        }
        // `t` may be empty; if given, it must be a chat of the project being promoted. It is only
        // checked here, as finishProject moves every chat of that project.
        const Chat *kept = chat(request.t);
        if (!request.t.isEmpty() && (!kept || kept->p != request.p)) {
            *error = QStringLiteral("denied");
            return {};
        }
    }
    // A temporary chat comes without a name; anything else needs one that fits the rules.
    *error = request.temporary ? (request.name.isEmpty() ? QString() : QStringLiteral("invalid"))
                               : nameIssue(request.name, request.d);
    if (!error->isEmpty())
        return {};
    // The id is fixed now and reused by finishProject, so the client can poll with the id its
    // project will have.
    const QString id = nextId(QStringLiteral("pj"));
    pending_.append({user, request, id, 0});
    return id;
}

bool Store::projectReady(const QString &user, const QString &p)
{
    // Once the project exists, the answer depends on whether this user can see it. While it is
    // pending, only the user who asked for it can get true.
    if (const Project *made = project(p)) {
        const Space *s = space(made->space);
        return s && canSeeProject(user, *s, *made);
    }
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const PendingProject &x) { return x.id == p && x.user == user; });
    // The increment is part of the test: the first poll gives 1 < 2 and returns false, the second
    // gives 2 and goes on. The end check must come first, because `it` can't be dereferenced
    // there.
    if (it == pending_.end() || ++it->polls < kPollsToReady)
        return false;
    // Copied because erase destroys the entry that finishProject still needs.
    const PendingProject pending = *it;
    pending_.erase(it);
    finishProject(pending);
    return true;
}

void Store::finishProject(const PendingProject &pending)
{
    const NewProject &r = pending.request;
    Project made;
    made.id = pending.id;
    made.space = r.s;
    made.d = r.d;
    made.creator = pending.user;
    made.temporary = r.temporary;
    // A temporary chat has no folder name of its own; it is named so it reads as one.
    made.name = r.temporary ? QStringLiteral("Temporary chat") : r.name;
    made.edit = r.edit;
    // The new project is in the list before chats are pointed at it and before the old project
    // goes.
    projects_.append(made);
    if (!r.p.isEmpty()) {
        // The promoted chats move with their messages, which follow their chat; the
        // temporary project goes.
        for (Chat &c : chats_)
            if (c.p == r.p)
                c.p = made.id;
        projects_.removeIf([&](const Project &p) { return p.id == r.p; });
    }
    touchSpace(r.s);
}

QString Store::bindDevice(const QString &user, const QString &s, const QString &name, QString *token)
{
    const Space *target = space(s);
    const QString trimmed = name.trimmed();
    // Only the space's owner may bind a device. On refusal the id is empty and *token is left as
    // it was.
    if (!target || target->owner != user || trimmed.isEmpty() || trimmed.toUcs4().size() > kMaxName)
        return {};
    Device device;
    device.space = s;
    device.name = trimmed;
    const QString id = addDevice(device);
    *token = randomToken();
    // Maps the digest to the device id, which lets applyHostReport check that a token belongs to
    // the device it is sent for.
    deviceTokens_.insert(tokenDigest(*token), id);
    return id;
}

bool Store::applyHostReport(const HostReport &report)
{
    // The token must have been issued for the very device the report names; one device's token
    // can't report for another.
    if (report.token.isEmpty() || deviceTokens_.value(tokenDigest(report.token)) != report.id)
        return false;
    Device *device = deviceRecord(report.id);
    if (!device)
        return false; // unbound since
    // From here on startProject no longer answers "offline" for this device.
    device->online = true;
    // The report replaces the whole agent list, so an agent it leaves out disappears. An id in
    // `enabled` that matches no reported agent has no effect.
    QList<Agent> agents;
    for (Agent agent : report.agents) {
        agent.enabled = report.enabled.contains(agent.id);
        agents.append(agent);
    }
    device->agents = agents;
    // The folder's last path part is its project name: "/work/Docs" updates "docs" on this device
    // if there is one, else it creates "Docs". Without a path, projects stay untouched.
    if (!report.path.isEmpty()) {
        const QString name = QFileInfo(report.path).fileName();
        Project *folder = nullptr;
        for (Project &p : projects_)
            if (!p.temporary && p.d == report.id && p.name.compare(name, Qt::CaseInsensitive) == 0)
                folder = &p;
        if (!folder) {
            Project p;
            p.space = device->space;
            p.d = report.id;
            p.name = name;
            addProject(p);
            // This relies on addProject putting the new project last in projects_. The pointer is
            // taken only after the call, since the list may have moved in memory.
            folder = &projects_.last();
        }
        folder->edit = report.edit;
        folder->missing = false;
        folder->files = report.files;
    }
    touchSpace(device->space);
    return true;
}

} // namespace devrelay
