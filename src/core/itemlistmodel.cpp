#include "itemlistmodel.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Positions (into `seq`) of one longest strictly increasing subsequence.
QList<int> longestIncreasing(const QList<int> &seq)
{
    QList<int> tails;       // index into seq of the smallest tail of each length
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
    QList<int> out;
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous[i])
        out.prepend(i);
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
    // Keys change meaning: rebuild the key list by diffing the same items.
    const Items same = m_items;
    m_keys = keysOf(m_items);
    setItems(same);
}

void ItemListModel::setKeyFunction(std::function<QString(const Item &)> key)
{
    m_key = std::move(key);
    m_keys = keysOf(m_items);
}

QStringList ItemListModel::keysOf(const Items &items) const
{
    QStringList keys;
    keys.reserve(items.size());
    QHash<QString, int> seen;
    for (const Item &item : items) {
        const QString base = m_key ? m_key(item) : item[m_keyField];
        const int n = seen[base]++;
        // A repeated key stays distinct by its occurrence.
        keys.append(n == 0 ? base : base + QChar(0x1) + QString::number(n));
    }
    return keys;
}

void ItemListModel::setItems(const Items &items)
{
    const QStringList target = keysOf(items);
    const int oldCount = count();

    // 1. Removals, from the back, in contiguous ranges.
    const QSet<QString> wanted(target.begin(), target.end());
    for (int row = int(m_keys.size()) - 1; row >= 0;) {
        if (wanted.contains(m_keys[row])) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !wanted.contains(m_keys[first - 1]))
            --first;
        beginRemoveRows({}, first, row);
        m_keys.remove(first, row - first + 1);
        m_items.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // 2. Rows that keep their relative order stay put; every other row is moved (or
    // inserted) right after its predecessor in the target order, in target order.
    QHash<QString, int> oldPosition;
    for (int i = 0; i < m_keys.size(); ++i)
        oldPosition.insert(m_keys[i], i);
    QList<int> sequence;
    QList<int> sequenceTarget;
    for (int k = 0; k < target.size(); ++k) {
        const auto it = oldPosition.constFind(target[k]);
        if (it != oldPosition.constEnd()) {
            sequence.append(*it);
            sequenceTarget.append(k);
        }
    }
    QSet<QString> stable;
    for (int i : longestIncreasing(sequence))
        stable.insert(target[sequenceTarget[i]]);

    for (int k = 0; k < target.size(); ++k) {
        const QString &key = target[k];
        if (stable.contains(key))
            continue;
        const int destination = k == 0 ? 0 : int(m_keys.indexOf(target[k - 1])) + 1;
        const int from = int(m_keys.indexOf(key));
        if (from < 0) {
            beginInsertRows({}, destination, destination);
            m_keys.insert(destination, key);
            m_items.insert(destination, items[k]);
            endInsertRows();
            continue;
        }
        if (from == destination || from + 1 == destination)
            continue; // already right after its predecessor
        beginMoveRows({}, from, from, {}, destination);
        m_keys.move(from, from < destination ? destination - 1 : destination);
        m_items.move(from, from < destination ? destination - 1 : destination);
        endMoveRows();
    }
    Q_ASSERT(m_keys == target);

    // 3. Changed contents, in contiguous ranges.
    for (int row = 0; row < target.size();) {
        if (m_items[row].fields() == items[row].fields()) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < target.size() && m_items[last + 1].fields() != items[last + 1].fields())
            ++last;
        for (int r = row; r <= last; ++r)
            m_items[r] = items[r];
        emit dataChanged(index(row), index(last));
        row = last + 1;
    }

    emit itemsChanged();
    if (count() != oldCount)
        emit countChanged();
}

Item ItemListModel::get(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items[row] : Item();
}

int ItemListModel::indexOf(const QString &key) const { return int(m_keys.indexOf(key)); }

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items[index.row()];
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case IdRole:
        return item.id();
    case KeyRole:
        return m_keys[index.row()];
    default:
        return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {{ItemRole, "item"}, {IdRole, "itemId"}, {KeyRole, "key"}};
}
