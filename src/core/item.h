#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

// One untyped JSON object of the service or the host, read through total accessors:
// a missing or mistyped value reads as "", 0, false, an empty list or an empty Item.
// QML knows it as the value type `record`, so it never meets a second type named Item.
class Item
{
    Q_GADGET
    QML_VALUE_TYPE(record)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(bool active READ active CONSTANT)
    Q_PROPERTY(bool empty READ isEmpty CONSTANT)

public:
    Item() = default;
    explicit Item(QJsonObject fields) : m_fields(std::move(fields)) {}

    const QJsonObject &fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }

    QString id() const { return (*this)[QStringLiteral("id")]; }
    QString operator[](const QString &key) const;
    QString title() const;
    Q_INVOKABLE QString str(const QString &key) const { return (*this)[key]; }
    Q_INVOKABLE Item obj(const QString &key) const;
    QList<Item> list(const QString &key) const;
    Q_INVOKABLE QStringList labels(const QString &key) const;
    Q_INVOKABLE qint64 num(const QString &key) const;
    // A number with its fraction (true reads 1); anything else 0.
    Q_INVOKABLE double real(const QString &key) const;
    Q_INVOKABLE bool yes(const QString &key) const;
    bool enabled() const;
    bool active() const;

    // For QML: the list as a JS array of Items.
    Q_INVOKABLE QVariantList items(const QString &key) const;

    // Whole-number reading of one JSON value: fractions cut towards zero, saturated at
    // the 64-bit range, NaN 0, true 1; anything that is not a number or bool is 0.
    static qint64 wholeNumber(const QJsonValue &value);

private:
    QJsonObject m_fields;
};

Q_DECLARE_METATYPE(Item)

using Items = QList<Item>;

// The first item with that id, else an empty Item.
Item at(const Items &items, const QString &id);
// Stable sort by each id's first position in `ids`; unlisted items last, in their old order.
Items ordered(const Items &items, const QStringList &ids);
QVariantList toVariantList(const Items &items);
// A chat whose reply is under way: its status is "running" or "queued".
bool replying(const Item &chat);
