#pragma once

#include "item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>
#include <functional>

// A list of Items for a view, keyed by id. A new list is diffed into removals, moves,
// insertions and data changes, never a reset, so delegates (hover, open menus, alerts with
// typed text) survive a poll that brings the same rows again. A diff takes time linear in
// the rows (plus a logarithmic factor per moved row), however many rows change.
class ItemListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // Elements are Items, or maps/JSON objects read as Items.
    Q_PROPERTY(QVariantList items READ itemsList WRITE setItemsList NOTIFY itemsChanged)
    // The field whose string value keys a row; "id" unless set.
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField NOTIFY keyFieldChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1, IdRole, KeyRole };

    // A row's identity: its key and which occurrence of that key it is, so repeated keys
    // stay distinct without any key being able to imitate another.
    struct RowKey
    {
        QString key;
        int occurrence = 0;
        friend bool operator==(const RowKey &a, const RowKey &b)
        {
            return a.occurrence == b.occurrence && a.key == b.key;
        }
        friend size_t qHash(const RowKey &k, size_t seed = 0) { return qHashMulti(seed, k.key, k.occurrence); }
    };

    explicit ItemListModel(QObject *parent = nullptr);

    const Items &items() const { return m_items; } // in row order outside a diff
    void setItems(const Items &items);
    // The same with each row's key given, as the key function or field would give it: a
    // caller that builds the rows knows their keys without reading them back out of each row.
    void setItems(const Items &items, const QStringList &keys);
    // Whether updateRows compares each row's old contents with its new ones, or the caller
    // knows they differ (comparing long records costs as much as replacing them).
    enum class Contents { Compare, Differ };
    // Replaces the contents of rows in place, each row keeping its key: a dataChanged per run
    // of neighbouring rows whose contents differ, no other signal for the rows, so a change to
    // a few records of a long list costs those rows only. False, with nothing changed, when a
    // row is out of range or an item's key is not its row's.
    bool updateRows(QList<std::pair<int, Item>> rows, Contents contents = Contents::Compare);
    // Overrides keyField (for lists that mix kinds of rows, e.g. "p/<id>" and "t/<id>").
    void setKeyFunction(std::function<QString(const Item &)> key);

    QVariantList itemsList() const { return toVariantList(m_items); }
    void setItemsList(const QVariantList &list);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &field);
    int count() const { return int(m_order.size()); }

    Q_INVOKABLE Item get(int row) const;
    // The row of a key's first occurrence, or -1.
    Q_INVOKABLE int indexOf(const QString &key) const { return indexOf(RowKey{key, 0}); }
    int indexOf(const RowKey &key) const { return m_rowOf.value(key, -1); }
    // The row keys in order (a repeated key appears again); for tests and views.
    QStringList keys() const;
    QList<RowKey> rowKeys() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static Item fromVariant(const QVariant &value);

signals:
    void itemsChanged();
    void keyFieldChanged();
    void countChanged();

private:
    QString keyOf(const Item &item) const;
    QList<RowKey> keysOf(const Items &items) const;
    static QList<RowKey> numbered(const QStringList &keys);
    void diffTo(const Items &items, const QList<RowKey> &target);
    void rekey();
    void removeMissing(const QHash<RowKey, int> &target);
    void placeRows(const Items &items, const QList<RowKey> &target);
    void updateContents(const Items &items);
    void indexRows();
    void compact();

    // The rows' contents and keys are stored apart from their order: while a diff runs,
    // a move shifts one integer per row it passes instead of an Item and its key.
    Items m_items;
    QList<RowKey> m_keys;
    QList<int> m_order; // row -> index into m_items and m_keys
    QHash<RowKey, int> m_rowOf;
    QString m_keyField = QStringLiteral("id");
    std::function<QString(const Item &)> m_key;
};
