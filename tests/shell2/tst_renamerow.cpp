// One change, one notification: an apply that renames one chat reaches the lists as one
// changed row, never as rows removed and inserted again, and the session announces the
// document once.
#include "core/itemlistmodel.h"
#include "fixture.h"
#include "shell/quicksearchmodel.h"
#include "shell/sidebarmodel.h"

#include <QSignalSpy>
#include <QTest>

using namespace fixture;

namespace {

// Every signal of one list model during an apply.
struct ListSignals
{
    ItemListModel *model;
    QObject context;
    QStringList structural;
    QList<QPair<int, int>> changed; // first and last row of each dataChanged

    explicit ListSignals(ItemListModel *m) : model(m)
    {
        const auto note = [this](const char *name) { return [this, name] { structural.append(QString::fromLatin1(name)); }; };
        QObject::connect(m, &QAbstractItemModel::rowsInserted, &context, note("inserted"));
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, &context, note("removed"));
        QObject::connect(m, &QAbstractItemModel::rowsMoved, &context, note("moved"));
        QObject::connect(m, &QAbstractItemModel::modelReset, &context, note("reset"));
        QObject::connect(m, &QAbstractItemModel::layoutChanged, &context, note("layout"));
        QObject::connect(m, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex &from, const QModelIndex &to) { changed.append({from.row(), to.row()}); });
    }
};

// The fixture's space as the service sends it, with `prefs`, the chat "b" titled `title`.
Item answer(const QString &revision, const QString &title, const QJsonObject &prefs)
{
    QJsonObject doc = space();
    doc["revision"] = revision;
    QJsonObject user = doc["user"].toObject();
    user["prefs"] = prefs;
    doc["user"] = user;
    QJsonArray threads = doc["threads"].toArray();
    for (qsizetype i = 0; i < threads.size(); ++i) {
        QJsonObject chat = threads.at(i).toObject();
        if (chat["id"] == QLatin1String("b")) {
            chat["title"] = title;
            threads.replace(i, chat);
        }
    }
    doc["threads"] = threads;
    return Item(doc);
}

// What each list did: "" when nothing, else its structural signals or the rows changed.
QStringList summary(const std::vector<std::unique_ptr<ListSignals>> &lists)
{
    QStringList out;
    for (const auto &list : lists) {
        if (!list->structural.isEmpty()) {
            out.append(list->structural.join(QLatin1Char(',')));
            continue;
        }
        QStringList rows;
        for (const auto &[from, to] : list->changed)
            rows.append(from == to ? list->model->keys().value(from) : QStringLiteral("%1-%2").arg(from).arg(to));
        out.append(rows.join(QLatin1Char(',')));
    }
    out.removeAll(QString());
    return out;
}

} // namespace

class TestRenameRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_renamerow");
    }

    void sidebar_data()
    {
        QTest::addColumn<bool>("recent");
        QTest::newRow("recent list") << true;
        QTest::newRow("project tree") << false;
    }
    void sidebar()
    {
        QFETCH(bool, recent);
        const QJsonObject prefs{{"recent", recent}, {"lang", "en"}};
        Session s;
        QVERIFY(s.applyAnswer(answer("r1", "Bravo", prefs), s.epoch(), s.thread()));
        SidebarModel model;
        model.setSession(&s);
        QVERIFY(model.chatsOf("p1"));
        QVERIFY(model.chatsOf("p2"));
        std::vector<std::unique_ptr<ListSignals>> lists;
        for (ItemListModel *list : model.findChildren<ItemListModel *>())
            lists.push_back(std::make_unique<ListSignals>(list));
        QSignalSpy derived(&s, &Session::derivedChanged);
        QSignalSpy state(&s, &Session::stateChanged);
        QSignalSpy prefsSpy(&s, &Session::prefsChanged);

        QVERIFY(s.applyAnswer(answer("r2", "Bravo, renamed", prefs), s.epoch(), s.thread()));
        QCOMPARE(derived.count(), 1);
        QCOMPARE(state.count(), 1);
        QCOMPARE(prefsSpy.count(), 0); // equal preferences are not written again
        // Every list that shows the chat changed exactly its row; the others stayed quiet.
        const QStringList did = summary(lists);
        QVERIFY2(!did.isEmpty(), "no list showed the rename");
        for (const QString &list : did)
            QVERIFY2(list == QLatin1String("t/b") || list == QLatin1String("b") || list == QLatin1String("p1"),
                     qPrintable(did.join(QLatin1String(" | "))));
        for (const auto &list : lists) {
            const int row = list->model->indexOf(list->model == model.rows() ? QStringLiteral("t/b") : QStringLiteral("b"));
            if (row < 0)
                continue;
            // A recent row wraps the chat; a project's list holds it as it is.
            const Item shown = list->model->get(row);
            const Item chat = shown.obj("chat").isEmpty() ? shown : shown.obj("chat");
            QCOMPARE(chat["title"], QStringLiteral("Bravo, renamed"));
        }
    }

    void quickSearch()
    {
        Session s;
        QVERIFY(s.applyAnswer(answer("r1", "Bravo", {{"lang", "en"}}), s.epoch(), s.thread()));
        QuickSearchModel model;
        model.setSession(&s);
        model.setQuery("Blog"); // every chat of p1
        const QStringList before = model.hits()->keys();
        QVERIFY(before.size() >= 4);
        ListSignals hits(model.hits());
        QVERIFY(s.applyAnswer(answer("r2", "Bravo, renamed", {{"lang", "en"}}), s.epoch(), s.thread()));
        QCOMPARE(hits.structural, QStringList());
        QCOMPARE(hits.changed.size(), 1);
        QCOMPARE(hits.changed.first().first, hits.changed.first().second);
        const int row = hits.changed.first().first;
        QCOMPARE(model.hits()->get(row)["title"], QStringLiteral("Bravo, renamed"));
        QCOMPARE(model.hits()->keys(), before);
    }
};

QTEST_MAIN(TestRenameRow)
#include "tst_renamerow.moc"
