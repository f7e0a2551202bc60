#pragma once

#include "item.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <functional>

// A list of Items for a view, keyed by id. A new list is diffed into removals, moves,
// insertions and data changes, never a reset, so delegates (hover, open menus, alerts with
// typed text) survive a poll that brings the same rows again.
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

    explicit ItemListModel(QObject *parent = nullptr);

    const Items &items() const { return m_items; }
    void setItems(const Items &items);
    // Overrides keyField (for lists that mix kinds of rows, e.g. "p/<id>" and "t/<id>").
    void setKeyFunction(std::function<QString(const Item &)> key);

    QVariantList itemsList() const { return toVariantList(m_items); }
    void setItemsList(const QVariantList &list);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &field);
    int count() const { return int(m_items.size()); }

    Q_INVOKABLE Item get(int row) const;
    Q_INVOKABLE int indexOf(const QString &key) const;
    // The row keys in order (duplicates carry a suffix); for tests and views.
    QStringList keys() const { return m_keys; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static Item fromVariant(const QVariant &value);

signals:
    void itemsChanged();
    void keyFieldChanged();
    void countChanged();

private:
    QStringList keysOf(const Items &items) const;

    Items m_items;
    QStringList m_keys;
    QString m_keyField = QStringLiteral("id");
    std::function<QString(const Item &)> m_key;
};
