// What the owner of a space changes from the inspector pages: refreshing and unbinding a
// device, revoking a member, withdrawing an invite, dismissing an alert, refusing a request.
#include "store.h"

#include <QSet>

#include <algorithm>

namespace devrelay {

namespace {
// Removes every element that matches; true when any did.
template<typename List, typename Match>
bool removeWhere(List &list, Match match)
{
    // remove_if keeps the remaining elements in order, which cancel needs to find a chat's newest
    // message.
    const auto from = std::remove_if(list.begin(), list.end(), match);
    // Has to be worked out before erase, which invalidates the iterator.
    const bool any = from != list.end();
    list.erase(from, list.end());
    return any;
}
} // namespace

// An unknown space counts as not owned. The parameter hides the method of the same name, hence
// this->.
bool Store::ownsSpace(const QString &user, const QString &space) const
{
    const Space *s = this->space(space);
    return s && s->owner == user;
}

// As in the other changes below, false means only that the user does not own the space. An unknown
// or offline device gives true and leaves the space's mark alone.
bool Store::refreshDevice(const QString &user, const QString &space, const QString &d, qint64 nowSec)
{
    if (!ownsSpace(user, space))
        return false;
    for (Device &device : devices_) {
        // An offline Mac cannot report anything.
        if (device.id != d || device.space != space || !device.online)
            continue;
        device.refreshed = nowSec;
        touchSpace(space);
    }
    return true;
}

// Takes along what hangs on the device: its projects, their chats, and those chats' messages and
// pending jobs. Runs are kept, so they go on counting in the usage figures.
bool Store::unbindDevice(const QString &user, const QString &space, const QString &d)
{
    if (!ownsSpace(user, space))
        return false;
    // The device must lie in the owned space. Otherwise the method ends here, before the steps
    // below, which go by the device's id alone, can touch another space's projects.
    if (!removeWhere(devices_, [&](const Device &x) { return x.id == d && x.space == space; }))
        return true;
    // The ids are gathered down the chain before the records go: chats are found through their
    // project, messages and jobs through their chat.
    QSet<QString> projects, chats;
    for (const Project &p : projects_)
        if (p.d == d)
            projects.insert(p.id);
    for (const Chat &c : chats_)
        if (projects.contains(c.p))
            chats.insert(c.id);
    removeWhere(projects_, [&](const Project &p) { return projects.contains(p.id); });
    removeWhere(chats_, [&](const Chat &c) { return chats.contains(c.id); });
    removeWhere(messages_, [&](const Message &m) { return chats.contains(m.t); });
    removeWhere(jobs_, [&](const ReplyJob &j) { return chats.contains(j.t); });
    touchSpace(space);
    return true;
}

bool Store::revokeMember(const QString &user, const QString &space, const QString &member)
{
    if (!ownsSpace(user, space))
        return false;
    // A member may hold several records in a space, one per scope; all of them go at once.
    if (removeWhere(members_, [&](const Member &m) { return m.space == space && m.u == member; })) {
        touchSpace(space);
        touchUser(member); // their list of spaces changed
    }
    return true;
}

bool Store::withdrawInvite(const QString &user, const QString &space, const QString &id)
{
    if (!ownsSpace(user, space))
        return false;
    // The mark moves only when something was removed, so a repeated request does not change the
    // document's revision.
    if (removeWhere(invites_, [&](const Invite &i) { return i.space == space && i.id == id; }))
        touchSpace(space);
    return true;
}

bool Store::dismissAlert(const QString &user, const QString &space, const QString &id)
{
    if (!ownsSpace(user, space))
        return false;
    if (removeWhere(alerts_, [&](const Alert &a) { return a.space == space && a.id == id; }))
        touchSpace(space);
    return true;
}

// Goes by the requester, not by a request's id, so several requests of one user for this space are
// refused together.
bool Store::refuseRequest(const QString &user, const QString &space, const QString &requester)
{
    if (!ownsSpace(user, space))
        return false;
    if (removeWhere(requests_, [&](const AccessRequest &r) { return r.space == space && r.u == requester; }))
        touchSpace(space);
    return true;
}

} // namespace devrelay
