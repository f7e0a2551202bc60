#include "derivedvalues.h"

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

} // namespace

const DerivedValues::Values &DerivedValues::of(const Item &state, quint64 stateGeneration, const Item &prefs,
                                               quint64 prefsGeneration)
{
    if (m_valid && m_state == stateGeneration && m_prefs == prefsGeneration)
        return m_values;
    const bool stateChanged = !m_valid || m_state != stateGeneration;
    Values &v = m_values;
    if (stateChanged) {
        v.chats = state.list(QStringLiteral("threads"));
        v.devices = state.list(QStringLiteral("devices"));
        v.spaces = state.list(QStringLiteral("spaces"));
        v.messages = state.list(QStringLiteral("messages"));
        v.creatable.clear();
        for (const Item &d : std::as_const(v.devices))
            if (d.yes(QStringLiteral("canCreate")) && d.yes(QStringLiteral("online")))
                v.creatable.append(d);
        v.chatAt = indexOf(v.chats);
        v.deviceAt = indexOf(v.devices);
        v.spaceAt = indexOf(v.spaces);
        v.chatList.reset();
        v.deviceList.reset();
        v.creatableList.reset();
        v.messageList.reset();
    }
    // The order depends on both.
    v.projects = ordered(state.list(QStringLiteral("projects")), prefs.labels(QStringLiteral("projectOrder")));
    v.projectAt = indexOf(v.projects);
    v.projectList.reset();
    m_valid = true;
    m_state = stateGeneration;
    m_prefs = prefsGeneration;
    return m_values;
}
