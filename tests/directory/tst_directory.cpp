/*
 * Checks the rows that a directory page shows for a session, either as project cards with their
 * chats or as recent chats under dated sections. Helpers build small JSON documents whose times
 * are wall-clock times in Berlin; a test puts one into a Session, fixes the model's clock and
 * compares row keys and fields. The static date and section functions are tested first, without a
 * session. The later tests change the document, preferences, language, folding or day of a live
 * model and compare it with a second model built from the same session afterwards. Large documents
 * also go through a worker that the test holds back, so that a change can fall between preparing
 * rows and applying them.
 */
#include "core/itemlistmodel.h"
#include "core/session.h"
#include "listwatch.h"
#include "pages/directorymodel.h"
#include "heldworker.h"
#include "sessiontesting.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// A fixed zone keeps the expected days the same whatever the zone of the machine running the
// tests.
const QTimeZone kBerlin("Europe/Berlin");

// A wall-clock time in Berlin.
QDateTime localTime(const char *local)
{
    // The text carries no offset, and setTimeZone() keeps the clock reading while changing the
    // zone it is meant in. "2026-03-10T09:00:00" becomes 09:00 in Berlin, which is 08:00 UTC;
    // converting with toTimeZone() would shift the reading instead.
    QDateTime t = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate);
    t.setTimeZone(kBerlin);
    return t;
}

// Seconds since the epoch, the unit of a chat's `updated`; milliseconds would put the chats far in
// the future.
qint64 at(const char *local) { return localTime(local).toSecsSinceEpoch(); }

// The title repeats the id, so a retitled chat is easy to tell from an untouched one.
QJsonObject chat(const QString &id, const QString &project, qint64 updated)
{
    return {{"id", id}, {"p", project}, {"updated", updated}, {"title", id}};
}

// Project p2 is temporary and refers to a device "gone" that is not in the list, which
// modesAndFolding() uses to check that its device name reads empty. The other records are the
// minimum for one personal space with one Mac online.
QJsonObject document(const QJsonArray &threads, const QJsonObject &prefs = {})
{
    return {{"s", "s1"},
            {"user", QJsonObject{{"id", "u1"}, {"prefs", prefs}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Studio"}, {"online", true}}}},
            {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"d", "d1"}, {"name", "Site"}},
                                    QJsonObject{{"id", "p2"}, {"d", "gone"}, {"name", "Scratch"}, {"temporary", true}}}},
            {"threads", threads}};
}

// Chats of every dated section, two cards: a and b today and 1 March, c yesterday, d in the
// card of the temporary project.
QJsonObject baseDocument()
{
    // Seen from noon on 10 March, a is Today and c Yesterday, d is four days back and falls in
    // Week, and b is nine days back and falls in Earlier. Moving a single time can therefore
    // change a chat's section.
    return document({chat("a", "p1", at("2026-03-10T09:00:00")), chat("b", "p1", at("2026-03-01T09:00:00")),
                     chat("c", "p1", at("2026-03-09T09:00:00")), chat("d", "p2", at("2026-03-06T09:00:00"))});
}

// A key's prefix tells the kind of row: "p/" a project card, "t/" a chat and "s/" a section
// heading followed by its bucket number.
QStringList keys(const DirectoryModel &m) { return m.rows()->keys(); }

// The same document with one record's field set.
QJsonObject withField(QJsonObject doc, const char *list, const char *id, const char *field, const QJsonValue &value)
{
    // toArray() and toObject() return copies, so the changed record has to be put back into the
    // array and the array back into the document. `doc` is itself a copy, which leaves the
    // caller's document as it was. An id that is not found changes nothing.
    QJsonArray items = doc.value(list).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        if (item.value("id") == QLatin1String(id)) {
            item.insert(field, value);
            items.replace(i, item);
        }
    }
    doc.insert(list, items);
    return doc;
}

QJsonObject withThreads(QJsonObject doc, const QJsonArray &threads)
{
    doc.insert("threads", threads);
    return doc;
}

// The base document with `count` more chats, one a day back from 10 March, in both cards:
// large enough to be prepared on the document worker.
QJsonObject largeDocument(int count, const QString &revision, bool recent, const QString &titles = "Chat")
{
    // The four base chats stay in front, so tests can rely on known records among the generated
    // ones.
    QJsonArray threads = baseDocument().value("threads").toArray();
    // Odd numbers go to p1 and even ones to p2, and the day repeats every 40 chats: x3 and x43
    // both fall on 7 March at 08:00. With 600 chats, each of the 40 days holds 15 of them with
    // equal times, so ties are covered as well.
    for (int i = 0; i < count; ++i)
        threads.append(QJsonObject{{"id", QStringLiteral("x%1").arg(i)},
                                   {"p", i % 2 ? "p1" : "p2"},
                                   {"updated", at("2026-03-10T08:00:00") - (i % 40) * 86400},
                                   {"title", QStringLiteral("%1 %2 · 会话 🚀").arg(titles).arg(i)}});
    QJsonObject doc = document(threads, QJsonObject{{"recent", recent}});
    // The revision tells two otherwise equal documents apart and lets a test see which one the
    // session has taken.
    doc.insert("revision", revision);
    return doc;
}

} // namespace

// Holds no fixtures: the tests that need a session or model create their own, so none depends on
// what an earlier one left behind.
class TestDirectory : public QObject
{
    Q_OBJECT

private slots:
    // On a system without time zone data the zone would be invalid; stopping here is clearer than
    // a series of wrong dates later.
    void initTestCase()
    {
        QVERIFY(kBerlin.isValid());
    }

    void buckets_data()
    {
        QTest::addColumn<qint64>("updated");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("bucket");
        // One minute past midnight is where calendar days and elapsed hours disagree most: 23:59
        // the evening before is two minutes ago and must still be Yesterday.
        const QDateTime justAfterMidnight = localTime("2026-03-10T00:01:00");
        QTest::newRow("23:59 yesterday at 00:01") << at("2026-03-09T23:59:00") << justAfterMidnight << int(DirectoryModel::Yesterday);
        QTest::newRow("earlier today") << at("2026-03-10T00:00:00") << justAfterMidnight << int(DirectoryModel::Today);
        // A time ahead of the clock, such as one from a device whose clock runs fast, has no
        // section of its own and counts as Today.
        QTest::newRow("in the future") << at("2026-03-12T09:00:00") << justAfterMidnight << int(DirectoryModel::Today);
        // Counts dates, not spans of 24 hours: from 3 to 10 March is seven days although only a
        // little over six have passed. The 2nd in the next row is eight days back and already
        // Earlier.
        QTest::newRow("7 calendar days") << at("2026-03-03T23:00:00") << justAfterMidnight << int(DirectoryModel::Week);
        QTest::newRow("8 calendar days") << at("2026-03-02T12:00:00") << justAfterMidnight << int(DirectoryModel::Earlier);
        // The night of 29 March has 23 hours in Berlin: still one calendar day.
        QTest::newRow("across daylight saving") << at("2026-03-29T00:30:00") << localTime("2026-03-30T00:10:00")
                                                << int(DirectoryModel::Yesterday);
        // Zero is what a missing time reads as, and it must be treated as a very old chat.
        QTest::newRow("missing reads 1970") << qint64(0) << justAfterMidnight << int(DirectoryModel::Earlier);
        // The two ends of the range must give a defined result without overflowing the date
        // arithmetic. Both are expected as Today, the smallest too, unlike the merely old 0 above.
        QTest::newRow("largest timestamp") << std::numeric_limits<qint64>::max() << justAfterMidnight << int(DirectoryModel::Today);
        QTest::newRow("smallest timestamp") << std::numeric_limits<qint64>::min() << justAfterMidnight << int(DirectoryModel::Today);
    }

    void buckets()
    {
        QFETCH(qint64, updated);
        QFETCH(QDateTime, now);
        QFETCH(int, bucket);
        QCOMPARE(int(DirectoryModel::bucketOf(updated, now, kBerlin)), bucket);
    }

    // Placing many times against one day's boundaries agrees with placing each alone, in
    // zones whose clocks jump at midnight or skipped a whole day.
    void daysAgreeWithBucketOf_data()
    {
        // The zones are chosen for days of unusual length or start. In Havana the autumn change
        // repeats the hour after midnight and the spring change skips midnight altogether; Apia
        // left out 30 December 2011, which lies inside the ten days walked back from 5 January;
        // Lord Howe shifts by 30 minutes.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now"); // wall-clock time in that zone
        QTest::newRow("Berlin, noon") << QByteArray("Europe/Berlin") << "2026-03-10T12:00:00";
        QTest::newRow("Berlin, after the clocks went forward") << QByteArray("Europe/Berlin") << "2026-03-30T00:10:00";
        QTest::newRow("Havana, clocks change at midnight") << QByteArray("America/Havana") << "2025-11-03T08:00:00";
        QTest::newRow("Havana, a day without midnight") << QByteArray("America/Havana") << "2025-03-10T00:30:00";
        QTest::newRow("Apia, a week after a skipped day") << QByteArray("Pacific/Apia") << "2012-01-05T06:00:00";
        QTest::newRow("Lord Howe, half-hour shift") << QByteArray("Australia/Lord_Howe") << "2026-04-06T01:00:00";
        QTest::newRow("UTC") << QByteArray("UTC") << "2026-01-01T00:00:00";
    }
    void daysAgreeWithBucketOf()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());
        QDateTime clock = QDateTime::fromString(now, Qt::ISODate);
        clock.setTimeZone(tz);
        // Built once for the clock and zone and then asked about all the times, whereas bucketOf()
        // works from the clock and zone on each call. bucketOf() is the reference here.
        const DirectoryModel::Days days(clock, tz);
        const qint64 at = clock.toSecsSinceEpoch();
        // Besides the ends of qint64, this adds times some 35,000 years either side of 1970, which
        // fit in 64 bits but lie far outside ordinary dates.
        QList<qint64> times{0, 1, -1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                            qint64(1) << 40, -(qint64(1) << 40), at - 40 * 86400};
        // Steps of seven minutes from ten days before to two days after give 2,469 times. That
        // brings samples within minutes of each day boundary, including those a clock change moves
        // by an hour or half an hour.
        for (qint64 t = at - 10 * 86400; t < at + 2 * 86400; t += 7 * 60)
            times.append(t);
        // A mismatch prints the time in seconds, enough to repeat the failing case alone.
        for (const qint64 t : times)
            QVERIFY2(days.of(t) == DirectoryModel::bucketOf(t, clock, tz), qPrintable(QString::number(t)));
    }

    void sections_data()
    {
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dated") << QStringList{} << QStringList{} << QStringList{"Today:a", "Yesterday:b", "Earlier:c"};
        // A pinned chat leaves its dated section, and a section with no chats is left out, so
        // Earlier disappears along with c.
        QTest::newRow("pinned whatever its date") << QStringList{"c"} << QStringList{}
                                                  << QStringList{"Pinned:c", "Today:a", "Yesterday:b"};
        // Ordering b alone moves all unpinned chats out of the dated sections into Custom. Chat a
        // has no place in the order and comes before b.
        QTest::newRow("one ordered chat makes custom") << QStringList{"c"} << QStringList{"b"}
                                                       << QStringList{"Pinned:c", "Custom:a,b"};
        // The order names just c, which is pinned already, so nothing is left for it to arrange
        // and the dated sections stay.
        QTest::newRow("only pinned chats ordered") << QStringList{"c"} << QStringList{"c"}
                                                   << QStringList{"Pinned:c", "Today:a", "Yesterday:b"};
    }

    void sections()
    {
        QFETCH(QStringList, pins);
        QFETCH(QStringList, order);
        QFETCH(QStringList, expected);
        const Items chats{Item(chat("a", "p1", at("2026-03-10T09:00:00"))), Item(chat("b", "p1", at("2026-03-09T09:00:00"))),
                          Item(chat("c", "p1", at("2026-01-01T09:00:00")))};
        // Indexed by bucket number, so the names must keep the enum's order. Index 2 is Today and
        // 5 is Earlier, the same numbers that appear in the keys "s/2" and "s/5".
        const char *names[] = {"Pinned", "Custom", "Today", "Yesterday", "Week", "Earlier"};
        QStringList got;
        for (const auto &[bucket, members] : DirectoryModel::sections(chats, pins, order, localTime("2026-03-10T12:00:00"), kBerlin)) {
            QStringList ids;
            for (const Item &c : members)
                ids << c.id();
            // Writes each section as "Name:id,id", so one list comparison checks which sections
            // exist, their order, and the members and their order.
            got << QString::fromLatin1(names[bucket]) + ":" + ids.join(',');
        }
        QCOMPARE(got, expected);
    }

    void modesAndFolding()
    {
        Session s;
        s.setLang(QStringLiteral("en"));
        const QJsonArray threads{chat("a", "p1", at("2026-03-10T09:00:00")), chat("b", "p1", at("2026-03-01T09:00:00"))};
        s.setState(Item(document(threads)));
        s.setSpace(QStringLiteral("s1"));
        DirectoryModel m(&s, nullptr);
        // The tester follows the model's signals through all the changes below and turns any
        // inconsistency, such as a wrong row count or an unannounced insert, into a test failure.
        QAbstractItemModelTester tester(m.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Without a fixed clock the section headings checked at the end would depend on the day
        // the test is run.
        m.setClock([] { return localTime("2026-03-10T12:00:00"); }, kBerlin);

        QCOMPARE(m.title(), QStringLiteral("All projects"));
        QCOMPARE(m.summary(), QStringLiteral("Personal · Projects 2 · Chats 2"));
        QCOMPARE(keys(m), (QStringList{"p/p1", "t/a", "t/b", "p/p2"}));
        QCOMPARE(m.rows()->get(3).str("device"), QString()); // a Mac not in the document
        // Row 2 is t/b, the last chat in the card of p1.
        QVERIFY(m.rows()->get(2).yes("last"));

        // activate() depends on the card: with chats it folds or unfolds, and p2 further down,
        // which has none, opens a new chat.
        m.activate(QStringLiteral("p1")); // fold
        QCOMPARE(keys(m), (QStringList{"p/p1", "p/p2"}));
        QVERIFY(!m.rows()->get(0).yes("expanded"));
        m.activate(QStringLiteral("p1")); // unfold
        QCOMPARE(keys(m), (QStringList{"p/p1", "t/a", "t/b", "p/p2"}));

        // A project without chats opens a new chat; a temporary one's button promotes it.
        m.activate(QStringLiteral("p2"));
        QCOMPARE(s.screen(), QStringLiteral("chat"));
        QCOMPARE(s.project(), QStringLiteral("p2"));
        m.plus(QStringLiteral("p2"));
        QCOMPARE(s.sheet(), QStringLiteral("promote:p2"));

        // Changing the preference is enough to switch the mode; the document is not sent again.
        s.setPrefs(Item(QJsonObject{{"recent", true}}));
        QCOMPARE(m.title(), QStringLiteral("Recent chats"));
        // Chat a falls on 10 March, the clock's own day, and b nine days before it, so two
        // sections appear with their headings as rows. The empty sections between them have none.
        QCOMPARE(keys(m), (QStringList{"s/2", "t/a", "s/5", "t/b"}));
        QCOMPARE(m.rows()->get(0).str("title"), QStringLiteral("Today"));
    }

    // Whatever changes, the rows end as a model built afresh would show them; a document
    // that changes only some chats' records, none of them into another section, touches
    // those chats' rows and nothing else, and one that changes nothing shown touches nothing.
    void followsChangesAsAFreshModelWould_data()
    {
        QTest::addColumn<bool>("recent");
        QTest::addColumn<QString>("change"); // "doc", "prefs", "lang", "fold" or "day"
        QTest::addColumn<QJsonObject>("next"); // the document or the preferences
        QTest::addColumn<QStringList>("touched"); // rows changed in place; "*" for any change
        const QJsonObject doc = baseDocument();
        const QJsonArray threads = doc.value("threads").toArray();
        QJsonArray added = threads;
        added.append(chat("e", "p1", at("2026-03-10T11:00:00")));
        QJsonArray removed = threads;
        // Index 1 is chat b, the second in baseDocument().
        removed.removeAt(1);
        for (const bool recent : {false, true}) {
            // Fills in the first two columns and returns the row, so each line below adds only the
            // new input and the rows expected to be touched.
            const auto row = [recent](const char *name, const char *change) -> QTestData & {
                return QTest::addRow("%s, %s", recent ? "recent" : "projects", name) << recent << QString::fromLatin1(change);
            };
            const QJsonObject prefs{{"recent", recent}};
            // Sent with a new revision but the same content, so a model that rebuilt its rows for
            // every new document would be caught here.
            row("unchanged", "doc") << doc << QStringList{};
            row("one retitled", "doc") << withField(doc, "threads", "a", "title", "Alpha 2") << QStringList{"t/a"};
            row("two retitled", "doc") << withField(withField(doc, "threads", "a", "title", "A 2"), "threads", "c", "title", "C 2")
                                       << QStringList{"t/a", "t/c"};
            // Moves a from 09:00 to 10:00 on the same day, which changes the chat's record but not
            // its section or place.
            row("time within its day", "doc") << withField(doc, "threads", "a", "updated", at("2026-03-10T10:00:00"))
                                              << QStringList{"t/a"};
            // A move to another section in recent mode; the card keeps its order.
            row("time to another day", "doc") << withField(doc, "threads", "a", "updated", at("2026-02-01T10:00:00"))
                                              << (recent ? QStringList{"*"} : QStringList{"t/a"});
            // At 11:30 b becomes newer than a. In recent mode it moves from Earlier to Today; in
            // its card it stays where it is and only its own row changes.
            row("time to today", "doc") << withField(doc, "threads", "b", "updated", at("2026-03-10T11:30:00"))
                                        << (recent ? QStringList{"*"} : QStringList{"t/b"});
            row("chat added", "doc") << withThreads(doc, added) << QStringList{"*"};
            row("chat removed", "doc") << withThreads(doc, removed) << QStringList{"*"};
            row("moved to another project", "doc") << withField(doc, "threads", "a", "p", "p2") << QStringList{"*"};
            // Recent rows show neither the projects nor the devices.
            row("project renamed", "doc") << withField(doc, "projects", "p1", "name", "Site 2")
                                          << (recent ? QStringList{} : QStringList{"*"});
            row("device offline", "doc") << withField(doc, "devices", "d1", "online", false)
                                         << (recent ? QStringList{} : QStringList{"*"});
            row("pinned", "prefs") << QJsonObject{{"recent", recent}, {"pins", QJsonArray{"b"}}} << QStringList{"*"};
            // The recent order does not order the cards.
            row("custom order", "prefs") << QJsonObject{{"recent", recent}, {"recentOrder", QJsonArray{"c", "a"}}}
                                         << (recent ? QStringList{"*"} : QStringList{});
            row("mode switched", "prefs") << QJsonObject{{"recent", !recent}} << QStringList{"*"};
            row("language", "lang") << prefs << QStringList{"*"};
            // Recent mode has no cards, so folding p1 must not disturb a row there.
            row("folded", "fold") << prefs << (recent ? QStringList{} : QStringList{"*"});
            row("a new day", "day") << prefs << QStringList{"*"};
        }
    }
    void followsChangesAsAFreshModelWould()
    {
        QFETCH(bool, recent);
        QFETCH(QString, change);
        QFETCH(QJsonObject, next);
        QFETCH(QStringList, touched);
        Session s;
        s.setLang(QStringLiteral("en"));
        s.setSpace(QStringLiteral("s1"));
        s.setPrefs(Item(QJsonObject{{"recent", recent}}));
        s.setState(Item(baseDocument()));
        QDateTime now = localTime("2026-03-10T12:00:00");
        // Captures `now` by reference, so moving `now` later moves the clock of both models at
        // once.
        const auto clock = [&now] { return now; };
        DirectoryModel m(&s, nullptr);
        m.setClock(clock, kBerlin);
        QAbstractItemModelTester tester(m.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList before = keys(m);
        // Guards against comparing two empty lists. There are six rows as projects, two cards and
        // four chats, and eight as recent chats, four headings and four chats.
        QVERIFY(before.size() > 4);
        // The watchers are attached after the first rows exist, so what they count comes from the
        // change under test.
        ListWatch watch(m.rows());
        QSignalSpy header(&m, &DirectoryModel::changed);

        if (change == QLatin1String("doc")) {
            // The new revision makes the document differ from the current one even in the
            // "unchanged" row.
            next.insert("revision", "r2");
            s.setState(Item(next));
        } else if (change == QLatin1String("prefs")) {
            s.setPrefs(Item(next));
        } else if (change == QLatin1String("lang")) {
            s.setLang(QStringLiteral("zh"));
        } else if (change == QLatin1String("fold")) {
            m.activate(QStringLiteral("p1"));
        } else {
            now = now.addDays(1);
            // The new day arrives together with a retitled chat, which gives the model a state
            // change to react to while the clock has moved.
            s.setState(Item(withField(baseDocument(), "threads", "b", "title", "Bravo 2")));
        }

        DirectoryModel fresh(&s, nullptr);
        fresh.setClock(clock, kBerlin);
        // Folding is kept in the model and not in the session, so the fresh model has to be folded
        // as well before the two can match.
        if (change == QLatin1String("fold"))
            fresh.activate(QStringLiteral("p1"));
        // Keys are compared first: once they agree, both models have the same number of rows and
        // the loop can read the same index from each.
        QCOMPARE(keys(m), keys(fresh));
        for (int row = 0; row < m.rows()->count(); ++row)
            QCOMPARE(m.rows()->get(row).fields(), fresh.rows()->get(row).fields());
        QCOMPARE(m.title(), fresh.title());
        QCOMPARE(m.summary(), fresh.summary());
        QCOMPARE(m.empty(), fresh.empty());
        // A reset would make a view drop its scroll position and delegates, so even the large
        // changes must arrive as inserts, removals, moves or updates.
        QCOMPARE(watch.reset.count(), 0);
        // For "*" it is enough that something was announced, be it in the rows or the header; the
        // comparison with the fresh model has already checked the outcome.
        if (touched == QStringList{"*"}) {
            QVERIFY(watch.structural() + watch.changed.count() + header.count() > 0);
            return;
        }
        QCOMPARE(watch.structural(), 0);
        QStringList changedKeys = watch.changedKeys();
        // The order in which rows are announced doesn't matter, and the expected lists are written
        // in sorted order.
        changedKeys.sort();
        QCOMPARE(changedKeys, touched);
        QCOMPARE(header.count(), 0);
    }

    // A large document's rows are made on the document worker from what the page showed when
    // it was sent, and taken only if all of that still holds when it is applied; otherwise the
    // rows are made here. Either way they end as a fresh model's, without a reset.
    void preparedRowsOnlyWhileCurrent_data()
    {
        QTest::addColumn<bool>("recent");
        QTest::addColumn<QString>("next"); // "retitled" (rows followed), "added" (rows rebuilt), "moved a day"
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("taken");
        for (const bool recent : {false, true}) {
            for (const char *next : {"retitled", "added", "moved a day"}) {
                const auto row = [=](const char *name) -> QTestData & {
                    return QTest::addRow("%s, %s, %s", recent ? "recent" : "projects", next, name)
                        << recent << QString::fromLatin1(next) << QString::fromLatin1(name);
                };
                // Prepared rows may be taken in this case alone. Each of the four others changes
                // something that the worker's rows were based on.
                row("nothing") << true;
                row("language changed") << false;
                row("card folded") << false;
                row("a new day") << false;
                row("rows rewritten") << false;
            }
        }
    }
    void preparedRowsOnlyWhileCurrent()
    {
        QFETCH(bool, recent);
        QFETCH(QString, next);
        QFETCH(QString, meanwhile);
        QFETCH(bool, taken);
        HeldSession held;
        // The first document is large as well, so the refresh that follows compares two large
        // ones; signIn() returns an error text, empty on success.
        QCOMPARE(held.signIn(largeDocument(600, "r1", recent)), QString());
        Session &s = *held.session;
        QDateTime now = localTime("2026-03-10T12:00:00");
        const auto clock = [&now] { return now; };
        DirectoryModel m(&s, nullptr);
        m.setClock(clock, kBerlin);
        QAbstractItemModelTester tester(m.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const ListWatch watch(m.rows());

        // "added" generates 601 chats, which puts x600 at the end, and "retitled" changes the
        // title of every generated chat but no id or time.
        QJsonObject doc = largeDocument(next == "added" ? 601 : 600, "r2", recent, next == "retitled" ? "Renamed" : "Chat");
        // x3 starts on 7 March and moves to the 10th, out of Week and into Today in recent mode.
        if (next == "moved a day")
            doc = withField(doc, "threads", "x3", "updated", at("2026-03-10T09:00:00"));
        QCoro::Task<> refresh = held.refreshHeld(doc);
        // Waits until the job is with the worker. A change made earlier would already be part of
        // what the job was given, and the prepared rows would rightly be taken.
        QTRY_VERIFY(held.worker.scheduled());
        // At most one of these changes happens while the worker is held, after the job was sent
        // and before its result is applied. "nothing" matches no branch.
        if (meanwhile == "language changed")
            s.setLang("zh");
        else if (meanwhile == "card folded")
            m.activate("p1");
        else if (meanwhile == "a new day")
            now = now.addDays(1);
        else if (meanwhile == "rows rewritten")
            QVERIFY(m.rows()->updateRows({{0, m.rows()->get(0)}}, ItemListModel::Contents::Differ));
        // From here the job can run and its result reach the model, which has to notice by itself
        // whether the rows are still current.
        held.worker.release();
        const auto out = waitDone(std::move(refresh));
        QVERIFY(out.done && !out.error);
        // The document is applied in all cases; what may be turned down is the rows prepared for
        // it.
        QCOMPARE(s.state()["revision"], QStringLiteral("r2"));
        // Needed because a correct result alone would not show which way the rows were made: the
        // comparison below passes for both.
        QCOMPARE(m.tookPrepared(), taken);

        DirectoryModel fresh(&s, nullptr);
        fresh.setClock(clock, kBerlin);
        // Language and clock reach the fresh model through the session and `now`, but the fold has
        // to be repeated.
        if (meanwhile == "card folded")
            fresh.activate("p1");
        QCOMPARE(keys(m), keys(fresh));
        for (int row = 0; row < m.rows()->count(); ++row)
            QCOMPARE(m.rows()->get(row).fields(), fresh.rows()->get(row).fields());
        QCOMPARE(watch.reset.count(), 0);
        // Retitling keeps every row in place, so prepared rows must be applied as updates, without
        // inserting, removing or moving any.
        if (next == "retitled" && meanwhile == "nothing")
            QCOMPARE(watch.structural(), 0);
    }

    void emptyStates()
    {
        Session s;
        s.setLang(QStringLiteral("zh"));
        QJsonObject doc = document({}, {{"recent", true}});
        s.setState(Item(doc));
        s.setSpace(QStringLiteral("s1"));
        s.setPrefs(Item(QJsonObject{{"recent", true}}));
        DirectoryModel m(&s, nullptr);
        // There are projects but no chats, which reads "none"; "start" further down is for having
        // no projects at all.
        QCOMPARE(m.empty(), QStringLiteral("none"));
        QCOMPARE(m.summary(), QStringLiteral("个人空间 · 2 个项目 · 0 个会话"));
        doc.insert("projects", QJsonArray{});
        // This chat still refers to p1, which is no longer in the document, so it must not show up
        // as a row either.
        doc.insert("threads", QJsonArray{chat("a", "p1", 1)});
        s.setState(Item(doc));
        QCOMPARE(m.empty(), QStringLiteral("start")); // no projects wins, even with chats
        QCOMPARE(m.rows()->count(), 0);
    }
};

// Uses a QCoreApplication, as the models and the session are tested without any window.
QTEST_GUILESS_MAIN(TestDirectory)
#include "tst_directory.moc"
