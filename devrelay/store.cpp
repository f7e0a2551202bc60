/*
 * Keeps users, spaces and everything in them in plain lists, finds records by id and decides who
 * may see what. Records get their ids from one counter; changes take a mark from another, through
 * touchSpace for what lies in a space and touchUser for what concerns one user. Those marks go
 * into the state document's revision, so a change that skips them would go unnoticed there.
 * Visibility builds up from scopes: space and project checks rest on them, and a chat is visible
 * only through its project. Lookups return pointers into the lists, which must not be kept across
 * an insertion or removal.
 */
#include "store.h"

#include <algorithm>

namespace devrelay {

// --- ids and change marks ---

QString Store::nextId(const QString &prefix)
{
    // The counter is shared by the prefixes, so numbers have gaps within a kind: the first user is
    // u1, their personal space sp2.
    return prefix + QString::number(++ids_);
}

// Draws on the same counter as nextId. If the next number is 3, the id is 0x0a00 + 21 = 0x0a15,
// written "c0a15". Four digits is a minimum width, so larger numbers simply get longer.
QString Store::nextChatId()
{
    // Hex-like chat ids, as the relay hands them out.
    return QStringLiteral("c%1").arg(0x0a00 + 7 * ++ids_, 4, 16, QLatin1Char('0'));
}

void Store::touchSpace(const QString &space)
{
    if (Space *s = spaceRecord(space))
        s->rev = ++changes_;
}

void Store::touchUser(const QString &user)
{
    for (User &u : users_) {
        if (u.id == user)
            u.rev = ++changes_;
    }
}

// --- creating records ---

template<typename Record>
QString Store::insert(QList<Record> &list, Record record, const QString &id)
{
    // Replaces whatever id the caller had put in the record.
    record.id = id;
    list.append(std::move(record));
    // The space is read from the stored record, because the local one has just been moved from.
    touchSpace(list.constLast().space);
    return id;
}

// User and personal space name each other by id, so both ids are drawn before either record is
// stored. The email is not compared with those of existing users.
QString Store::addUser(const QString &email)
{
    User user;
    user.id = nextId(QStringLiteral("u"));
    user.email = email;
    Space personal;
    personal.id = nextId(QStringLiteral("sp"));
    personal.name = QStringLiteral("Personal");
    personal.owner = user.id;
    personal.personal = true;
    personal.rev = ++changes_;
    user.personal = personal.id;
    user.rev = ++changes_;
    spaces_.append(personal);
    users_.append(user);
    return user.id;
}

QString Store::addSpace(const QString &name, const QString &owner)
{
    Space space;
    space.id = nextId(QStringLiteral("sp"));
    space.name = name;
    space.owner = owner;
    space.rev = ++changes_;
    spaces_.append(space);
    // The owner's list of spaces has grown, and that list is part of their document in whichever
    // space they are looking at.
    touchUser(owner);
    return space.id;
}

QString Store::addDevice(Device device)
{
    return insert(devices_, std::move(device), nextId(QStringLiteral("dv")));
}

QString Store::addProject(Project project)
{
    return insert(projects_, std::move(project), nextId(QStringLiteral("pj")));
}

QString Store::addChat(Chat chat)
{
    return insert(chats_, std::move(chat), nextChatId());
}

// Needs the message's id to be set already. The first file of m7 becomes "m7-f1", its first
// artifact "m7-a1".
void Store::numberFiles(Message &message)
{
    // Unique within the chat: the message's id and the file's place.
    for (qsizetype i = 0; i < message.files.size(); ++i)
        message.files[i].id = QStringLiteral("%1-f%2").arg(message.id).arg(i + 1);
    for (qsizetype i = 0; i < message.artifacts.size(); ++i)
        message.artifacts[i].id = QStringLiteral("%1-a%2").arg(message.id).arg(i + 1);
}

QString Store::addMessage(Message message)
{
    message.id = nextId(QStringLiteral("m"));
    numberFiles(message);
    // A message carries no space of its own, so insert cannot be used and the space is found
    // through the chat. If the chat is unknown the message is stored without a mark.
    if (const Chat *c = chat(message.t))
        touchSpace(c->space);
    messages_.append(message);
    return message.id;
}

// Two marks: the space's member list changes for its owner, and the list of spaces changes for the
// new member.
void Store::addMember(const Member &member)
{
    members_.append(member);
    touchSpace(member.space);
    touchUser(member.u);
}

QString Store::addInvite(Invite invite)
{
    if (invite.code.isEmpty())
        invite.code = inviteCode();
    return insert(invites_, std::move(invite), nextId(QStringLiteral("iv")));
}

QString Store::addRequest(AccessRequest request)
{
    return insert(requests_, std::move(request), nextId(QStringLiteral("rq")));
}

QString Store::addAlert(Alert alert)
{
    return insert(alerts_, std::move(alert), nextId(QStringLiteral("al")));
}

// Runs are added without an id being assigned, so they bypass insert.
void Store::addRun(const Run &run)
{
    runs_.append(run);
    touchSpace(run.space);
}

// --- lookups ---

namespace {
// The record with that id in a list, or null.
template<typename List>
auto findById(List &list, const QString &id) -> decltype(&*list.begin())
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto &r) { return r.id == id; });
    // The pointer is const when the list is, which lets the const and the changing lookups below
    // share this code.
    return it == list.end() ? nullptr : &*it;
}
} // namespace

const User *Store::user(const QString &id) const
{
    return findById(users_, id);
}

const User *Store::userByEmail(const QString &email) const
{
    // An exact comparison, so upper and lower case make different addresses.
    auto it = std::find_if(users_.cbegin(), users_.cend(), [&](const User &u) { return u.email == email; });
    return it == users_.cend() ? nullptr : &*it;
}

const Space *Store::space(const QString &id) const
{
    return findById(spaces_, id);
}

Space *Store::spaceRecord(const QString &id)
{
    return findById(spaces_, id);
}

const Chat *Store::chat(const QString &id) const
{
    return findById(chats_, id);
}

Chat *Store::chatRecord(const QString &id)
{
    return findById(chats_, id);
}

const Message *Store::message(const QString &id) const
{
    return findById(messages_, id);
}

Message *Store::messageRecord(const QString &id)
{
    return findById(messages_, id);
}

const Project *Store::project(const QString &id) const
{
    return findById(projects_, id);
}

// --- visibility ---

bool Store::canSeeSpace(const QString &user, const Space &space) const
{
    // Any single grant in the space, even for one project, is enough to see the space itself.
    return space.owner == user || !scopes(user, space).isEmpty();
}

// The owner has "*". For others these are the scopes of their member records, where "*" covers the
// space and another value is compared with device and project ids. Their prefixes "dv" and "pj"
// keep the two kinds apart. An empty list means no access.
QStringList Store::scopes(const QString &user, const Space &space) const
{
    if (space.owner == user)
        return {QStringLiteral("*")};
    QStringList list;
    for (const Member &m : members_) {
        if (m.space == space.id && m.u == user)
            list.append(m.scope);
    }
    return list;
}

// Needs the whole space or this device; a grant for one of the device's projects is not enough.
bool Store::canCreateOn(const QString &user, const Space &space, const Device &device) const
{
    const QStringList granted = scopes(user, space);
    return granted.contains(QStringLiteral("*")) || granted.contains(device.id);
}

bool Store::canSeeDevice(const QString &user, const Space &space, const Device &device) const
{
    if (canCreateOn(user, space, device))
        return true;
    // A member granted one project still needs its Mac to see whether it is online.
    const QStringList granted = scopes(user, space);
    return std::any_of(projects_.cbegin(), projects_.cend(), [&](const Project &p) {
        return p.d == device.id && granted.contains(p.id);
    });
}

bool Store::canSeeProject(const QString &user, const Space &space, const Project &project) const
{
    // A temporary project is hidden from everyone but its creator, the owner of the space
    // included.
    if (project.space != space.id || (project.temporary && project.creator != user))
        return false;
    const QStringList granted = scopes(user, space);
    // A grant for a device covers its projects, also those added later, since it is compared with
    // the project's device at each call.
    return granted.contains(QStringLiteral("*")) || granted.contains(project.d)
        || granted.contains(project.id);
}

// The project must be visible as well, so a user who loses access to it no longer sees even their
// own chats there.
bool Store::canSeeChat(const QString &user, const Chat &chat) const
{
    const Space *s = space(chat.space);
    if (!s || (chat.u != user && !chat.shared))
        return false;
    const Project *p = project(chat.p);
    return p && canSeeProject(user, *s, *p);
}

QList<const Space *> Store::spacesOf(const QString &user) const
{
    // The personal space first, then team spaces in the order they were made.
    QList<const Space *> list;
    for (const Space &s : spaces_) {
        if (s.personal && s.owner == user)
            list.prepend(&s);
        else if (!s.personal && canSeeSpace(user, s))
            list.append(&s);
    }
    return list;
}

// --- changes ---

void Store::setPrefs(const QString &user, const QJsonObject &prefs)
{
    for (User &u : users_) {
        // Saving unchanged preferences raises no mark. Only the user's own mark is needed, since
        // preferences appear in no one else's document.
        if (u.id == user && u.prefs != prefs) {
            u.prefs = prefs;
            u.rev = ++changes_;
        }
    }
}

// Reserved for the user who started the chat; neither seeing it nor owning the space is enough. An
// unchanged title gives true without a new mark.
bool Store::rename(const QString &user, const QString &t, const QString &title)
{
    Chat *c = chatRecord(t);
    if (!c || c->u != user || !canSeeChat(user, *c))
        return false;
    if (c->title != title) {
        c->title = title;
        touchSpace(c->space);
    }
    return true;
}

// Only the chat's creator may change this, in either direction. False means refused; setting the
// value it already has gives true.
bool Store::share(const QString &user, const QString &t, bool shared)
{
    Chat *c = chatRecord(t);
    if (!c || c->u != user || !canSeeChat(user, *c))
        return false;
    const Space *s = space(c->space);
    const Project *p = project(c->p);
    // Sharing means sharing with the project's members: only team spaces have any, and a
    // temporary project is its creator's alone.
    if (!s || s->personal || !p || p->temporary)
        return false;
    if (c->shared != shared) {
        c->shared = shared;
        touchSpace(c->space);
    }
    return true;
}

} // namespace devrelay
