#include "derivedvalues.h"

#include "heap.h"

#include <atomic>
#include <vector>

namespace {

QHash<QString, qsizetype> indexOf(const Items &items, QStringList *ids = nullptr)
{
    QHash<QString, qsizetype> index;
    index.reserve(items.size());
    if (ids)
        ids->resize(items.size());
    // From the back, so the first element with an id is the one left: one hash operation
    // per element.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QString id = items.at(i).id();
        index.insert(id, i);
        if (ids)
            (*ids)[i] = id;
    }
    return index;
}

bool sameRecords(const Items &a, const Items &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).fields() != b.at(i).fields())
            return false;
    return true;
}

} // namespace

std::shared_ptr<const StateValues> StateValues::of(const Item &state)
{
    static std::atomic<quint64> made{0};
    auto v = std::make_shared<StateValues>();
    v->serial = ++made;
    v->projects = state.list(QStringLiteral("projects"));
    v->chats = state.list(QStringLiteral("threads"));
    v->devices = state.list(QStringLiteral("devices"));
    v->spaces = state.list(QStringLiteral("spaces"));
    v->messages = state.list(QStringLiteral("messages"));
    for (const Item &d : std::as_const(v->devices))
        if (d.yes(QStringLiteral("canCreate")) && d.yes(QStringLiteral("online")))
            v->creatable.append(d);
    v->projectAt = indexOf(v->projects);
    v->chatAt = indexOf(v->chats, &v->chatIds);
    v->chatIdsUnique = v->chatAt.size() == v->chats.size();
    v->deviceAt = indexOf(v->devices);
    v->spaceAt = indexOf(v->spaces);
    for (qsizetype i = 0; i < v->chats.size(); ++i)
        if (::replying(v->chats.at(i)))
            v->replying.append(v->chatIds.at(i));
    return v;
}

StateChanges StateChanges::between(const StateValues &old, const StateValues &after)
{
    StateChanges c;
    c.from = old.serial;
    c.to = after.serial;
    // A chat is matched by the first record of its id, as every lookup finds it; with an id
    // repeated, no place can be trusted.
    c.reordered = !old.chatIdsUnique || !after.chatIdsUnique;
    std::vector<bool> stays(size_t(old.chats.size()), false);
    qsizetype lastKept = -1; // old place of the last chat that stays, in the new order
    for (qsizetype i = 0; i < after.chats.size(); ++i) {
        const QString &id = after.chatIds.at(i);
        if (!after.chatIdsUnique && after.chatAt.value(id) != i)
            continue;
        const qsizetype was = old.chatAt.value(id, -1);
        if (was < 0) {
            c.added.append(id);
            continue;
        }
        stays[size_t(was)] = true;
        c.reordered = c.reordered || was < lastKept;
        lastKept = was;
        const Item &before = old.chats.at(was);
        const Item &chat = after.chats.at(i);
        // Records taken over from the document before are the same object: no deep compare.
        if (before.fields() != chat.fields()) {
            c.changed.append(chat);
            if (before[QStringLiteral("p")] != chat[QStringLiteral("p")])
                c.reordered = true;
        }
    }
    for (qsizetype i = 0; i < old.chats.size(); ++i) {
        if (!stays[size_t(i)] && (old.chatIdsUnique || old.chatAt.value(old.chatIds.at(i)) == i))
            c.removed.append(old.chatIds.at(i));
    }
    const qsizetype messages = std::min(old.messages.size(), after.messages.size());
    while (c.messagesKept < messages
           && old.messages.at(c.messagesKept).fields() == after.messages.at(c.messagesKept).fields())
        ++c.messagesKept;
    c.projectsChanged = !sameRecords(old.projects, after.projects);
    c.devicesChanged = !sameRecords(old.devices, after.devices);
    c.spacesChanged = !sameRecords(old.spaces, after.spaces);
    return c;
}

const DerivedValues::Values &DerivedValues::of(const StateValues &state, quint64 stateGeneration, const Item &prefs,
                                               quint64 prefsGeneration)
{
    if (m_valid && m_state == stateGeneration && m_prefs == prefsGeneration)
        return m_values;
    const bool stateChanged = !m_valid || m_state != stateGeneration;
    Values &v = m_values;
    if (stateChanged) {
        // The last references to the old document's records may be these: they go on a
        // worker, as the document itself does.
        heap::releaseElsewhere(std::exchange(m_values, Values()));
        // Shared with the state values: each copy is a reference.
        v.chats = state.chats;
        v.devices = state.devices;
        v.spaces = state.spaces;
        v.messages = state.messages;
        v.creatable = state.creatable;
        v.chatAt = state.chatAt;
        v.deviceAt = state.deviceAt;
        v.spaceAt = state.spaceAt;
    }
    // The order depends on both.
    const QStringList order = prefs.labels(QStringLiteral("projectOrder"));
    if (order.isEmpty()) {
        v.projects = state.projects;
        v.projectAt = state.projectAt;
    } else {
        v.projects = ordered(state.projects, order);
        v.projectAt = indexOf(v.projects);
    }
    v.projectList.reset();
    m_valid = true;
    m_state = stateGeneration;
    m_prefs = prefsGeneration;
    return m_values;
}
