// The keyed list model under random id lists and transitions. After every update the
// model's rows must equal the new list, the signals it sent must turn a mirror of the old
// rows into the new ones (what a view sees), rows whose id stays unique must keep their
// identity, and QAbstractItemModelTester must find nothing.
//
// Input: lists separated by 0xFF; each other byte b is one row with the id
// kIds[b % kIds.size()] (ids chosen to collide with occurrence suffixes) and a title from
// b / kIds.size(), so the same id can come back changed.
#include "core/itemlistmodel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QHash>
#include <QPersistentModelIndex>

#include <cstdlib>

namespace {

const QStringList kIds{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                       QStringLiteral("a\u00011"), QStringLiteral("a\u00012"), QStringLiteral("b\u00011"),
                       QString(), QStringLiteral("\u00011"), QStringLiteral("a\u0001"),
                       QStringLiteral("1"), QStringLiteral("d"), QStringLiteral("e")};

void fail(const char *what)
{
    qWarning("fuzz_listmodel: %s", what);
    std::abort();
}

Item row(unsigned char b)
{
    return Item(QJsonObject{{QStringLiteral("id"), kIds[b % kIds.size()]},
                            {QStringLiteral("title"), QString::number(b / kIds.size())}});
}

Item rowAt(const ItemListModel &model, int r)
{
    return model.data(model.index(r), ItemListModel::ItemRole).value<Item>();
}

// The rows as a view sees them: replayed from the model's signals alone.
class Mirror
{
public:
    explicit Mirror(ItemListModel &model) : m_model(model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            for (int r = first; r <= last; ++r)
                m_rows.insert(r, rowAt(m_model, r).fields());
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            m_rows.remove(first, last - first + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             const QList<QJsonObject> moving = m_rows.mid(first, last - first + 1);
                             m_rows.remove(first, last - first + 1);
                             const int at = to > first ? to - int(moving.size()) : to;
                             for (int i = 0; i < moving.size(); ++i)
                                 m_rows.insert(at + i, moving[i]);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             for (int r = from.row(); r <= to.row(); ++r)
                                 m_rows[r] = rowAt(m_model, r).fields();
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [] { fail("reset instead of a diff"); });
    }

    const QList<QJsonObject> &rows() const { return m_rows; }

private:
    ItemListModel &m_model;
    QList<QJsonObject> m_rows;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ItemListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Mirror mirror(model);

    size_t at = 0;
    while (at <= size) {
        Items next;
        for (; at < size && data[at] != 0xFF; ++at)
            next.append(row(data[at]));
        ++at;

        // Rows whose id is unique before and after must be the same rows afterwards.
        QHash<QString, int> before;
        for (int r = 0; r < model.rowCount(); ++r)
            before[rowAt(model, r).id()]++;
        QHash<QString, int> after;
        for (const Item &item : next)
            after[item.id()]++;
        QList<QPair<QString, QPersistentModelIndex>> kept;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString id = rowAt(model, r).id();
            if (before.value(id) == 1 && after.value(id) == 1)
                kept.append({id, QPersistentModelIndex(model.index(r))});
        }

        model.setItems(next);

        if (model.rowCount() != next.size())
            fail("row count differs from the list");
        for (int r = 0; r < next.size(); ++r) {
            if (rowAt(model, r).fields() != next[r].fields())
                fail("a row differs from the list");
        }
        if (mirror.rows().size() != next.size())
            fail("the signals do not add up to the new row count");
        for (int r = 0; r < next.size(); ++r) {
            if (mirror.rows()[r] != next[r].fields())
                fail("the signals do not turn the old rows into the new ones");
        }
        for (const auto &[id, index] : kept) {
            if (!index.isValid() || rowAt(model, index.row()).id() != id)
                fail("a row with a unique id lost its identity");
        }
    }
    return 0;
}
