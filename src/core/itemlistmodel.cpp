#include "itemlistmodel.h"

#include "heap.h"

#include <algorithm>

namespace {

// Positions (into `seq`) of one longest strictly increasing subsequence.
QList<int> longestIncreasing(const QList<int> &seq)
{
    QList<int> tails; // index into seq of the smallest tail of each length
    QList<int> previous(seq.size(), -1);
    for (int i = 0; i < seq.size(); ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                   [&](int index, int value) { return seq[index] < value; });
        const int length = int(it - tails.begin());
        if (length > 0)
            previous[i] = tails[length - 1];
        if (it == tails.end())
            tails.append(i);
        else
            *it = i;
    }
    QList<int> out(tails.size());
    int i = tails.isEmpty() ? -1 : tails.last();
    for (qsizetype n = out.size() - 1; n >= 0; --n, i = previous[i])
        out[n] = i;
    return out;
}

// Counts of occupied slotCount with prefix sums in logarithmic time: where a row stands in the
// list while rows are moved around it.
class SlotCounts
{
public:
    explicit SlotCounts(const QList<int> &initial) : m_tree(initial.size() + 1, 0)
    {
        for (int i = 0; i < initial.size(); ++i)
            m_tree[i + 1] = initial[i];
        for (int i = 1; i < m_tree.size(); ++i) {
            const int parent = i + (i & -i);
            if (parent < m_tree.size())
                m_tree[parent] += m_tree[i];
        }
    }
    void add(int slot, int delta)
    {
        for (int i = slot + 1; i < m_tree.size(); i += i & -i)
            m_tree[i] += delta;
    }
    // Occupied slotCount before `slot`.
    int before(int slot) const
    {
        int sum = 0;
        for (int i = slot; i > 0; i -= i & -i)
            sum += m_tree[i];
        return sum;
    }

private:
    QList<int> m_tree;
};

} // namespace

ItemListModel::ItemListModel(QObject *parent) : QAbstractListModel(parent) {}

Item ItemListModel::fromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Item>())
        return value.value<Item>();
    if (value.metaType() == QMetaType::fromType<QJsonObject>())
        return Item(value.toJsonObject());
    if (value.canConvert<QVariantMap>())
        return Item(QJsonObject::fromVariantMap(value.toMap()));
    return Item();
}

void ItemListModel::setItemsList(const QVariantList &list)
{
    Items items;
    items.reserve(list.size());
    for (const QVariant &v : list)
        items.append(fromVariant(v));
    setItems(items);
}

void ItemListModel::setKeyField(const QString &field)
{
    if (field == m_keyField)
        return;
    m_keyField = field;
    emit keyFieldChanged();
    rekey();
}

void ItemListModel::setKeyFunction(std::function<QString(const Item &)> key)
{
    m_key = std::move(key);
    rekey();
}

QString ItemListModel::keyOf(const Item &item) const { return m_key ? m_key(item) : item[m_keyField]; }

QList<ItemListModel::RowKey> ItemListModel::keysOf(const Items &items) const
{
    QStringList keys;
    keys.reserve(items.size());
    for (const Item &item : items)
        keys.append(keyOf(item));
    return numbered(keys);
}

QList<ItemListModel::RowKey> ItemListModel::numbered(const QStringList &keys)
{
    QList<RowKey> out;
    out.reserve(keys.size());
    QHash<QString, int> seen;
    seen.reserve(keys.size());
    for (const QString &key : keys)
        out.append({key, seen[key]++});
    return out;
}

QStringList ItemListModel::keys() const
{
    QStringList out;
    out.reserve(m_order.size());
    for (int i : m_order)
        out.append(m_keys[i].key);
    return out;
}

QList<ItemListModel::RowKey> ItemListModel::rowKeys() const
{
    QList<RowKey> out;
    out.reserve(m_order.size());
    for (int i : m_order)
        out.append(m_keys[i]);
    return out;
}

// The same rows under new keys: the rows stay, their key role changes.
void ItemListModel::rekey()
{
    QList<RowKey> keys = keysOf(m_items);
    if (keys == m_keys)
        return;
    m_keys = std::move(keys);
    indexRows();
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {KeyRole});
}

void ItemListModel::setItems(const Items &items) { diffTo(items, keysOf(items)); }

void ItemListModel::setItems(const Items &items, const QStringList &keys)
{
    diffTo(items, keys.size() == items.size() ? numbered(keys) : keysOf(items));
}

void ItemListModel::diffTo(const Items &items, const QList<RowKey> &target)
{
    QHash<RowKey, int> targetRow;
    targetRow.reserve(target.size());
    for (int k = 0; k < target.size(); ++k)
        targetRow.insert(target[k], k);
    const int oldCount = count();

    removeMissing(targetRow);
    placeRows(items, target);
    compact();
    Q_ASSERT(m_keys == target);
    indexRows();
    updateContents(items);

    emit itemsChanged();
    if (count() != oldCount)
        emit countChanged();
}

// Rows whose key the new list lacks go, from the back, in contiguous ranges.
void ItemListModel::removeMissing(const QHash<RowKey, int> &target)
{
    for (int row = count() - 1; row >= 0;) {
        if (target.contains(m_keys[m_order[row]])) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !target.contains(m_keys[m_order[first - 1]]))
            --first;
        beginRemoveRows({}, first, row);
        m_order.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
}

// Brings the remaining rows into the target order and inserts the new ones. Rows along a
// longest run that already keeps its relative order stay put; every other row goes right
// after its predecessor in the target order, taken in target order.
//
// Where a row stands while others move is kept as slotCount: each remaining row has its old
// slot, and each row that moves or is new has a slot right after the slot of the staying
// row it follows in the target (or at the head). A row's position is the number of occupied
// slotCount before its own, counted in logarithmic time.
void ItemListModel::placeRows(const Items &items, const QList<RowKey> &target)
{
    const int n = int(target.size());
    const int m = count();
    QHash<RowKey, int> oldRow;
    oldRow.reserve(m);
    for (int p = 0; p < m; ++p)
        oldRow.insert(m_keys[m_order[p]], p);

    QList<int> from(n, -1); // old row of each target row, -1 for a new one
    QList<int> sequence, sequenceTarget;
    sequence.reserve(m);
    sequenceTarget.reserve(m);
    for (int k = 0; k < n; ++k) {
        from[k] = oldRow.value(target[k], -1);
        if (from[k] >= 0) {
            sequence.append(from[k]);
            sequenceTarget.append(k);
        }
    }
    QList<bool> stays(n, false);
    for (int i : longestIncreasing(sequence))
        stays[sequenceTarget[i]] = true;
    if (m == n && sequence.size() == n && std::all_of(stays.cbegin(), stays.cend(), [](bool s) { return s; }))
        return; // same rows in the same order

    // Group of each placed row: the old row of the staying row before it, -1 at the head.
    QList<int> group(n, -1);
    QList<int> groupSize(m + 1, 0);
    for (int k = 0, last = -1; k < n; ++k) {
        if (stays[k]) {
            last = from[k];
        } else {
            group[k] = last;
            ++groupSize[last + 1];
        }
    }
    // Slots: the head group, then each old row followed by its group.
    QList<int> oldSlot(m), cursor(m + 1);
    int slotCount = 0;
    cursor[0] = slotCount;
    slotCount += groupSize[0];
    for (int p = 0; p < m; ++p) {
        oldSlot[p] = slotCount++;
        cursor[p + 1] = slotCount;
        slotCount += groupSize[p + 1];
    }
    QList<int> newSlot(n, -1);
    QList<int> occupied(slotCount, 0);
    for (int k = 0; k < n; ++k) {
        if (!stays[k])
            newSlot[k] = cursor[group[k] + 1]++;
    }
    for (int p = 0; p < m; ++p)
        occupied[oldSlot[p]] = 1;
    SlotCounts counts(occupied);

    for (int k = 0; k < n; ++k) {
        if (stays[k])
            continue;
        if (from[k] < 0) {
            // New rows next to each other in one insertion.
            int last = k;
            while (last + 1 < n && from[last + 1] < 0 && newSlot[last + 1] == newSlot[last] + 1)
                ++last;
            const int at = counts.before(newSlot[k]);
            beginInsertRows({}, at, at + last - k);
            m_order.insert(at, last - k + 1, 0);
            for (int j = k; j <= last; ++j) {
                m_order[at + j - k] = int(m_items.size());
                m_keys.append(target[j]);
                m_items.append(items[j]);
                counts.add(newSlot[j], 1);
            }
            endInsertRows();
            k = last;
            continue;
        }
        const int source = counts.before(oldSlot[from[k]]);
        counts.add(oldSlot[from[k]], -1);
        const int destination = counts.before(newSlot[k]); // with the row taken out
        counts.add(newSlot[k], 1);
        if (destination == source)
            continue;
        beginMoveRows({}, source, source, {}, destination > source ? destination + 1 : destination);
        m_order.move(source, destination);
        endMoveRows();
    }
}

// The store in row order again, without the rows removed.
void ItemListModel::compact()
{
    Items items;
    QList<RowKey> keys;
    items.reserve(m_order.size());
    keys.reserve(m_order.size());
    for (int i : std::as_const(m_order)) {
        items.append(std::move(m_items[i]));
        keys.append(std::move(m_keys[i]));
    }
    m_items = std::move(items);
    m_keys = std::move(keys);
    for (int row = 0; row < m_order.size(); ++row)
        m_order[row] = row;
}

// Rows whose contents differ are replaced and reported, in contiguous ranges.
void ItemListModel::updateContents(const Items &items)
{
    const int n = count();
    for (int row = 0; row < n;) {
        if (m_items[row].fields() == items[row].fields()) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < n && m_items[last + 1].fields() != items[last + 1].fields())
            ++last;
        for (int r = row; r <= last; ++r)
            m_items[r] = items[r];
        emit dataChanged(index(row), index(last));
        row = last + 1;
    }
}

bool ItemListModel::updateRows(QList<std::pair<int, Item>> rows, Contents contents)
{
    const int n = count();
    for (const auto &[row, item] : std::as_const(rows)) {
        if (row < 0 || row >= n || keyOf(item) != m_keys[m_order[row]].key)
            return false;
    }
    QList<int> changed;
    changed.reserve(rows.size());
    for (auto &[row, item] : rows) {
        Item &stored = m_items[m_order[row]];
        if (contents == Contents::Compare && stored.fields() == item.fields())
            continue;
        std::swap(stored, item); // the old contents stay in `rows`
        changed.append(row);
    }
    // The last references to an old document's records may be the rows replaced.
    if (!changed.isEmpty())
        heap::releaseElsewhere(std::move(rows));
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype last = i;
        while (last + 1 < changed.size() && changed[last + 1] == changed[last] + 1)
            ++last;
        emit dataChanged(index(changed[i]), index(changed[last]));
        i = last + 1;
    }
    if (!changed.isEmpty())
        emit itemsChanged();
    return true;
}

void ItemListModel::indexRows()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_keys.size());
    for (int row = 0; row < m_keys.size(); ++row)
        m_rowOf.insert(m_keys[row], row);
}

Item ItemListModel::get(int row) const
{
    return row >= 0 && row < count() ? m_items[m_order[row]] : Item();
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const int at = m_order[index.row()];
    const Item &item = m_items[at];
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case IdRole:
        return item.id();
    case KeyRole:
        return m_keys[at].key;
    default:
        return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {{ItemRole, "item"}, {IdRole, "itemId"}, {KeyRole, "key"}};
}
