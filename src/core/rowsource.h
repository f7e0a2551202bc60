#pragma once

#include "derivedvalues.h"
#include "itemlistmodel.h"

#include <optional>
#include <utility>

// What a list's rows were last built from: the state's values (by serial), the preferences
// and the language. It says whether the next state can be followed without a rebuild.
class RowSource
{
public:
    enum class Follow {
        Rebuild,      // other preferences or language, or chats that came, went or moved
        Unchanged,    // the state the rows show
        ChangedChats, // the same chats in the same places, some with new records
    };

    Follow follow(const StateChanges &changes, const Item &prefs, const QString &lang) const
    {
        if (lang != m_lang || prefs.fields() != m_prefs.fields())
            return Follow::Rebuild;
        if (changes.to == m_state)
            return Follow::Unchanged;
        return changes.from == m_state && changes.chatsOnly() ? Follow::ChangedChats : Follow::Rebuild;
    }
    void built(const StateChanges &changes, const Item &prefs, const QString &lang)
    {
        m_state = changes.to;
        m_prefs = prefs;
        m_lang = lang;
    }
    void followed(const StateChanges &changes) { m_state = changes.to; }
    // The serial of the state values the rows show.
    quint64 state() const { return m_state; }

    friend bool operator==(const RowSource &a, const RowSource &b)
    {
        return a.m_state == b.m_state && a.m_lang == b.m_lang && a.m_prefs.fields() == b.m_prefs.fields();
    }

    // The row of `key` in `list` with its "chat" field replaced by `chat`'s record.
    static std::optional<std::pair<int, Item>> withChat(const ItemListModel &list, const QString &key, const Item &chat)
    {
        const int row = list.indexOf(key);
        return withChat(row, list.get(row), chat);
    }
    // The same in a snapshot of a list.
    static std::optional<std::pair<int, Item>> withChat(const ItemListModel::Snapshot &list, const QString &key,
                                                        const Item &chat)
    {
        const int row = list.rowOf.value({key, 0}, -1);
        return withChat(row, row < 0 ? Item() : list.items.at(row), chat);
    }

private:
    static std::optional<std::pair<int, Item>> withChat(int row, const Item &shown, const Item &chat)
    {
        if (row < 0)
            return std::nullopt;
        QJsonObject fields = shown.fields();
        fields.insert(QStringLiteral("chat"), chat.fields());
        return std::pair{row, Item(std::move(fields))};
    }

    quint64 m_state = 0;
    Item m_prefs;
    QString m_lang;
};
