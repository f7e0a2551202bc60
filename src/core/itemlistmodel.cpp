#include "itemlistmodel.h"

#include "heap.h"

#include <algorithm>
#include <numeric>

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

// Rows in ascending runs of neighbours (first, last), each row once.
QList<std::pair<int, int>> runs(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<std::pair<int, int>> out;
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        out.append({rows[i], rows[last]});
        i = last + 1;
    }
    return out;
}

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
    ++m_version;
    indexRows();
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {KeyRole});
}

void ItemListModel::setItems(const Items &items) { apply(planTo(snapshot(), items, keysOf(items))); }

void ItemListModel::setItems(const Items &items, const QStringList &keys)
{
    apply(planTo(snapshot(), items, keys.size() == items.size() ? numbered(keys) : keysOf(items)));
}

ItemListModel::Snapshot ItemListModel::snapshot() const { return {m_version, m_items, m_keys, m_rowOf}; }

ItemListModel::Plan ItemListModel::plan(const Snapshot &from, const Items &items, const QStringList &keys,
                                        const Same &same)
{
    Q_ASSERT(keys.size() == items.size());
    return planTo(from, items, numbered(keys), same);
}

ItemListModel::Plan ItemListModel::planWhole(const Snapshot &from, const Items &items, const QStringList &keys)
{
    Q_ASSERT(keys.size() == items.size());
    Plan plan;
    plan.version = from.version;
    plan.whole = true;
    const int m = int(from.keys.size());
    const int n = int(items.size());
    plan.keys = numbered(keys);
    plan.rowOf.reserve(n);
    for (int k = 0; k < n; ++k)
        plan.rowOf.insert(plan.keys[k], k);
    plan.staging = from.items;
    plan.stagingKeys = from.keys;
    if (m > 0)
        plan.steps.append({Plan::Step::Remove, 0, m - 1});
    if (n > 0) {
        plan.steps.append({Plan::Step::Insert, 0, n, m});
        plan.staging.append(items);
        plan.stagingKeys.append(plan.keys);
    }
    plan.items = items;
    return plan;
}

ItemListModel::Plan ItemListModel::planTo(const Snapshot &from, const Items &items, QList<RowKey> target,
                                          const Same &same)
{
    Plan plan;
    plan.version = from.version;
    plan.whole = true;
    const int n = int(target.size());
    const int m = int(from.keys.size());
    QHash<RowKey, int> targetRow;
    targetRow.reserve(n);
    for (int k = 0; k < n; ++k)
        targetRow.insert(target[k], k);

    // Rows whose key the new list lacks go, from the back, in contiguous ranges.
    QList<int> targetOf(m); // target row of each old row, -1 for one that goes
    for (int row = 0; row < m; ++row)
        targetOf[row] = targetRow.value(from.keys[row], -1);
    for (int row = m - 1; row >= 0;) {
        if (targetOf[row] >= 0) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && targetOf[first - 1] < 0)
            --first;
        plan.steps.append({Plan::Step::Remove, first, row});
        row = first - 1;
    }
    // Where each target row stands among the rows left (-1 for a new one), and which old row
    // that is.
    QList<int> remaining(n, -1), oldIndex;
    oldIndex.reserve(m);
    for (int row = 0; row < m; ++row) {
        if (targetOf[row] >= 0) {
            remaining[targetOf[row]] = int(oldIndex.size());
            oldIndex.append(row);
        }
    }
    plan.staging = from.items;
    plan.stagingKeys = from.keys;
    placeRows(plan, items, target, remaining, int(oldIndex.size()));

    // Rows that stay and whose contents differ, in contiguous ranges.
    const auto differs = [&](int k) {
        if (remaining[k] < 0)
            return false;
        const Item &before = from.items[oldIndex[remaining[k]]];
        return same ? !same(before, items[k]) : before.fields() != items[k].fields();
    };
    for (int k = 0; k < n; ++k) {
        if (!differs(k))
            continue;
        if (!plan.changed.isEmpty() && plan.changed.last().second == k - 1)
            plan.changed.last().second = k;
        else
            plan.changed.append({k, k});
    }
    plan.items = items;
    plan.keys = std::move(target);
    plan.rowOf = std::move(targetRow);
    return plan;
}

// Brings the remaining rows into the target order and inserts the new ones. Rows along a
// longest run that already keeps its relative order stay put; every other row goes right
// after its predecessor in the target order, taken in target order.
//
// Where a row stands while others move is kept as slots: each remaining row has its old
// slot, and each row that moves or is new has a slot right after the slot of the staying
// row it follows in the target (or at the head). A row's position is the number of occupied
// slots before its own, counted in logarithmic time.
void ItemListModel::placeRows(Plan &plan, const Items &items, const QList<RowKey> &target, const QList<int> &from, int m)
{
    const int n = int(target.size());
    QList<int> sequence, sequenceTarget;
    sequence.reserve(m);
    sequenceTarget.reserve(m);
    for (int k = 0; k < n; ++k) {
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
            plan.steps.append({Plan::Step::Insert, at, last - k + 1, int(plan.staging.size())});
            for (int j = k; j <= last; ++j) {
                plan.stagingKeys.append(target[j]);
                plan.staging.append(items[j]);
                counts.add(newSlot[j], 1);
            }
            k = last;
            continue;
        }
        const int source = counts.before(oldSlot[from[k]]);
        counts.add(oldSlot[from[k]], -1);
        const int destination = counts.before(newSlot[k]); // with the row taken out
        counts.add(newSlot[k], 1);
        if (destination != source)
            plan.steps.append({Plan::Step::Move, source, destination});
    }
}

ItemListModel::Plan ItemListModel::planRows(const Snapshot &from, QList<std::pair<int, Item>> rows, Contents contents)
{
    Plan plan;
    plan.version = from.version;
    plan.items = from.items;
    plan.keys = from.keys;
    plan.rowOf = from.rowOf;
    const int n = int(from.items.size());
    QList<int> changed;
    changed.reserve(rows.size());
    for (auto &[row, item] : rows) {
        if (row < 0 || row >= n)
            continue;
        if (contents == Contents::Compare && from.items[row].fields() == item.fields())
            continue;
        plan.items[row] = std::move(item);
        changed.append(row);
    }
    plan.changed = runs(std::move(changed));
    return plan;
}

bool ItemListModel::apply(Plan plan)
{
    if (plan.version != m_version)
        return false;
    const int oldCount = count();
    if (!plan.steps.isEmpty()) {
        ++m_version;
        std::swap(m_items, plan.staging);
        std::swap(m_keys, plan.stagingKeys);
        for (const Plan::Step &step : std::as_const(plan.steps)) {
            switch (step.kind) {
            case Plan::Step::Remove:
                beginRemoveRows({}, step.a, step.b);
                m_order.remove(step.a, step.b - step.a + 1);
                endRemoveRows();
                break;
            case Plan::Step::Insert:
                beginInsertRows({}, step.a, step.a + step.b - 1);
                m_order.insert(step.a, step.b, 0);
                std::iota(m_order.begin() + step.a, m_order.begin() + step.a + step.b, step.c);
                endInsertRows();
                break;
            case Plan::Step::Move:
                beginMoveRows({}, step.a, step.a, {}, step.b > step.a ? step.b + 1 : step.b);
                m_order.move(step.a, step.b);
                endMoveRows();
                break;
            }
        }
        m_order.resize(plan.items.size());
        std::iota(m_order.begin(), m_order.end(), 0);
    }
    if (!plan.steps.isEmpty() || !plan.changed.isEmpty() || plan.whole) {
        ++m_version;
        // The old rows go with the plan: they may hold the last references to an old
        // document's records.
        std::swap(m_items, plan.items);
        std::swap(m_keys, plan.keys);
        std::swap(m_rowOf, plan.rowOf);
        Q_ASSERT(m_order.size() == m_items.size());
        for (const auto &[first, last] : std::as_const(plan.changed))
            emit dataChanged(index(first), index(last));
        // Freeing a long list's rows takes a while.
        if (plan.items.size() + plan.staging.size() > 1000)
            heap::releaseElsewhere(std::move(plan));
        emit itemsChanged();
    }
    if (count() != oldCount)
        emit countChanged();
    return true;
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
    if (!changed.isEmpty()) {
        ++m_version;
        heap::releaseElsewhere(std::move(rows));
    }
    for (const auto &[first, last] : runs(changed))
        emit dataChanged(index(first), index(last));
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
