#include "stagedfiles.h"

#include <QHash>
#include <QMutex>

namespace {

struct Store
{
    QMutex mutex;
    QHash<const void *, QStringList> owned;
    QHash<QString, Item> records;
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
    for (const QString &id : s.owned.take(owner))
        s.records.remove(id);
    QStringList ids;
    for (const Item &record : records) {
        const QString id = record.id();
        if (id.isEmpty())
            continue;
        ids.append(id);
        s.records.insert(id, record);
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
    return s.records.value(id);
}
