#include "derivedvalues.h"

#include "heap.h"

#include <atomic>

namespace {

QHash<QString, qsizetype> indexOf(const Items &items)
{
    QHash<QString, qsizetype> index;
    index.reserve(items.size());
    // From the back, so the first element with an id is the one left: one hash operation
    // per element.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        index.insert(items.at(i).id(), i);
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
    v->chatAt = indexOf(v->chats);
    v->deviceAt = indexOf(v->devices);
    v->spaceAt = indexOf(v->spaces);
    for (const Item &chat : std::as_const(v->chats))
        if (::replying(chat))
            v->replying.append(chat.id());
    return v;
}

StateChanges StateChanges::between(const StateValues &old, const StateValues &after)
{
    StateChanges c;
    c.from = old.serial;
    c.to = after.serial;
    // A chat is matched by the first record of its id, as every lookup finds it.
    const auto firstOfId = [](const QHash<QString, qsizetype> &at, const QString &id, qsizetype i) {
        return at.value(id, -1) == i;
    };
    QList<qsizetype> kept; // old positions of the chats that stay, in the new order
    kept.reserve(after.chats.size());
    for (qsizetype i = 0; i < after.chats.size(); ++i) {
        const Item &chat = after.chats.at(i);
        const QString id = chat.id();
        if (!firstOfId(after.chatAt, id, i)) {
            c.reordered = true; // a repeated id: no place can be trusted
            continue;
        }
        const qsizetype was = old.chatAt.value(id, -1);
        if (was < 0) {
            c.added.append(id);
            continue;
        }
        const Item &before = old.chats.at(was);
        kept.append(was);
        if (before[QStringLiteral("p")] != chat[QStringLiteral("p")])
            c.reordered = true;
        if (before.fields() != chat.fields())
            c.changed.append(chat);
    }
    for (qsizetype i = 0; i < old.chats.size(); ++i) {
        const QString id = old.chats.at(i).id();
        if (!firstOfId(old.chatAt, id, i))
            c.reordered = true;
        else if (!after.chatAt.contains(id))
            c.removed.append(id);
    }
    for (qsizetype k = 1; k < kept.size() && !c.reordered; ++k)
        c.reordered = kept.at(k) < kept.at(k - 1);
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
