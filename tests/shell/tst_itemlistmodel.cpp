/*
 * Checks that ItemListModel turns each new list into the row signals a view needs, with no reset
 * and with persistent indexes following the rows that stay. Most lists are written as short specs
 * that parse() turns into items; checkRows() compares the model with the expected list, and Mirror
 * replays the signals to show that they describe the same rows. Changes reach the model directly
 * through setItems() and updateRows(), or as a plan made from a snapshot and carried out by
 * apply(), which must refuse it once the model has changed. The random tests use fixed seeds, so a
 * failing list comes back on the next run.
 */
#include "core/itemlistmodel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <QSignalSpy>
#include <QTest>

namespace {

// "a b:x c" -> items a, b (with title x), c.
Items parse(const QString &spec)
{
    Items out;
    // Skipping empty parts makes "" a list without rows; otherwise it would give one item with an
    // empty id.
    for (const QString &word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        QJsonObject o{{"id", parts[0]}};
        // Without a colon the item has no title field at all, so "b" and "b:x" share a key but
        // differ in contents.
        if (parts.size() > 1)
            o.insert("title", parts[1]);
        out.append(Item(o));
    }
    return out;
}

using RowKey = ItemListModel::RowKey;

// After every update: the rows are the list given, in its order, and no two rows share a key.
void checkRows(const ItemListModel &model, const Items &expected)
{
    // The count comes first because a failed QCOMPARE returns from this helper, so the loop never
    // asks for a row that is not there. The calling test is marked failed but runs on.
    QCOMPARE(model.rowCount(), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(model.get(i).fields(), expected[i].fields());
    // Row keys are compared, not ids: "a a b" repeats an id, yet its three rows need three
    // different keys.
    const QList<RowKey> &keys = model.rowKeys();
    QCOMPARE(QSet<RowKey>(keys.cbegin(), keys.cend()).size(), keys.size());
    // indexOf() must be the exact inverse of rowKeys(), since the tests use it to find where a
    // surviving row went.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(model.indexOf(keys[i]), i);
}

// Call this before a change. Qt moves persistent indexes along with their rows and invalidates
// those of removed rows, so afterwards each one can be compared with indexOf() of its key.
QHash<RowKey, QPersistentModelIndex> persistentRows(const ItemListModel &model)
{
    QHash<RowKey, QPersistentModelIndex> out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.insert(model.rowKeys()[i], QPersistentModelIndex(model.index(i)));
    return out;
}

// Reads the ids through data() and the role, the way a view does, and joins them in the form that
// parse() accepts.
QString idsOf(const ItemListModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids.append(model.data(model.index(i), ItemListModel::IdRole).toString());
    return ids.join(QLatin1Char(' '));
}

// What a view sees of a model: the rows as its signals describe them, each read from the
// model when it is inserted or reported changed, and every signal in order.
struct Mirror
{
    // Build it before the change to be observed: it reads the present rows once and from then on
    // learns of changes only through signals.
    explicit Mirror(ItemListModel &m) : model(m)
    {
        for (int row = 0; row < m.count(); ++row)
            rows.append(read(row));
        // The connections are direct, so each read sees the model as it stands when that signal is
        // sent, not as it ends up. A signal sent too early or too late therefore leaves a wrong
        // row here.
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, &context, [this](const QModelIndex &, int first, int last) {
            log.append(QStringLiteral("insert %1-%2").arg(first).arg(last));
            // Going upwards puts each new row at its final place, because the rows before it are
            // already in.
            for (int row = first; row <= last; ++row)
                rows.insert(row, read(row));
        });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, &context, [this](const QModelIndex &, int first, int last) {
            log.append(QStringLiteral("remove %1-%2").arg(first).arg(last));
            // Both ends are included, so "remove 0-2" takes out three rows.
            rows.remove(first, last - first + 1);
        });
        QObject::connect(&m, &QAbstractItemModel::rowsMoved, &context,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             log.append(QStringLiteral("move %1-%2 %3").arg(first).arg(last).arg(to));
                             // Moves must come one row at a time; the replay below handles no
                             // longer range.
                             QCOMPARE(first, last);
                             // Qt gives the destination as a position before the move, while
                             // QList::move wants the final index. Moving row 0 to the end of four
                             // rows reports 4 and becomes 3; moving row 3 to the front reports 0
                             // and stays 0.
                             rows.move(first, to > first ? to - 1 : to);
                         });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex &first, const QModelIndex &last) {
                             log.append(QStringLiteral("change %1-%2").arg(first.row()).arg(last.row()));
                             for (int row = first.row(); row <= last.row(); ++row)
                                 rows[row] = read(row);
                         });
        // A reset is only logged and the rows are not read again, so tests look for it in the log.
        QObject::connect(&m, &QAbstractItemModel::modelReset, &context, [this] { log.append(QStringLiteral("reset")); });
        // These two share the log with the row signals, so their place in the order is checked as
        // well: rows first, then "items", then "count".
        QObject::connect(&m, &ItemListModel::itemsChanged, &context, [this] { log.append(QStringLiteral("items")); });
        QObject::connect(&m, &ItemListModel::countChanged, &context, [this] { log.append(QStringLiteral("count")); });
    }
    // Joins the key and the contents, so a row that is stale in either one shows up as a
    // difference.
    QString read(int row) const
    {
        return model.data(model.index(row), ItemListModel::KeyRole).toString() + QLatin1Char('=')
            + QString::fromUtf8(QJsonDocument(model.get(row).fields()).toJson(QJsonDocument::Compact));
    }
    // Takes the id as the key, so it fits only models that are keyed by id.
    QStringList expected(const Items &items) const
    {
        QStringList out;
        for (const Item &item : items)
            out.append(item.id() + QLatin1Char('=')
                       + QString::fromUtf8(QJsonDocument(item.fields()).toJson(QJsonDocument::Compact)));
        return out;
    }

    // Held by reference, so the model must outlive the mirror.
    ItemListModel &model;
    // The receiver of every connection above. When it is destroyed with the mirror, Qt disconnects
    // the lambdas that hold this.
    QObject context;
    QStringList rows;
    QStringList log;
};

// About two thirds of `ids` ids, each with one of two titles, shuffled or with a few moves.
Items randomList(QRandomGenerator &random, int ids, bool shuffle)
{
    QStringList pool;
    // Each number is considered once, so no id repeats within a list. bounded(3) gives 0, 1 or 2,
    // and two of the three keep the id.
    for (int i = 0; i < ids; ++i)
        if (random.bounded(3) != 0)
            pool.append(QString::number(i) + QLatin1Char(':') + QString::number(random.bounded(2)));
    if (shuffle) {
        std::shuffle(pool.begin(), pool.end(), random);
    } else {
        // At most five single moves, so most of the list stays in rising order. The size check
        // also keeps bounded() from being called with 0.
        for (int n = 0; n < 5 && pool.size() > 1; ++n)
            pool.move(random.bounded(int(pool.size())), random.bounded(int(pool.size())));
    }
    return parse(pool.join(QLatin1Char(' ')));
}

// A plan is made without the model, so the keys are handed over as a list, one for each row and in
// the same order. The models that use this are keyed by id.
QStringList idList(const Items &items)
{
    QStringList out;
    for (const Item &item : items)
        out.append(item.id());
    return out;
}

} // namespace

// Each test function builds its own models, so none depends on another having run. Where a
// QAbstractItemModelTester is attached, it follows the model's signals and fails the test if they
// break Qt's rules for item models.
class TestItemListModel : public QObject
{
    Q_OBJECT

private slots:
    // Inserted, removed and changed count rows, however they are grouped into signals; moved
    // counts signals. The numbers are the fewest steps that lead from one list to the other.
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
        // The rows a, b and c keep their order among themselves, so moving d alone is enough.
        QTest::newRow("last to first") << "a b c d" << "d a b c" << 0 << 0 << 1 << 0;
        QTest::newRow("first to last") << "a b c d" << "b c d a" << 0 << 0 << 1 << 0;
        QTest::newRow("swap neighbours") << "a b c" << "b a c" << 0 << 0 << 1 << 0;
        // No two rows keep their order, so one can stay and the other three must move.
        QTest::newRow("reverse") << "a b c d" << "d c b a" << 0 << 0 << 3 << 0;
        QTest::newRow("title changes in place") << "a b:x c" << "a b:y c" << 0 << 0 << 0 << 1;
        QTest::newRow("moved and changed") << "a b:x c" << "b:y a c" << 0 << 0 << 1 << 1;
        // b and d go and x comes. Of the survivors a, c and e, now in the order e, c, a, one stays
        // and two move; a also gets a title.
        QTest::newRow("mixed") << "a b c d e" << "e x c a:t" << 1 << 2 << 2 << 1;
        // The two rows with id a count as first and second occurrence and keep that order, so only
        // b moves.
        QTest::newRow("repeated ids") << "a a b" << "b a a" << 0 << 0 << 1 << 0;
        // The first a keeps its row; the second is a new occurrence and thus an insertion, not a
        // move.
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
        // Filled before the spies exist, so they count only the step from before to after.
        model.setItems(parse(before));

        // Each surviving row must keep its identity (a persistent index follows it).
        const QHash<RowKey, QPersistentModelIndex> persistent = persistentRows(model);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        const Items next = parse(after);
        model.setItems(next);

        QCOMPARE(resets.count(), 0);
        checkRows(model, next);
        int insertedRows = 0, removedRows = 0, changedRows = 0;
        // The arguments are parent, first and last, both ends included, so three rows give 3
        // whether they come in one signal or in three.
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
            // A key that is gone means the row was removed, and its persistent index must have
            // become invalid rather than point at a neighbour.
            if (row < 0) {
                QVERIFY(!it.value().isValid());
                continue;
            }
            QCOMPARE(it.value().row(), row);
        }
    }

    // Short lists run many rounds to meet many small arrangements; long ones run fewer. Each round
    // draws its ids afresh, so even the nudged lists gain and lose rows between rounds.
    void randomSequences_data()
    {
        QTest::addColumn<int>("ids");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("shuffle"); // else a few local moves per round
        QTest::newRow("short lists, shuffled") << 12 << 300 << true;
        QTest::newRow("long lists, shuffled") << 400 << 40 << true;
        QTest::newRow("long lists, nudged") << 400 << 60 << false;
    }
    void randomSequences()
    {
        // Many random lists in a row: the model always ends equal to the list given, and
        // every surviving row keeps its persistent index.
        QFETCH(int, ids);
        QFETCH(int, rounds);
        QFETCH(bool, shuffle);
        ItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QRandomGenerator random(7);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (int round = 0; round < rounds; ++round) {
            // Taken anew each round, because the rows to follow are those left by the round
            // before. In the first round the model is empty and there are none.
            const QHash<RowKey, QPersistentModelIndex> persistent = persistentRows(model);
            const Items next = randomList(random, ids, shuffle);
            model.setItems(next);
            checkRows(model, next);
            // Covers both cases at once: a surviving row must be where its key is found, and a
            // removed one must give -1 on both sides.
            for (auto it = persistent.cbegin(); it != persistent.cend(); ++it)
                QCOMPARE(it.value().isValid() ? it.value().row() : -1, model.indexOf(it.key()));
        }
        QCOMPARE(resets.count(), 0);
    }

    // A change planned on another thread against a snapshot, then applied, gives the rows and
    // the signals, in order, that the same change made here gives, and the signals describe
    // the rows as they are at each step.
    void plannedElsewhere_data()
    {
        QTest::addColumn<int>("ids");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("shuffle");
        QTest::newRow("short lists, shuffled") << 12 << 200 << true;
        QTest::newRow("long lists, shuffled") << 300 << 30 << true;
        QTest::newRow("long lists, nudged") << 300 << 40 << false;
    }
    void plannedElsewhere()
    {
        QFETCH(int, ids);
        QFETCH(int, rounds);
        QFETCH(bool, shuffle);
        // Both models get the same lists, the first through setItems() and the second through a
        // plan, so their signals can be compared one by one.
        ItemListModel here, elsewhere;
        QAbstractItemModelTester tester(&elsewhere, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Mirror mirrorHere(here), mirror(elsewhere);
        QRandomGenerator random(23);
        for (int round = 0; round < rounds; ++round) {
            const Items next = randomList(random, ids, shuffle);
            here.setItems(next);
            // Taken on the model's own thread. The worker sees only this snapshot, never the
            // model.
            const ItemListModel::Snapshot snapshot = elsewhere.snapshot();
            // result() waits for the worker, so the locals captured by reference are still alive
            // while it runs.
            ItemListModel::Plan plan = QtConcurrent::run([&] { return ItemListModel::plan(snapshot, next, idList(next)); }).result();
            QVERIFY(elsewhere.apply(std::move(plan)));
            checkRows(elsewhere, next);
            QCOMPARE(mirror.rows, mirror.expected(next));
            // The logs are never cleared, so this compares every signal since the first round,
            // order included.
            QCOMPARE(mirror.log, mirrorHere.log);
        }
        QVERIFY(!mirror.log.contains(QStringLiteral("reset")));
    }

    // A whole list planned as one removal and one insertion ends with the same rows, keys and
    // contents as a diff, in at most those two steps.
    void wholePlan_data()
    {
        // The expected log also holds the closing signals: "items" comes in every row, "count"
        // only when the number of rows changes.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("rows to none") << "a b c" << "" << QStringList{"remove 0-2", "items", "count"};
        QTest::newRow("none to rows") << "" << "a b" << QStringList{"insert 0-1", "items", "count"};
        // b and d are in both lists, yet all four old rows go and three new ones come. A diff
        // would have kept those two.
        QTest::newRow("some rows stay") << "a b:1 c d" << "b:2 d e"
                                        << QStringList{"remove 0-3", "insert 0-2", "items", "count"};
        QTest::newRow("repeated keys") << "a a b" << "b a a a" << QStringList{"remove 0-2", "insert 0-3", "items", "count"};
        // With nothing to remove or insert no row signal is sent, but the list still counts as
        // set, so "items" remains.
        QTest::newRow("none to none") << "" << "" << QStringList{"items"};
    }
    void wholePlan()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, log);
        ItemListModel model;
        // Filled before the mirror is attached, so the log starts with the plan.
        model.setItems(parse(from));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Mirror mirror(model);
        const Items next = parse(to);
        QVERIFY(model.apply(ItemListModel::planWhole(model.snapshot(), next, idList(next))));
        checkRows(model, next);
        QCOMPARE(mirror.rows, mirror.expected(next));
        QCOMPARE(mirror.log, log);
        // Planned against rows since changed, it is refused.
        const ItemListModel::Snapshot before = model.snapshot();
        // Makes the snapshot just taken out of date, so the plan built from it below has to be
        // refused.
        model.setItems(parse("z"));
        QVERIFY(!model.apply(ItemListModel::planWhole(before, next, idList(next))));
        checkRows(model, parse("z"));
    }

    // A plan is carried out only on the rows it was planned against: once the model has
    // changed, it is refused and changes nothing.
    void stalePlanRefused_data()
    {
        // Names what happens to the model between making the plan and applying it.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("applied");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("new rows") << "set" << false;
        // Setting an equal list still counts as a change, so the plan is refused although the rows
        // look the same.
        QTest::newRow("same rows again") << "same" << false;
        QTest::newRow("a row replaced in place") << "update" << false;
        // An update that finds the same contents changes nothing, so the plan still holds.
        QTest::newRow("a row found unchanged") << "unchanged" << true;
        QTest::newRow("other keys") << "keyField" << false;
    }
    void stalePlanRefused()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, applied);
        ItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(parse("a b c d"));
        const Items next = parse("d a:x e");
        ItemListModel::Plan plan = ItemListModel::plan(model.snapshot(), next, idList(next));
        if (meanwhile == "set")
            model.setItems(parse("a b c"));
        else if (meanwhile == "same")
            model.setItems(parse("a b c d"));
        else if (meanwhile == "update")
            QVERIFY(model.updateRows({{1, parse("b:y").first()}}));
        else if (meanwhile == "unchanged")
            QVERIFY(model.updateRows({{1, parse("b").first()}}));
        else if (meanwhile == "keyField")
            model.setKeyField("title");
        // Recorded after the change in between, since a refused plan must leave the model as it
        // finds it, not as it was when planned.
        const QStringList before = model.keys();
        const Items rowsBefore = [&] {
            Items out;
            for (int row = 0; row < model.count(); ++row)
                out.append(model.get(row));
            return out;
        }();
        // Attached only now, so its log holds nothing but the signals from apply().
        Mirror mirror(model);
        QCOMPARE(model.apply(std::move(plan)), applied);
        if (applied) {
            checkRows(model, next);
            QVERIFY(!mirror.log.isEmpty());
        } else {
            // Keys are compared on their own because a new key field alters them while the
            // contents, which checkRows() compares, stay equal.
            QCOMPARE(model.keys(), before);
            checkRows(model, rowsBefore);
            QCOMPARE(mirror.log, QStringList{});
        }
    }

    // The caller may say which rows that stay show the same as before; new rows are not asked.
    void planAsksCallerWhatIsSame()
    {
        ItemListModel model;
        model.setItems(parse("a b c d"));
        Mirror mirror(model);
        const Items next = parse("a:x b:y e c:z d");
        QStringList asked;
        // Calls b unchanged whatever it holds and compares the others by contents. It also notes
        // each pair it is asked about.
        const auto same = [&asked](const Item &before, const Item &now) {
            asked.append(before.id() + QLatin1Char('>') + now.id());
            return now.id() == QLatin1String("b") || before.fields() == now.fields();
        };
        QVERIFY(model.apply(ItemListModel::plan(model.snapshot(), next, idList(next), same)));
        // Each row that stays is asked about once, in order. e is missing because it has no
        // earlier row to compare with.
        QCOMPARE(asked, (QStringList{"a>a", "b>b", "c>c", "d>d"}));
        // The rows end as a, b, e, c, d, so the changes to a and c are reported at 0 and 3. Row 1
        // is left out because the caller called b the same.
        QCOMPARE(mirror.log, (QStringList{"insert 2-2", "change 0-0", "change 3-3", "items", "count"}));
        // The new title of b is in the model all the same: the answer suppresses the signal, not
        // the new contents.
        checkRows(model, next);
    }

    // Rows replaced in place by a plan: as updateRows, checked against the snapshot.
    void rowsPlannedElsewhere()
    {
        ItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(parse("a b c d e"));
        Mirror mirror(model);
        // The updates come out of order. c has the same contents, and row 7 lies beyond the five
        // rows; it is left out and the rest go ahead, while updateRows() refuses the whole call
        // for such a row.
        ItemListModel::Plan plan = ItemListModel::planRows(
            model.snapshot(), {{3, parse("d:y").first()}, {1, parse("b:x").first()}, {2, parse("c").first()}, {7, parse("h").first()}},
            ItemListModel::Contents::Compare);
        QVERIFY(model.apply(std::move(plan)));
        checkRows(model, parse("a b:x c d:y e"));
        // Rows 1 and 3 are reported apart because the unchanged row 2 lies between them. The
        // length stays, so there is no "count".
        QCOMPARE(mirror.log, (QStringList{"change 1-1", "change 3-3", "items"}));
        QCOMPARE(mirror.rows, mirror.expected(parse("a b:x c d:y e")));
    }

    void randomSequencesWithRepeats()
    {
        // Few distinct ids, many repeats, ids that look like occurrence marks: every list
        // ends as given, keys stay unique, and surviving rows keep their persistent index.
        ItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QRandomGenerator random(11);
        const QString mark(QChar(0x1));
        // Besides the two plain ids there are three that look like an a with an occurrence
        // attached, so a key built by joining text could clash with them.
        const QStringList ids{"a", "b", "a" + mark + "1", "a" + mark + "2", "a/1"};
        for (int round = 0; round < 400; ++round) {
            Items next;
            // From none to eight rows out of five ids, so empty lists occur, and with six rows or
            // more a repeat is certain.
            const int size = int(random.bounded(9));
            for (int i = 0; i < size; ++i)
                next.append(Item(QJsonObject{{"id", ids[random.bounded(int(ids.size()))]},
                                             {"title", QString::number(random.bounded(2))}}));
            const QHash<RowKey, QPersistentModelIndex> persistent = persistentRows(model);
            model.setItems(next);
            checkRows(model, next);
            for (auto it = persistent.cbegin(); it != persistent.cend(); ++it)
                QCOMPARE(it.value().isValid() ? it.value().row() : -1, model.indexOf(it.key()));
        }
    }

    // Ids that imitate the way an earlier version marked repeated keys (a suffix of U+0001
    // and the occurrence) once made two rows share a key and crashed the diff.
    void idsThatLookLikeOccurrences_data()
    {
        QTest::addColumn<QStringList>("steps"); // each step: ids separated by "|"; "-" no rows
        const QString a1 = "a" + QString(QChar(0x1)) + "1";
        const QString a2 = "a" + QString(QChar(0x1)) + "2";
        QTest::newRow("a a a1") << QStringList{"a|a|" + a1};
        QTest::newRow("a1 first") << QStringList{a1 + "|a|a"};
        // The list grows until the third a stands beside ids that resemble the marks of repeated
        // ones.
        QTest::newRow("grow into a collision") << QStringList{"a|" + a1, "a|" + a1 + "|a", "a|a|a|" + a1 + "|" + a2};
        QTest::newRow("shrink from a collision") << QStringList{"a|a|" + a1 + "|" + a2, a1 + "|a", "a"};
        QTest::newRow("reorder collisions") << QStringList{"a|a|" + a1, a1 + "|a|a", "a|" + a1 + "|a", "-"};
        // Empty parts are kept when these are split, so "||" gives three rows with an empty id,
        // which must still get keys of their own.
        QTest::newRow("empty ids") << QStringList{"||", "|x|", "x||"};
    }
    void idsThatLookLikeOccurrences()
    {
        QFETCH(QStringList, steps);
        ItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Stored in every item, so the contents of each surviving row differ from step to step and
        // a row that was not updated would show.
        int step = 0;
        for (const QString &ids : steps) {
            Items next;
            // No rows needs a sign of its own, because splitting an empty string would still give
            // one empty id.
            if (ids != QLatin1String("-"))
                for (const QString &id : ids.split(QLatin1Char('|')))
                    next.append(Item(QJsonObject{{"id", id}, {"step", step}}));
            model.setItems(next);
            checkRows(model, next);
            ++step;
        }
        QCOMPARE(resets.count(), 0);
    }

    // A long list reversed, shuffled and thinned: the diff stays correct at sizes where a
    // quadratic search would show, and emits no reset.
    void largeLists()
    {
        ItemListModel model;
        QRandomGenerator random(3);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        Items rows;
        for (int i = 0; i < 20000; ++i)
            rows.append(Item(QJsonObject{{"id", QString::number(i)}}));
        model.setItems(rows);
        // All 20000 rows must arrive in one signal; a signal for each row would make a view do its
        // work 20000 times.
        QCOMPARE(inserts.count(), 1); // one range
        checkRows(model, rows);
        std::reverse(rows.begin(), rows.end());
        model.setItems(rows);
        checkRows(model, rows);
        std::shuffle(rows.begin(), rows.end(), random);
        // Removed after the shuffle, so the 5000 missing ids are scattered over the model's
        // present order, and the same update has to remove and move rows.
        rows.remove(100, 5000);
        model.setItems(rows);
        checkRows(model, rows);
        QCOMPARE(resets.count(), 0);
    }

    // A new key field keeps the rows and reports their key role as changed.
    void keyFieldChangeReportsKeys()
    {
        ItemListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems({Item(QJsonObject{{"id", "1"}, {"name", "x"}}), Item(QJsonObject{{"id", "2"}, {"name", "y"}})});
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        // Until here the keys were the ids "1" and "2"; now they are read from name.
        model.setKeyField("name");
        QCOMPARE(model.keys(), QStringList({"x", "y"}));
        QCOMPARE(removes.count(), 0);
        // One signal covers both rows, and it names only the key role, so a view need not read the
        // items again.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes[0][0].value<QModelIndex>().row(), 0);
        QCOMPARE(changes[0][1].value<QModelIndex>().row(), 1);
        QCOMPARE(changes[0][2].value<QList<int>>(), QList<int>{ItemListModel::KeyRole});
        QCOMPARE(model.data(model.index(1), ItemListModel::KeyRole).toString(), QStringLiteral("y"));
        model.setKeyField("name");
        QCOMPARE(changes.count(), 1); // the same field: nothing
    }

    void rowsExposeItemAndId()
    {
        ItemListModel model;
        model.setItems(parse("a b:x"));
        const QModelIndex second = model.index(1);
        QCOMPARE(model.data(second, ItemListModel::IdRole).toString(), QStringLiteral("b"));
        QCOMPARE(model.data(second, ItemListModel::ItemRole).value<Item>()["title"], QStringLiteral("x"));
        // QML delegates use these names, so renaming one breaks them without any error from the
        // C++ compiler.
        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.value(ItemListModel::ItemRole), QByteArray("item"));
        QCOMPARE(roles.value(ItemListModel::IdRole), QByteArray("itemId"));
    }

    void qmlListOfItemsAndMaps()
    {
        ItemListModel model;
        QSignalSpy count(&model, &ItemListModel::countChanged);
        // One entry is an Item and the other a plain map; both have to end up as rows of the same
        // kind.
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
        // The function replaces the id as the key: the two rows below become "p/1" and "t/1".
        model.setKeyFunction([](const Item &i) { return i["kind"] + QLatin1Char('/') + i.id(); });
        const Items rows{Item(QJsonObject{{"id", "1"}, {"kind", "p"}}), Item(QJsonObject{{"id", "1"}, {"kind", "t"}})};
        model.setItems(rows);
        QCOMPARE(model.keys(), QStringList({"p/1", "t/1"}));
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        // Swapping the two rows gives one move because their keys differ. By id alone they would
        // be two occurrences of "1" in unchanged order, and no move could be seen.
        model.setItems({rows[1], rows[0]});
        QCOMPARE(moves.count(), 1);
        QCOMPARE(model.keys(), QStringList({"t/1", "p/1"}));
    }

    void givenKeysDiffAsReadKeys()
    {
        // Rows given with their keys (repeats included) end as the rows keyed by the key
        // function: same rows, same keys, same persistent indexes kept.
        const auto key = [](const Item &i) { return i["kind"] + QLatin1Char('/') + i.id(); };
        // Both models have the same key function, but given also receives the keys as a list, so
        // any difference comes from that path.
        ItemListModel read, given;
        read.setKeyFunction(key);
        given.setKeyFunction(key);
        QAbstractItemModelTester tester(&given, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QRandomGenerator random(5);
        for (int round = 0; round < 300; ++round) {
            Items next;
            QStringList keys;
            // Up to eight rows over eight possible keys, four ids in two kinds, so repeated keys
            // are common.
            const int size = int(random.bounded(9));
            for (int i = 0; i < size; ++i) {
                const Item row(QJsonObject{{"id", QString::number(random.bounded(4))},
                                           {"kind", random.bounded(2) ? "p" : "t"},
                                           {"title", QString::number(random.bounded(2))}});
                next.append(row);
                keys.append(key(row));
            }
            const QHash<RowKey, QPersistentModelIndex> persistent = persistentRows(given);
            read.setItems(next);
            given.setItems(next, keys);
            checkRows(given, next);
            // Compares row keys and not just key texts, so repeated rows must be told apart in the
            // same way on both paths.
            QCOMPARE(given.rowKeys(), read.rowKeys());
            for (auto it = persistent.cbegin(); it != persistent.cend(); ++it)
                QCOMPARE(it.value().isValid() ? it.value().row() : -1, given.indexOf(it.key()));
        }
    }

    void keysNotOnePerRowAreReadFromTheRows()
    {
        ItemListModel model;
        // One key for three rows cannot be matched up, so the list is dropped and the keys come
        // from the ids.
        model.setItems(parse("a b c"), {QStringLiteral("x")});
        QCOMPARE(model.keys(), QStringList({"a", "b", "c"}));
    }

    // Rows replaced in place: only the rows whose contents differ are reported, in runs of
    // neighbours; a row out of range or an item under another key changes nothing.
    void updateRows_data()
    {
        QTest::addColumn<QString>("updates"); // "row=id[:title]" ...
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("ranges"); // "first-last" of each dataChanged
        QTest::addColumn<ItemListModel::Contents>("contents");
        constexpr auto compare = ItemListModel::Contents::Compare;
        constexpr auto differ = ItemListModel::Contents::Differ;
        QTest::newRow("one") << "1=b:x" << true << "a b:x c d e" << QStringList{"1-1"} << compare;
        // Given in the order 3, 1, 2 but reported as the single range 1-3: the rows are sorted
        // before neighbours are joined.
        QTest::newRow("neighbours in one run") << "3=d:y 1=b:x 2=c:z" << true << "a b:x c:z d:y e" << QStringList{"1-3"}
                                               << compare;
        QTest::newRow("apart") << "0=a:x 4=e:y" << true << "a:x b c d e:y" << QStringList{"0-0", "4-4"} << compare;
        QTest::newRow("same contents") << "1=b 2=c:z" << true << "a b c:z d e" << QStringList{"2-2"} << compare;
        // Told the contents differ, it takes the caller's word.
        QTest::newRow("same contents, told they differ") << "1=b 2=c:z" << true << "a b c:z d e" << QStringList{"1-2"}
                                                         << differ;
        // The later update wins, and the row is reported once.
        QTest::newRow("same row twice") << "1=b:x 1=b:y" << true << "a b:y c d e" << QStringList{"1-1"} << compare;
        QTest::newRow("nothing") << "" << true << "a b c d e" << QStringList{} << compare;
        // All or nothing: the update of row 1 is valid, but it is not carried out because the item
        // for row 2 has another key.
        QTest::newRow("another key") << "1=b:x 2=z" << false << "a b c d e" << QStringList{} << compare;
        QTest::newRow("another key, told they differ") << "1=b:x 2=z" << false << "a b c d e" << QStringList{} << differ;
        // Five rows end at index 4, so 5 is the first index out of range, and the valid update
        // beside it is dropped too.
        QTest::newRow("out of range") << "1=b:x 5=f" << false << "a b c d e" << QStringList{} << compare;
    }
    void updateRows()
    {
        QFETCH(QString, updates);
        QFETCH(bool, accepted);
        QFETCH(QString, after);
        QFETCH(QStringList, ranges);
        QFETCH(ItemListModel::Contents, contents);
        ItemListModel model;
        model.setItems(parse("a b c d e"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies start after the list is filled, so they see only the signals of updateRows().
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy items(&model, &ItemListModel::itemsChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Keeps the updates in the order written, which the unsorted and the repeated cases depend
        // on.
        QList<std::pair<int, Item>> rows;
        for (const QString &update : updates.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList parts = update.split(QLatin1Char('='));
            rows.append({parts[0].toInt(), parse(parts[1]).first()});
        }
        QCOMPARE(model.updateRows(rows, contents), accepted);
        checkRows(model, parse(after));
        QStringList seen;
        for (const auto &args : changed)
            seen.append(QStringLiteral("%1-%2").arg(args[0].toModelIndex().row()).arg(args[1].toModelIndex().row()));
        QCOMPARE(seen, ranges);
        // itemsChanged comes once per call however many ranges were reported, and not at all when
        // none was.
        QCOMPARE(items.count(), ranges.isEmpty() ? 0 : 1);
        // Replacing in place must never look like a removal and an insertion, which would cost a
        // view its state for the row.
        QCOMPARE(inserted.count() + removed.count(), 0);
    }
};

// Only a core application is created; nothing here needs a window or a screen.
QTEST_GUILESS_MAIN(TestItemListModel)
#include "tst_itemlistmodel.moc"
