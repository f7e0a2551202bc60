// Team spaces, invitations, access requests and grants.
#include "store.h"

#include <QRandomGenerator>

#include <algorithm>

namespace devrelay {

QString inviteCode()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Leaves out the terminating zero: 33 bytes give 32 characters, and bounded(32) yields 0 to
    // 31, each a valid index.
    constexpr int size = sizeof(alphabet) - 1;
    QString code;
    for (int i = 0; i < 12; ++i) {
        if (i > 0 && i % 4 == 0)
            code += QLatin1Char('-');
        code += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    }
    return code;
}

const Space *Store::ownedTeam(const QString &user, const QString &s) const
{
    const Space *team = space(s);
    return team && !team->personal && team->owner == user ? team : nullptr;
}

const Space *Store::joinedTeam(const QString &user, const QString &s) const
{
    const Space *team = space(s);
    return team && !team->personal && team->owner != user && canSeeSpace(user, *team) ? team : nullptr;
}

bool Store::scopeFits(const QString &s, const QString &scope) const
{
    // The wildcard passes without a look at `s`, so callers must settle first whose space it is.
    if (scope == QLatin1String("*"))
        return true;
    const auto inSpace = [&](const auto &record) { return record.space == s && record.id == scope; };
    return std::any_of(devices_.cbegin(), devices_.cend(), inSpace)
        || std::any_of(projects_.cbegin(), projects_.cend(), inSpace);
}

QString Store::invite(const QString &s, const QString &email, const QString &scope, Millis now)
{
    Invite invite;
    invite.space = s;
    invite.email = email;
    invite.scope = scope;
    invite.expires = now + kInviteLifetime;
    addInvite(invite);
    return invites_.constLast().code;
}

QString Store::join(const QString &user, const QString &code, Millis now)
{
    const User *who = this->user(user);
    // Codes are compared as typed, apart from letter case: they are read off a screen.
    const auto it = std::find_if(invites_.begin(), invites_.end(), [&](const Invite &i) {
        return i.code.compare(code, Qt::CaseInsensitive) == 0;
    });
    // The null and end tests must stay ahead of the reads through `who` and `it`. An expiry of 0
    // means none; otherwise the expiry moment itself is already too late: a code made at 1000
    // works at 86400999 and fails at 86401000.
    if (!who || it == invites_.end() || (it->expires != 0 && now >= it->expires)
        || it->email.compare(who->email, Qt::CaseInsensitive) != 0) {
        return {};
    }
    const Space *team = space(it->space);
    if (!team)
        return {};
    // Copied because erase invalidates `it`, while the space and scope are still needed. Erasing
    // makes the code single-use, even when the team's owner enters it and gets no member row.
    const Invite used = *it;
    invites_.erase(it);
    touchSpace(used.space);
    if (team->owner != user)
        addMember({used.space, user, used.scope});
    return used.space;
}

void Store::request(const QString &s, const QString &user, const QString &note)
{
    for (AccessRequest &r : requests_) {
        if (r.space == s && r.u == user) {
            r.note = note;
            // Changing the note in place bypasses addRequest, so the space is marked changed here.
            touchSpace(s);
            return;
        }
    }
    addRequest({{}, s, user, note});
}

bool Store::approve(const QString &s, const QString &u, const QString &scope)
{
    const auto open = [&](const AccessRequest &r) { return r.space == s && r.u == u; };
    if (std::none_of(requests_.cbegin(), requests_.cend(), open))
        return false;
    requests_.removeIf(open);
    // Existing member rows are not removed, so this scope comes on top of them; grant replaces
    // them instead.
    addMember({s, u, scope});
    return true;
}

bool Store::grant(const QString &s, const QString &u, const QString &scope)
{
    const auto held = [&](const Member &m) { return m.space == s && m.u == u; };
    if (std::none_of(members_.cbegin(), members_.cend(), held))
        return false;
    // Drops every row `u` has in this space, since join and approve can each have added one; a
    // wider old scope would otherwise outlast a narrower new one.
    members_.removeIf(held);
    addMember({s, u, scope});
    return true;
}

} // namespace devrelay
