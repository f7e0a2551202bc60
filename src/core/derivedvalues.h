#pragma once

#include "item.h"

#include <QHash>
#include <QVariantList>
#include <optional>

// The values derived from the state document and the preferences, computed once per change
// of either: the ordered projects, the chats, devices and spaces, the creatable devices, the
// messages, and id maps over them, so every read after that is a lookup.
class DerivedValues
{
public:
    // A list as QML reads it, made on the first read only.
    class Variants
    {
    public:
        const QVariantList &of(const Items &items) const
        {
            if (!m_list)
                m_list = toVariantList(items);
            return *m_list;
        }
        void reset() { m_list.reset(); }

    private:
        mutable std::optional<QVariantList> m_list;
    };

    struct Values
    {
        Items projects; // by prefs "projectOrder"
        Items chats;
        Items devices;
        Items spaces;
        Items creatable;
        Items messages;
        Variants projectList, chatList, deviceList, creatableList, messageList;
        // Id to the first element with it (the empty id to the first without one).
        QHash<QString, qsizetype> projectAt, chatAt, deviceAt, spaceAt;

        Item project(const QString &id) const { return find(projects, projectAt, id); }
        Item chat(const QString &id) const { return find(chats, chatAt, id); }
        Item device(const QString &id) const { return find(devices, deviceAt, id); }
        Item space(const QString &id) const { return find(spaces, spaceAt, id); }

    private:
        static Item find(const Items &items, const QHash<QString, qsizetype> &index, const QString &id)
        {
            const auto it = index.constFind(id);
            return it == index.constEnd() ? Item() : items.at(*it);
        }
    };

    // The values for this state and these preferences; `stateGeneration` and
    // `prefsGeneration` change with every write of either, so a repeated read reuses them.
    const Values &of(const Item &state, quint64 stateGeneration, const Item &prefs, quint64 prefsGeneration);

private:
    Values m_values;
    bool m_valid = false;
    quint64 m_state = 0;
    quint64 m_prefs = 0;
};
