/*
 * Keeps one process-wide table of records with a holder count each, plus the ids that each owner
 * holds. An owner replaces its whole list at once, and releasing is holding nothing.
 */
#include "stagedfiles.h"

#include <QHash>
#include <QMutex>

namespace {

struct Store
{
    QMutex mutex;
    QHash<const void *, QStringList> owned;
    // A record two drafts hold (copied from one to the other) stays until both let go.
    QHash<QString, std::pair<Item, int>> records;
};

Store &store()
{
    static Store s;
    return s;
}

} // namespace

void StagedFiles::hold(const void *owner, const Items &records)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    QStringList ids;
    for (const Item &record : records) {
        const QString id = record.id();
        if (id.isEmpty() || ids.contains(id))
            continue;
        ids.append(id);
        auto &entry = s.records[id];
        entry.first = record;
        ++entry.second;
    }
    // The new list is counted before the old one is let go, so a record in both goes from 1 to 2
    // and back to 1 instead of being erased.
    for (const QString &id : s.owned.take(owner)) {
        const auto it = s.records.find(id);
        if (it != s.records.end() && --it->second == 0)
            s.records.erase(it);
    }
    if (!ids.isEmpty())
        s.owned.insert(owner, ids);
}

void StagedFiles::release(const void *owner)
{
    hold(owner, {});
}

Item StagedFiles::find(const QString &id)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    return s.records.value(id).first;
}
