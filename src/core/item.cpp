/*
 * Reads typed values out of JSON fields and answers questions about the records they describe. A
 * missing key or a value of another type gives an empty or zero result instead of an error, so
 * callers need no checks but cannot tell the two cases apart. The functions after the class's
 * methods search, sort and convert lists of such records, matching them by id.
 */
#include "item.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <QHash>

QString Item::operator[](const QString &key) const
{
    const QJsonValue v = m_fields.value(key);
    return v.isString() ? v.toString() : QString();
}

QString Item::title() const
{
    const QString name = (*this)[QStringLiteral("name")];
    return name.isEmpty() ? id() : name;
}

Item Item::obj(const QString &key) const
{
    const QJsonValue v = m_fields.value(key);
    return v.isObject() ? Item(v.toObject()) : Item();
}

QList<Item> Item::list(const QString &key) const
{
    const QJsonValue v = m_fields.value(key);
    if (!v.isArray())
        return {};
    const QJsonArray array = v.toArray();
    QList<Item> out;
    out.reserve(array.size());
    for (const QJsonValue &e : array) {
        if (!e.isObject())
            return {}; // all or nothing
        out.append(Item(e.toObject()));
    }
    return out;
}

QStringList Item::labels(const QString &key) const
{
    const QJsonValue v = m_fields.value(key);
    if (!v.isArray())
        return {};
    const QJsonArray array = v.toArray();
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue &e : array) {
        if (!e.isString())
            return {};
        out.append(e.toString());
    }
    return out;
}

qint64 Item::wholeNumber(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble())
        return 0;
    // toInteger() is exact for integral values stored as 64-bit integers.
    const QVariant raw = value.toVariant();
    // Going through double would round integers beyond 2^53, so a stored 64-bit integer is
    // returned before that step.
    if (raw.typeId() == QMetaType::LongLong)
        return raw.toLongLong();
    const double d = value.toDouble();
    if (std::isnan(d))
        return 0;
    constexpr double top = 9223372036854775808.0; // 2^63
    // Casting a double outside the qint64 range is undefined. The largest qint64, 2^63 - 1, has no
    // exact double, so 2^63 itself must already be clamped, hence >= and not >.
    if (d >= top)
        return std::numeric_limits<qint64>::max();
    if (d <= -top)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(d));
}

qint64 Item::num(const QString &key) const
{
    return wholeNumber(m_fields.value(key));
}

double Item::real(const QString &key) const
{
    const QJsonValue v = m_fields.value(key);
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return v.isDouble() ? v.toDouble() : 0;
}

bool Item::yes(const QString &key) const
{
    // Any non-zero number is true, 0.5 included (it would cut to 0 as a whole number).
    const QJsonValue v = m_fields.value(key);
    if (v.isBool())
        return v.toBool();
    // NaN compares unequal to 0, so it needs its own test to count as false.
    return v.isDouble() && v.toDouble() != 0 && !std::isnan(v.toDouble());
}

bool Item::enabled() const
{
    if (!yes(QStringLiteral("enabled")))
        return false;
    const QString status = (*this)[QStringLiteral("status")];
    if (status != QLatin1String("ready") && status != QLatin1String("catalog_ready"))
        return false;
    // A single entry that is not an object empties the whole list, and so makes this false too.
    return !list(QStringLiteral("models")).isEmpty();
}

bool Item::active() const
{
    const QString state = (*this)[QStringLiteral("state")];
    return state == QLatin1String("running") || state == QLatin1String("queued")
        || state == QLatin1String("streaming");
}

QVariantList Item::items(const QString &key) const
{
    return toVariantList(list(key));
}

Item at(const Items &items, const QString &id)
{
    // With duplicate ids the first item wins.
    for (const Item &item : items)
        if (item.id() == id)
            return item;
    return {};
}

Items ordered(const Items &items, const QStringList &ids)
{
    // With no ids all ranks would tie and the order would stay as it is, so the sorting is
    // skipped.
    if (ids.isEmpty())
        return items;
    QHash<QString, qsizetype> rank;
    rank.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (!rank.contains(ids.at(i)))
            rank.insert(ids.at(i), i); // later duplicates are ignored
    // Each element's rank is looked up once; ties keep their old order through the index.
    constexpr qsizetype last = std::numeric_limits<qsizetype>::max();
    // Pairs of rank and old index; items whose id is not listed get the rank last and go to the
    // end. For ids b, a and items a, x, b the pairs are (1,0), (last,1), (0,2), which sort to b,
    // a, x.
    std::vector<std::pair<qsizetype, qsizetype>> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.emplace_back(rank.value(items.at(i).id(), last), i);
    std::sort(keys.begin(), keys.end());
    Items out;
    out.reserve(items.size());
    for (const auto &key : keys)
        out.append(items.at(key.second));
    return out;
}

QVariantList toVariantList(const Items &items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const Item &item : items)
        out.append(QVariant::fromValue(item));
    return out;
}

// Reads "status", where Item::active reads "state" and also accepts "streaming".
bool replying(const Item &chat)
{
    const QString status = chat[QStringLiteral("status")];
    return status == QLatin1String("running") || status == QLatin1String("queued");
}
