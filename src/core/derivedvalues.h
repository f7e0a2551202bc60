#pragma once

#include "item.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

// What one state document alone determines: its lists, the creatable devices, id maps over
// them and the chats whose reply is under way. A pure function of the document, so a worker
// can make it while the GUI thread goes on; shared, never changed once made.
struct StateValues
{
    Items projects; // in the document's order
    Items chats;
    Items devices;
    Items spaces;
    Items creatable;
    Items messages;
    // Id to the first element with it (the empty id to the first without one).
    QHash<QString, qsizetype> projectAt, chatAt, deviceAt, spaceAt;
    // The chats' ids in order (shared with the keys of chatAt), and whether none repeats.
    QStringList chatIds;
    bool chatIdsUnique = true;
    // Ids of the chats whose reply is under way, in the document's order.
    QStringList replying;
    // Names these values among all made in this process, so a change set can say what it
    // starts from without keeping it alive.
    quint64 serial = 0;

    static std::shared_ptr<const StateValues> of(const Item &state);
};

// How the records of one document differ from those of the document before it.
struct StateChanges
{
    // The serials of the values the change set starts from and leads to; a reader that last
    // saw other values than `from` cannot use it.
    quint64 from = 0;
    quint64 to = 0;
    QStringList added;   // chat ids, in the new document's order
    QStringList removed; // chat ids, in the old document's order
    Items changed;       // the new records of chats in both whose record differs, in the new order
    // Every chat that stays keeps its place, project and id among the others.
    bool reordered = false;
    bool projectsChanged = false;
    bool devicesChanged = false;
    bool spacesChanged = false;
    // How many leading messages of both documents are the same.
    qsizetype messagesKept = 0;

    // The chats are the same records in the same places, only some of them with new contents,
    // and nothing else a chat's surroundings are made of changed.
    bool chatsOnly() const
    {
        return added.isEmpty() && removed.isEmpty() && !reordered && !projectsChanged && !devicesChanged;
    }

    static StateChanges between(const StateValues &before, const StateValues &after);
};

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

    // The values for these state values and these preferences; `stateGeneration` and
    // `prefsGeneration` change with every write of either, so a repeated read reuses them.
    const Values &of(const StateValues &state, quint64 stateGeneration, const Item &prefs, quint64 prefsGeneration);

private:
    Values m_values;
    bool m_valid = false;
    quint64 m_state = 0;
    quint64 m_prefs = 0;
};
