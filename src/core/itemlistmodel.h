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
    // What the model holds at one moment, in row order: a change can be planned against it on
    // another thread while the model goes on serving its views.
    struct Snapshot
    {
        quint64 version = 0;
        Items items;
        QList<RowKey> keys;
        QHash<RowKey, int> rowOf;
    };
    // A change planned against a snapshot: the signals it emits, in order, and the storage it
    // leads to, all made where it was planned, so carrying it out costs the signals only.
    struct Plan
    {
        struct Step
        {
            enum Kind { Remove, Insert, Move } kind;
            int a = 0; // Remove: first row; Insert: row; Move: source row
            int b = 0; // Remove: last row; Insert: count; Move: destination row
            int c = 0; // Insert: index of its first row in `staging`
        };
        quint64 version = 0;
        bool whole = false; // a new list (itemsChanged even if nothing changed)
        QList<Step> steps;
        // The snapshot's rows with the inserted ones after them, for the rows during the steps.
        Items staging;
        QList<RowKey> stagingKeys;
        // The result, in row order.
        Items items;
        QList<RowKey> keys;
        QHash<RowKey, int> rowOf;
        QList<std::pair<int, int>> changed; // runs of rows (first, last) whose contents differ
    };
    Snapshot snapshot() const;
    // Whether a row that stays shows the same contents as before; by default its fields compared.
    using Same = std::function<bool(const Item &before, const Item &now)>;
    // The change from `from` to `items`, keyed by `keys` (one per item, as the key function or
    // field would give them). Any thread. `same` may answer from what the caller knows, where
    // comparing the fields would cost more.
    static Plan plan(const Snapshot &from, const Items &items, const QStringList &keys, const Same &same = {});
    // The same as one removal of every row and one insertion of the new ones: for a long list
    // whose rows change all over at once, which views take far longer to follow as thousands
    // of small removals and insertions. Any thread.
    static Plan planWhole(const Snapshot &from, const Items &items, const QStringList &keys);
    // Rows of `from` replaced in place, as updateRows would (rows out of range are skipped).
    // Any thread.
    static Plan planRows(const Snapshot &from, QList<std::pair<int, Item>> rows, Contents contents);
    // Carries out a plan; false, with nothing changed, when the model changed since the
    // snapshot it was planned against.
    bool apply(Plan plan);
    // Changes with every change of the rows, their keys or their order.
    quint64 version() const { return m_version; }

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
    static Plan planTo(const Snapshot &from, const Items &items, QList<RowKey> target, const Same &same = {});
    static void placeRows(Plan &plan, const Items &items, const QList<RowKey> &target, const QList<int> &from, int m);
    void rekey();
    void indexRows();

    // The rows' contents and keys are stored apart from their order: while a plan's steps
    // run, a move shifts one integer per row it passes instead of an Item and its key.
    Items m_items;
    QList<RowKey> m_keys;
    QList<int> m_order; // row -> index into m_items and m_keys
    QHash<RowKey, int> m_rowOf;
    quint64 m_version = 0;
    QString m_keyField = QStringLiteral("id");
    std::function<QString(const Item &)> m_key;
};
