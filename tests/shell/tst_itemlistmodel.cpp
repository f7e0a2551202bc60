#include "core/itemlistmodel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>
#include <QSignalSpy>
#include <QTest>

namespace {

// "a b:x c" -> items a, b (with title x), c.
Items parse(const QString &spec)
{
    Items out;
    for (const QString &word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        QJsonObject o{{"id", parts[0]}};
        if (parts.size() > 1)
            o.insert("title", parts[1]);
        out.append(Item(o));
    }
    return out;
}

QString idsOf(const ItemListModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids.append(model.data(model.index(i), ItemListModel::IdRole).toString());
    return ids.join(QLatin1Char(' '));
}

} // namespace

class TestItemListModel : public QObject
{
    Q_OBJECT

private slots:
    void diff_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed"); // rows reported by dataChanged

        QTest::newRow("same rows") << "a b c" << "a b c" << 0 << 0 << 0 << 0;
        QTest::newRow("empty to three") << "" << "a b c" << 3 << 0 << 0 << 0;
        QTest::newRow("three to empty") << "a b c" << "" << 0 << 3 << 0 << 0;
        QTest::newRow("append") << "a b" << "a b c" << 1 << 0 << 0 << 0;
        QTest::newRow("prepend") << "a b" << "z a b" << 1 << 0 << 0 << 0;
        QTest::newRow("remove middle") << "a b c" << "a c" << 0 << 1 << 0 << 0;
        QTest::newRow("last to first") << "a b c d" << "d a b c" << 0 << 0 << 1 << 0;
        QTest::newRow("first to last") << "a b c d" << "b c d a" << 0 << 0 << 1 << 0;
        QTest::newRow("swap neighbours") << "a b c" << "b a c" << 0 << 0 << 1 << 0;
        QTest::newRow("reverse") << "a b c d" << "d c b a" << 0 << 0 << 3 << 0;
        QTest::newRow("title changes in place") << "a b:x c" << "a b:y c" << 0 << 0 << 0 << 1;
        QTest::newRow("moved and changed") << "a b:x c" << "b:y a c" << 0 << 0 << 1 << 1;
        QTest::newRow("mixed") << "a b c d e" << "e x c a:t" << 1 << 2 << 2 << 1;
        QTest::newRow("repeated ids") << "a a b" << "b a a" << 0 << 0 << 1 << 0;
        QTest::newRow("repeat grows") << "a b" << "a b a" << 1 << 0 << 0 << 0;
    }

    void diff()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(int, changed);

        ItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(parse(before));

        // Each surviving row must keep its identity (a persistent index follows it).
        QHash<QString, QPersistentModelIndex> persistent;
        for (int i = 0; i < model.rowCount(); ++i)
            persistent.insert(model.keys()[i], QPersistentModelIndex(model.index(i)));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        const Items next = parse(after);
        model.setItems(next);

        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.rowCount(), int(next.size()));
        for (int i = 0; i < next.size(); ++i)
            QCOMPARE(model.get(i).fields(), next[i].fields());
        int insertedRows = 0, removedRows = 0, changedRows = 0;
        for (const auto &args : inserts)
            insertedRows += args[2].toInt() - args[1].toInt() + 1;
        for (const auto &args : removes)
            removedRows += args[2].toInt() - args[1].toInt() + 1;
        for (const auto &args : changes)
            changedRows += args[1].value<QModelIndex>().row() - args[0].value<QModelIndex>().row() + 1;
        QCOMPARE(insertedRows, inserted);
        QCOMPARE(removedRows, removed);
        QCOMPARE(moves.count(), moved);
        QCOMPARE(changedRows, changed);

        for (auto it = persistent.cbegin(); it != persistent.cend(); ++it) {
            const int row = model.indexOf(it.key());
            if (row < 0) {
                QVERIFY(!it.value().isValid());
                continue;
            }
            QCOMPARE(it.value().row(), row);
        }
    }

    void randomSequences()
    {
        // Many random lists in a row: the model always ends equal to the list given, and
        // every surviving row keeps its persistent index.
        ItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QRandomGenerator random(7);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (int round = 0; round < 300; ++round) {
            QStringList pool;
            for (int i = 0; i < 12; ++i)
                if (random.bounded(3) != 0)
                    pool.append(QString::number(i) + QLatin1Char(':') + QString::number(random.bounded(2)));
            std::shuffle(pool.begin(), pool.end(), random);
            QHash<QString, QPersistentModelIndex> persistent;
            for (int i = 0; i < model.rowCount(); ++i)
                persistent.insert(model.keys()[i], QPersistentModelIndex(model.index(i)));
            const Items next = parse(pool.join(QLatin1Char(' ')));
            model.setItems(next);
            QCOMPARE(model.rowCount(), int(next.size()));
            for (int i = 0; i < next.size(); ++i)
                QCOMPARE(model.get(i).fields(), next[i].fields());
            for (auto it = persistent.cbegin(); it != persistent.cend(); ++it)
                QCOMPARE(it.value().isValid() ? it.value().row() : -1, model.indexOf(it.key()));
        }
        QCOMPARE(resets.count(), 0);
    }

    void rowsExposeItemAndId()
    {
        ItemListModel model;
        model.setItems(parse("a b:x"));
        const QModelIndex second = model.index(1);
        QCOMPARE(model.data(second, ItemListModel::IdRole).toString(), QStringLiteral("b"));
        QCOMPARE(model.data(second, ItemListModel::ItemRole).value<Item>()["title"], QStringLiteral("x"));
        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.value(ItemListModel::ItemRole), QByteArray("item"));
        QCOMPARE(roles.value(ItemListModel::IdRole), QByteArray("itemId"));
    }

    void qmlListOfItemsAndMaps()
    {
        ItemListModel model;
        QSignalSpy count(&model, &ItemListModel::countChanged);
        QVariantList list{QVariant::fromValue(Item(QJsonObject{{"id", "a"}})),
                          QVariantMap{{"id", "b"}, {"title", "map"}}};
        model.setItemsList(list);
        QCOMPARE(idsOf(model), QStringLiteral("a b"));
        QCOMPARE(model.get(1)["title"], QStringLiteral("map"));
        QCOMPARE(count.count(), 1);
        model.setItemsList(list);
        QCOMPARE(count.count(), 1); // same length: no count change
    }

    void customKey()
    {
        // A project and a chat may share an id; a kind prefix keeps them apart.
        ItemListModel model;
        model.setKeyFunction([](const Item &i) { return i["kind"] + QLatin1Char('/') + i.id(); });
        const Items rows{Item(QJsonObject{{"id", "1"}, {"kind", "p"}}), Item(QJsonObject{{"id", "1"}, {"kind", "t"}})};
        model.setItems(rows);
        QCOMPARE(model.keys(), QStringList({"p/1", "t/1"}));
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        model.setItems({rows[1], rows[0]});
        QCOMPARE(moves.count(), 1);
        QCOMPARE(model.keys(), QStringList({"t/1", "p/1"}));
    }
};

QTEST_GUILESS_MAIN(TestItemListModel)
#include "tst_itemlistmodel.moc"
