/*
 * Checks the figures and rows behind the home page without loading any QML. The layout, skills
 * placement, project order and quota tests hand fixed inputs to static functions and compare what
 * comes back, while workList goes through a real HomeModel on top of a Session. Both work list
 * tests start from the JSON state built by document(), which must be set on the session before the
 * space is chosen and rows are read. Every test builds its own objects, so no case depends on an
 * earlier one.
 */
#include "core/itemlistmodel.h"
#include "core/session.h"
#include "pages/homemodel.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The smallest state with the awkward cases in it: p2 sits on the offline device, t2 names a
// project that is not in the list, t3 has an empty title and an empty model, and p3 and p4 have no
// chats. The expected rows in workList_data rely on these details and on the order of both arrays,
// so a change here must be carried over there.
QJsonObject document()
{
    return {{"s", "s1"},
            {"user", QJsonObject{{"id", "u1"}, {"email", "ada@example.com"}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"online", true}}, QJsonObject{{"id", "d2"}, {"online", false}}}},
            {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"d", "d1"}, {"name", "Alpha"}},
                                    QJsonObject{{"id", "p2"}, {"d", "d2"}, {"name", "Beta"}},
                                    QJsonObject{{"id", "p3"}, {"d", "d1"}, {"name", "Gamma"}},
                                    QJsonObject{{"id", "p4"}, {"d", "d1"}, {"name", "Delta"}}}},
            {"threads", QJsonArray{QJsonObject{{"id", "t1"}, {"p", "p2"}, {"title", "Fix login"}, {"model", "m1"}, {"agent", "codex"}},
                                   QJsonObject{{"id", "t2"}, {"p", "gone"}, {"title", "Orphan"}, {"model", "m2"}},
                                   QJsonObject{{"id", "t3"}, {"p", "p1"}, {"title", ""}, {"model", ""}}}}};
}

} // namespace

class TestHome : public QObject
{
    Q_OBJECT

private slots:
    // Rows pick one field of the computed layout and give its value. Numbers must be written as
    // doubles (900.0, not 900), because Qt Test insists that a value has exactly the type of its
    // column.
    void layout_data()
    {
        QTest::addColumn<double>("V");
        QTest::addColumn<double>("P");
        QTest::addColumn<double>("H");
        QTest::addColumn<double>("compose");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        QTest::newRow("band floor") << 900.0 << 600.0 << 800.0 << 155.0 << "bandHeight" << 330.0;
        QTest::newRow("band ceiling") << 1543.0 << 1200.0 << 800.0 << 155.0 << "bandHeight" << 540.0;
        QTest::newRow("heading floor") << 1070.0 << 800.0 << 800.0 << 155.0 << "headingSize" << 38.0;
        QTest::newRow("heading ceiling") << 1775.0 << 1400.0 << 800.0 << 155.0 << "headingSize" << 63.0;
        // The margins in this table agree with a twentieth of V, held between 28 and 86: 560 gives
        // 28, 1000 gives 50, 1360 gives 68 and 1720 gives 86.
        QTest::newRow("margin floor") << 560.0 << 500.0 << 800.0 << 155.0 << "margin" << 28.0;
        QTest::newRow("margin ceiling") << 1720.0 << 1400.0 << 800.0 << 155.0 << "margin" << 86.0;
        // A pair on either side of a limit: 715 is still normal and 714 is compact. The flag is a
        // property like the others, so it is compared as 0 or 1.
        QTest::newRow("715 is not compact") << 1360.0 << 1086.0 << 715.0 << 155.0 << "compact" << 0.0;
        QTest::newRow("714 is compact") << 1360.0 << 1086.0 << 714.0 << 155.0 << "compact" << 1.0;
        QTest::newRow("compact band rises") << 1360.0 << 1086.0 << 714.0 << 155.0 << "bandOffset" << -10.0;
        QTest::newRow("tall composer") << 1360.0 << 1086.0 << 900.0 << 255.0 << "topInset" << 70.6;
        QTest::newRow("inset floor") << 1360.0 << 1086.0 << 900.0 << 600.0 << "topInset" << 37.0;
        QTest::newRow("840 wide is narrow spacing") << 1000.0 << 840.0 << 800.0 << 155.0 << "spacing" << 36.0;
        QTest::newRow("841 wide is roomy spacing") << 1000.0 << 841.0 << 800.0 << 155.0 << "spacing" << 60.0;
        QTest::newRow("content capped") << 1800.0 << 1500.0 << 800.0 << 155.0 << "contentWidth" << 984.0;
        // The column stops growing at 984 and the rest is shared equally by both sides: (1500 -
        // 984) / 2 = 258.
        QTest::newRow("capped column centred") << 1800.0 << 1500.0 << 800.0 << 155.0 << "contentLeft" << 258.0;
        QTest::newRow("column inside margins") << 1360.0 << 1086.0 << 800.0 << 155.0 << "contentLeft" << 68.0;
        // The page of 841 loses two margins of 50 and the gap of 60, which leaves 681; the work
        // list and its neighbour share that 1.18 to 1, so the work list gets about 368.6.
        QTest::newRow("work share") << 1000.0 << 841.0 << 800.0 << 155.0 << "workWidth" << (841.0 - 100 - 60) * 1.18 / 2.18;
    }

    void layout()
    {
        QFETCH(double, V);
        QFETCH(double, P);
        QFETCH(double, H);
        QFETCH(double, compose);
        QFETCH(QString, field);
        QFETCH(double, expected);
        const HomeLayout l = HomeLayout::of(V, P, H, compose);
        // Looks the field up by its property name, so one test body serves every row. An unknown
        // name gives an invalid value that reads as 0, so the names in the table must match the
        // gadget's properties exactly.
        const QVariant value = HomeLayout::staticMetaObject.property(HomeLayout::staticMetaObject.indexOfProperty(field.toLatin1()))
                                   .readOnGadget(&l);
        QVERIFY2(qAbs(value.toDouble() - expected) < 1e-9, qPrintable(QString::number(value.toDouble())));
    }

    void skillsBelow_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<bool>("below");
        // Opening below takes both a top above 230 and enough room under the bottom edge. With the
        // fixed height of 900 this row leaves 540 below, while the last row has the same top but
        // leaves 100 and is refused.
        QTest::newRow("near the top, room below") << 200.0 << 360.0 << true;
        QTest::newRow("at 230") << 230.0 << 390.0 << false;
        QTest::newRow("near the top, no room below") << 200.0 << 800.0 << false;
    }

    void skillsBelow()
    {
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(bool, below);
        QCOMPARE(HomeModel::skillsBelow(top, bottom, 900), below);
    }

    void workList_data()
    {
        QTest::addColumn<bool>("recent");
        QTest::addColumn<QStringList>("rows");
        // Projects stand as early as their first chat; those without chats follow in order.
        QTest::newRow("projects") << false
                                  << QStringList{"Beta|Fix login|online=0", "Alpha||online=1", "Gamma|New chat|online=1"};
        // The subtitle joins project name and model with a dot and leaves out whichever is
        // missing. Orphan's project is unknown, so it shows its model alone and counts as offline;
        // t3 has no model, so it shows Alpha alone. Unlike in projects mode, its empty title stays
        // empty.
        QTest::newRow("recent chats") << true
                                      << QStringList{"Fix login|Beta · m1|online=0", "Orphan|m2|online=0", "|Alpha|online=1"};
    }

    void workList()
    {
        QFETCH(bool, recent);
        QFETCH(QStringList, rows);
        Session s;
        // The expected texts "Hello" and "New chat" are English, so the language is fixed here.
        s.setLang(QStringLiteral("en"));
        s.setState(Item(document()));
        s.setSpace(QStringLiteral("s1"));
        s.setPrefs(Item(QJsonObject{{"recent", recent}}));
        HomeModel m(&s, nullptr);
        // The user has an email but no name, so the greeting falls back to the part before the @.
        QCOMPARE(m.greeting(), QStringLiteral("Hello, ada"));
        QStringList got;
        for (const Item &row : m.work()->items())
            got << row.str("title") + "|" + row.str("subtitle") + "|online=" + QString::number(row.yes("online"));
        QCOMPARE(got, rows);
    }

    // Projects mode over other documents: the projects (ids, in order) and the chats' projects.
    void workListProjects_data()
    {
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QStringList>("chats"); // each chat's project
        QTest::addColumn<QStringList>("rows");  // project id, then its first chat ("-" for none)
        // Rows are ordered by the position of a project's first chat: d at 0, b at 4, c at 6. The
        // chat of a is at 7, which makes it fourth, and the list ends after three rows. Chat 2
        // names an unknown project and is passed over.
        QTest::newRow("first chats far down") << QStringList{"a", "b", "c", "d"}
                                              << QStringList{"d", "d", "x", "d", "b", "d", "c", "a"}
                                              << QStringList{"d:0", "b:4", "c:6"};
        QTest::newRow("fewer projects with chats") << QStringList{"a", "b", "c", "d"} << QStringList{"c", "c", "c"}
                                                   << QStringList{"c:0", "a:-", "b:-"};
        QTest::newRow("no chats") << QStringList{"a", "b"} << QStringList{} << QStringList{"a:-", "b:-"};
        // Both entries with id a get the same first chat and both take a row, which pushes b,
        // whose chat is at 2, off the list.
        QTest::newRow("a repeated project id") << QStringList{"a", "b", "a", "c"} << QStringList{"c", "a", "b"}
                                               << QStringList{"c:0", "a:1", "a:1"};
        QTest::newRow("chats without a project") << QStringList{"a", "b", "c"} << QStringList{"", "zz", "b"}
                                                 << QStringList{"b:2", "a:-", "c:-"};
    }
    void workListProjects()
    {
        QFETCH(QStringList, projects);
        QFETCH(QStringList, chats);
        QFETCH(QStringList, rows);
        QJsonArray projectList, threads;
        for (const QString &id : projects)
            projectList.append(QJsonObject{{"id", id}, {"d", "d1"}});
        for (qsizetype i = 0; i < chats.size(); ++i) {
            // The chat's id is its position in the list, so an expected "b:4" says directly which
            // chat was picked. An empty project in the table leaves the "p" key out altogether
            // instead of storing an empty string.
            QJsonObject chat{{"id", QString::number(i)}, {"title", QString::number(i)}};
            if (!chats[i].isEmpty())
                chat.insert("p", chats[i]);
            threads.append(chat);
        }
        // Keeps the user, space and devices of the shared state and replaces just the two lists
        // under test.
        QJsonObject doc = document();
        doc.insert("projects", projectList);
        doc.insert("threads", threads);
        Session s;
        s.setState(Item(doc));
        s.setSpace(QStringLiteral("s1"));
        QStringList got;
        for (const Item &row : HomeModel::workRows(s, false, 0))
            got << row.str("projectID") + ":" + (row.yes("hasChat") ? row.str("chatID") : QStringLiteral("-"));
        QCOMPARE(got, rows);
    }

    void quotaCard_data()
    {
        QTest::addColumn<QJsonArray>("windows");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        const double future = 4102444800; // 2100
        QTest::newRow("full") << QJsonArray{QJsonObject{{"usedPercent", 0}, {"resetsAt", future}}} << true << "100%";
        QTest::newRow("one fraction digit") << QJsonArray{QJsonObject{{"usedPercent", 12.5}, {"resetsAt", future}}} << true
                                            << "87.5%";
        // 100 - 66.667 is 33.333, shown as 33.3%; a whole number, as in the first row, gets no
        // fraction digit.
        QTest::newRow("rounded to one digit") << QJsonArray{QJsonObject{{"usedPercent", 66.667}, {"resetsAt", future}}}
                                              << true << "33.3%";
        QTest::newRow("no window counts") << QJsonArray{} << true << "unavailable";
        // The empty text is a filler: the test returns before comparing it when the agent is
        // disabled.
        QTest::newRow("disabled agents are left out") << QJsonArray{QJsonObject{{"usedPercent", 1}}} << false << "";
    }

    void quotaCard()
    {
        QFETCH(QJsonArray, windows);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        // "status" is not looked at: an unusable agent that is enabled still shows.
        const Item device(QJsonObject{{"agents", QJsonArray{QJsonObject{{"id", "codex"}, {"enabled", enabled},
                                                                        {"status", "needs_login"}, {"windows", windows}}}}});
        // The current time is passed in and lies before the reset time in the table, so the
        // windows are still running whenever the test is run. The C locale fixes the decimal
        // point.
        const Items rows = HomeModel::quotaRows(device, 1800000000, QLocale::c());
        if (!enabled) {
            QVERIFY(rows.isEmpty());
            return;
        }
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().yes("hasQuota") ? rows.first().str("leftText") : QStringLiteral("unavailable"), text);
    }
};

QTEST_GUILESS_MAIN(TestHome)
#include "tst_home.moc"
