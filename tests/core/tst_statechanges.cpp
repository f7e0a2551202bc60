// The values of a state document and the change set between two documents: which chats
// came, went, moved or changed, so the lists can touch only what changed.
#include "itemids.h"
#include "core/derivedvalues.h"

#include <QJsonArray>
#include <QTest>

namespace {

// "a:p1 b:p1:x c:p2" -> chats a and b in p1 (b titled x), c in p2.
QJsonArray chats(const QString &spec)
{
    QJsonArray out;
    // Skipping empty parts makes an empty spec give an empty array instead of one chat with an
    // empty id; the "from nothing" row relies on that.
    for (const QString &word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        QJsonObject chat{{"id", parts.value(0)}, {"p", parts.value(1)}};
        // Without a third part the title key is left out altogether, so "b:p1" and "b:p1:x" give
        // records with different fields.
        if (parts.size() > 2)
            chat.insert("title", parts.at(2));
        out.append(chat);
    }
    return out;
}

// Projects and devices are the same in every call unless a project name is passed, so two
// documents built from chat specs alone can differ only in their threads. p1 sits at index 0 and
// p2 at index 1.
Item document(const QString &chatSpec, const QString &projectName = "Blog")
{
    return Item(QJsonObject{{"threads", chats(chatSpec)},
                            {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"name", projectName}}, QJsonObject{{"id", "p2"}}}},
                            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"online", true}, {"canCreate", true}}}}});
}

} // namespace

// Qt Test runs the private slots as tests; a slot with a matching _data slot runs once per row of
// that table.
class TestStateChanges : public QObject
{
    Q_OBJECT

private slots:
    void between_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<bool>("reordered");
        QTest::addColumn<bool>("chatsOnly");
        QTest::newRow("unchanged") << "a:p1 b:p1 c:p2" << "a:p1 b:p1 c:p2" << QStringList() << QStringList() << QStringList()
                                   << false << true;
        // A changed title leaves chatsOnly true, as does no change at all. The rows that add,
        // remove or reorder chats expect it to be false.
        QTest::newRow("changed") << "a:p1 b:p1 c:p2" << "a:p1 b:p1:x c:p2:y" << QStringList() << QStringList()
                                 << QStringList{"b", "c"} << false << true;
        // b pushes c from index 1 to index 2, yet reordered stays false: what counts is the order
        // of the surviving chats among themselves, not their positions.
        QTest::newRow("added") << "a:p1 c:p2" << "a:p1 b:p1 c:p2 d:p2" << QStringList{"b", "d"} << QStringList()
                               << QStringList() << false << false;
        QTest::newRow("removed") << "a:p1 b:p1 c:p2" << "c:p2" << QStringList() << QStringList{"a", "b"} << QStringList()
                                 << false << false;
        QTest::newRow("reordered") << "a:p1 b:p1 c:p2" << "b:p1 a:p1 c:p2" << QStringList() << QStringList()
                                   << QStringList() << true << false;
        // The order of ids is still a, b, but reordered is true because b now belongs to p2. The
        // same move also puts b in changed, since its record differs.
        QTest::newRow("moved to another project") << "a:p1 b:p1" << "a:p1 b:p2" << QStringList() << QStringList()
                                                  << QStringList{"b"} << true << false;
        QTest::newRow("replaced and changed") << "a:p1 b:p1 c:p1" << "a:p1:x c:p1 d:p1" << QStringList{"d"}
                                              << QStringList{"b"} << QStringList{"a"} << false << false;
        // The second a is no new id, so added stays empty; the repeat shows up only as a reorder.
        QTest::newRow("a repeated id") << "a:p1 b:p1" << "a:p1 b:p1 a:p1" << QStringList() << QStringList()
                                       << QStringList() << true << false;
        // Records are compared by the first of a repeated id: a in p1 equals the new a, so a is
        // neither changed nor removed although its p2 copy is gone. The repeat still sets
        // reordered.
        QTest::newRow("a repeated id before") << "a:p1 b:p1 a:p2 c:p1" << "a:p1 b:p1:x" << QStringList() << QStringList{"c"}
                                              << QStringList{"b"} << true << false;
        QTest::newRow("from nothing") << "" << "a:p1" << QStringList{"a"} << QStringList() << QStringList() << false
                                      << false;
    }
    void between()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, changed);
        QFETCH(bool, reordered);
        QFETCH(bool, chatsOnly);
        const auto old = StateValues::of(document(before));
        const auto now = StateValues::of(document(after));
        const StateChanges c = StateChanges::between(*old, *now);
        QCOMPARE(c.added, added);
        QCOMPARE(c.removed, removed);
        QCOMPARE(ids(c.changed), changed);
        QCOMPARE(c.reordered, reordered);
        QCOMPARE(c.chatsOnly(), chatsOnly);
        // Every row uses the default project name, so no chat change, not even a move between
        // projects, may count as a change of the project list.
        QCOMPARE(c.projectsChanged, false);
        QCOMPARE(c.from, old->serial);
        QCOMPARE(c.to, now->serial);
        // The changed records are the new ones.
        for (const Item &chat : c.changed)
            QCOMPARE(chat.fields(), now->chats.at(now->chatAt.value(chat.id())).fields());
    }

    // Counts the equal messages at the start, not all the equal ones: z, b against a, b keeps 0
    // although b matches at index 1.
    void messagesKept_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("kept");
        QTest::newRow("same") << QStringList{"a", "b"} << QStringList{"a", "b"} << 2;
        QTest::newRow("last streams") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c2"} << 2;
        QTest::newRow("one more") << QStringList{"a", "b"} << QStringList{"a", "b", "c"} << 2;
        QTest::newRow("first differs") << QStringList{"a", "b"} << QStringList{"z", "b"} << 0;
        QTest::newRow("none before") << QStringList{} << QStringList{"a"} << 0;
    }
    void messagesKept()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, kept);
        // Ids come from the position, m0, m1 and so on, so messages at the same place share an id
        // and differ only in their reply. A count based on ids alone would report 3 for "last
        // streams" instead of 2.
        const auto withMessages = [](const QStringList &replies) {
            QJsonArray messages;
            for (const QString &reply : replies)
                messages.append(QJsonObject{{"id", "m" + QString::number(messages.size())}, {"reply", reply}});
            return Item(QJsonObject{{"messages", messages}});
        };
        QCOMPARE(StateChanges::between(*StateValues::of(withMessages(before)), *StateValues::of(withMessages(after))).messagesKept,
                 kept);
    }

    void otherListsChanged()
    {
        const auto old = StateValues::of(document("a:p1"));
        // A chat refers to its project by id, so renaming p1 leaves the chat records equal and
        // changed empty.
        const StateChanges renamed = StateChanges::between(*old, *StateValues::of(document("a:p1", "Blog 2")));
        QVERIFY(renamed.projectsChanged);
        QVERIFY(!renamed.devicesChanged);
        QVERIFY(!renamed.chatsOnly());
        QVERIFY(renamed.changed.isEmpty());
    }

    void values()
    {
        QJsonObject doc = document("a:p1 b:p1 c:p2 b:p2").fields();
        QJsonArray threads = doc.value("threads").toArray();
        // Indexes 1 and 2 are the first b and c. The second b, at index 3, gets no status, so
        // replying lists b once.
        for (const int i : {1, 2}) {
            // toObject returns a copy, so the edited chat has to be put back into the array, and
            // the array back into the document, for the status to count.
            QJsonObject chat = threads.at(i).toObject();
            chat.insert("status", i == 1 ? "running" : "queued");
            threads.replace(i, chat);
        }
        doc.insert("threads", threads);
        const auto v = StateValues::of(Item(doc));
        // A repeated id keeps both of its records in chats; only the lookup by id settles on one.
        QCOMPARE(ids(v->chats), (QStringList{"a", "b", "c", "b"}));
        QCOMPARE(v->chatAt.value("b"), 1); // the first of a repeated id
        QCOMPARE(v->replying, (QStringList{"b", "c"}));
        QCOMPARE(ids(v->creatable), QStringList{"d1"});
        QCOMPARE(v->projectAt.value("p2"), 1);
        // Two calls on an equal document give different serials: a serial names one set of values,
        // not its content.
        QVERIFY(v->serial != StateValues::of(Item(doc))->serial);
    }
};

QTEST_GUILESS_MAIN(TestStateChanges)
#include "tst_statechanges.moc"
