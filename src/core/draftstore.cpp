/*
 * Makes a draft on first request and hands back the same object for its key until the draft is
 * dropped.
 */
#include "draftstore.h"

ChatDraft *DraftStore::at(const QString &key)
{
    if (ChatDraft *draft = m_drafts.value(key))
        return draft;
    auto *draft = new ChatDraft(this);
    m_drafts.insert(key, draft);
    return draft;
}

void DraftStore::keepOnly(const std::function<bool(const QString &)> &keep)
{
    for (auto it = m_drafts.begin(); it != m_drafts.end();) {
        if (keep(it.key())) {
            ++it;
            continue;
        }
        // Views may still hold the draft while this runs.
        it.value()->deleteLater();
        // erase returns the entry after the removed one, so the loop header does not advance.
        it = m_drafts.erase(it);
    }
}

void DraftStore::clear()
{
    keepOnly([](const QString &) { return false; });
}
