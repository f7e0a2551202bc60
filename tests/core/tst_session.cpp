/*
 * Tests a Session without a server: state and preferences are handed over as JSON, then the values
 * derived from them, the navigation and the change signals are read back. Tests build their own
 * Session, so what could carry over between them is the settings store, which is emptied before
 * the first test. Several navigation tests share one fixture document whose projects differ in
 * whether they can serve as the home project.
 */
#include "core/session.h"

#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Text that does not parse gives an empty object, so a typo in a fixture shows up as missing
// values and not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// A space with projects A (temporary), B (its Mac offline), C (folder missing), D and E.
QJsonObject homeFixture(const QString &firstChatProject, const QStringList &projects = {"A", "B", "C", "D", "E"})
{
    QJsonObject all{
        {"A", json(R"({"id":"A","d":"on","temporary":true})")},
        {"B", json(R"({"id":"B","d":"off"})")},
        {"C", json(R"({"id":"C","d":"on","meta":{"missing":true}})")},
        {"D", json(R"({"id":"D","d":"on"})")},
        {"E", json(R"({"id":"E","d":"on"})")},
    };
    QJsonArray list;
    for (const QString &id : projects)
        list.append(all.value(id));
    // c1 goes in front so that it is the first chat. c2 in D is added to every fixture, even when
    // D itself is not among the projects.
    QJsonArray threads;
    if (!firstChatProject.isEmpty())
        threads.append(QJsonObject{{"id", "c1"}, {"p", firstChatProject}});
    threads.append(QJsonObject{{"id", "c2"}, {"p", "D"}});
    QJsonObject doc = json(R"({"s":"s1","t":"","user":{"id":"u1","email":"ann@example.com"},
        "spaces":[{"id":"s1","personal":true},{"id":"s2","name":"Team"}],
        "devices":[{"id":"on","online":true,"canCreate":true},{"id":"off","online":false,"canCreate":true}]})");
    doc.insert("projects", list);
    doc.insert("threads", threads);
    return doc;
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // These names choose the store that QSettings() opens, so they must be set before the
        // clearing, which would otherwise hit another store.
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_session");
        QSettings().clear();
    }

    void languageFromSetting()
    {
        // The setting is written before the Session is built, and a Session built later picks up
        // the new value. A language without text of its own, such as fr, is kept as set, and l()
        // then returns its second argument.
        QSettings().setValue("language", "fr");
        Session s;
        QCOMPARE(s.lang(), QStringLiteral("fr"));
        QCOMPARE(s.l("中", "en"), QStringLiteral("en"));
        QSettings().setValue("language", "zh");
        Session z;
        QCOMPARE(z.l("中", "en"), QStringLiteral("中"));
        QSettings().remove("language");
        Session system;
        // With no setting the result depends on the machine, so both are accepted.
        QVERIFY(system.lang() == "zh" || system.lang() == "en");
    }

    void quantity_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en one") << "en" << qint64(1) << "1 device";
        QTest::newRow("en two") << "en" << qint64(2) << "2 devices";
        QTest::newRow("en zero") << "en" << qint64(0) << "0 devices";
        // In English exactly 1 takes the singular; zero and minus one take the plural.
        QTest::newRow("en minus one") << "en" << qint64(-1) << "-1 devices";
        QTest::newRow("zh one") << "zh" << qint64(1) << "1 台设备";
        QTest::newRow("zh three") << "zh" << qint64(3) << "3 台设备";
    }
    void quantity()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, count);
        Session s;
        s.setLang(lang);
        QTEST(s.quantity(count, "台设备", "device"), "expected");
    }

    void derivedValues()
    {
        Session s;
        QVERIFY(!s.signedIn());
        QCOMPARE(s.theme(), QStringLiteral("dark"));
        s.setState(Item(json(R"({"s":"s2","t":"c1","owner":true,
            "user":{"id":"u1"},
            "spaces":[{"id":"s1","personal":true},{"id":"s2","name":"Team"}],
            "projects":[{"id":"p1","d":"d1"},{"id":"p2","d":"d2"}],
            "devices":[{"id":"d1","online":true,"canCreate":true},{"id":"d2","online":false,"canCreate":true},
                       {"id":"d3","online":true}],
            "threads":[{"id":"c1","p":"p2","status":"done"},{"id":"c2","p":"p1","status":"queued"}],
            "messages":[{"state":"done"},{"state":"streaming"}]})")));
        s.setSpace("s2");
        QVERIFY(s.signedIn());
        QVERIFY(s.owner());
        QVERIFY(!s.personal());
        QCOMPARE(s.spaceName(), QStringLiteral("Team"));
        // s1 has no name in the document, so its label follows the language.
        s.setSpace("s1");
        s.setLang("zh");
        QCOMPARE(s.spaceName(), QStringLiteral("个人空间"));
        s.setLang("en");
        QCOMPARE(s.spaceName(), QStringLiteral("Personal"));

        // The order names only p2, which is enough to move it ahead of p1.
        s.setPrefs(Item(json(R"({"projectOrder":["p2"]})")));
        QCOMPARE(s.projects().first().id(), QStringLiteral("p2"));
        // d2 is offline and d3 lacks canCreate, which leaves d1.
        QCOMPARE(s.creatableDevices().size(), 1);
        QCOMPARE(s.creatableDevices().first().id(), QStringLiteral("d1"));

        s.setThread("c1");
        s.setProject("p2");
        QCOMPARE(s.current()["status"], QStringLiteral("done"));
        QCOMPARE(s.folder().id(), QStringLiteral("p2"));
        QCOMPARE(s.device().id(), QStringLiteral("d2"));
        // These two belong to c1, the chat the document names in t. c1 is marked done, so the
        // streaming last message alone puts it in progress.
        QCOMPARE(s.messages().size(), 2);
        QVERIFY(s.inProgress()); // last message streaming

        // The document holds another chat's messages: only the chat status counts.
        s.setThread("c2");
        QVERIFY(s.messages().isEmpty());
        QVERIFY(s.inProgress()); // c2 is queued
        // No chat has this id, and a missing record counts as not in progress.
        s.setThread("zz");
        QVERIFY(!s.inProgress());
    }

    void accentAndTheme_data()
    {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<QString>("theme");
        QTest::newRow("no prefs") << QByteArray("{}") << QColor(0xFF, 0x79, 0x61) << "dark";
        // 5 is accepted below while 6 falls back to the default colour, as do a negative number
        // and a number written as a string.
        QTest::newRow("color 6") << QByteArray(R"({"color":6})") << QColor(0xFF, 0x79, 0x61) << "dark";
        QTest::newRow("color -1") << QByteArray(R"({"color":-1})") << QColor(0xFF, 0x79, 0x61) << "dark";
        QTest::newRow("color string") << QByteArray(R"({"color":"2"})") << QColor(0xFF, 0x79, 0x61) << "dark";
        QTest::newRow("color 2.7") << QByteArray(R"({"color":2.7,"theme":"light"})") << QColor(0xA5, 0x8D, 0xFF) << "light";
        // auto gives an empty theme, whereas an unknown word, such as Light with a capital, gives
        // dark.
        QTest::newRow("color 5 auto") << QByteArray(R"({"color":5,"theme":"auto"})") << QColor(0xEF, 0xB4, 0x55) << "";
        QTest::newRow("Light capitalised") << QByteArray(R"({"theme":"Light"})") << QColor(0xFF, 0x79, 0x61) << "dark";
    }
    void accentAndTheme()
    {
        QFETCH(QByteArray, prefs);
        Session s;
        s.setPrefs(Item(QJsonDocument::fromJson(prefs).object()));
        QTEST(s.accent(), "accent");
        QTEST(s.theme(), "theme");
    }

    void derivedChangesNotify()
    {
        Session s;
        QSignalSpy derived(&s, &Session::derivedChanged);
        s.setState(Item(json(R"({"user":{"id":"u"}})")));
        s.setPrefs(Item(json(R"({"color":1})")));
        s.setThread("x");
        QCOMPARE(derived.count(), 3);
        // Equal values are neither written nor announced.
        s.setState(Item(json(R"({"user":{"id":"u"}})")));
        s.setPrefs(Item(json(R"({"color":1})")));
        s.setThread("x");
        QCOMPARE(derived.count(), 3);
    }

    // Records looked up by id: of several with one id, the first in the document's order.
    void lookupTakesTheFirstWithAnId()
    {
        // p and x each occur twice with different contents, so a lookup table that let later
        // records overwrite earlier ones would return two and second.
        Session s;
        s.setState(Item(json(R"({"user":{"id":"u"},
            "projects":[{"id":"p","name":"one"},{"id":"q"},{"id":"p","name":"two"}],
            "threads":[{"id":"x","title":"first"},{"id":"y"},{"id":"x","title":"second"}]})")));
        s.setThread("x");
        s.setProject("p");
        QCOMPARE(s.current()["title"], QStringLiteral("first"));
        QCOMPARE(s.folder()["name"], QStringLiteral("one"));
    }

    void composerDrafts()
    {
        Session s;
        s.setState(Item(homeFixture("")));
        // With neither a project nor a chat open, the draft is kept under p/ with nothing after
        // it, and asking again must give the same object.
        ChatDraft *none = s.composer();
        QCOMPARE(s.composer(), none);
        QVERIFY(s.drafts().contains("p/"));
        // A project's draft goes under p/ and its id, an open chat's under t/ and the chat id, so
        // the three places keep separate drafts.
        s.open("D");
        ChatDraft *projectDraft = s.composer();
        QVERIFY(projectDraft != none);
        QVERIFY(s.drafts().contains("p/D"));
        s.open("D", "c2");
        ChatDraft *chatDraft = s.composer();
        QVERIFY(s.drafts().contains("t/c2"));
        QVERIFY(chatDraft != projectDraft);
    }

    void openUnknownProjectDoesNothing()
    {
        Session s;
        s.setState(Item(homeFixture("")));
        // An id that is not in the document must leave everything as it was, the epoch included.
        const qint64 epoch = s.epoch();
        s.open("nope");
        QCOMPARE(s.screen(), QStringLiteral("library"));
        QVERIFY(s.thread().isEmpty());
        QVERIFY(s.project().isEmpty());
        QCOMPARE(s.epoch(), epoch);
    }

    void openTemporaryProject()
    {
        Session s;
        QJsonObject doc = homeFixture("A");
        s.setState(Item(doc));
        const qint64 epoch = s.epoch();
        s.open("A");
        QCOMPARE(s.thread(), QStringLiteral("c1")); // the temporary project's first chat
        QCOMPARE(s.screen(), QStringLiteral("chat"));
        QVERIFY(s.epoch() > epoch);

        Session empty;
        empty.setState(Item(homeFixture("")));
        // Here A has no chat, as the fixture adds only c2 in D: the chat screen opens with no
        // thread.
        empty.open("A");
        QVERIFY(empty.thread().isEmpty());
        QCOMPARE(empty.screen(), QStringLiteral("chat"));

        // A chat the document does not hold yet still opens.
        empty.open("D", "future");
        QCOMPARE(empty.thread(), QStringLiteral("future"));
        // A normal project with no chat id opens a new chat.
        empty.open("D");
        QVERIFY(empty.thread().isEmpty());
    }

    void homeProject_data()
    {
        QTest::addColumn<QString>("firstChat");
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first chat in E") << "E" << QStringList{"A", "B", "C", "D", "E"} << "E";
        // B's device is offline, so the first chat does not settle it. D is both the project of
        // the next chat, c2, and the first usable project in the list.
        QTest::newRow("first chat in B") << "B" << QStringList{"A", "B", "C", "D", "E"} << "D";
        // A is temporary, B is offline and C has its folder missing, so the first project is taken
        // after all. c2 does not help, since its project D is not listed.
        QTest::newRow("none usable") << "" << QStringList{"A", "B", "C"} << "A";
        QTest::newRow("no projects") << "" << QStringList{} << "";
    }
    void homeProject()
    {
        QFETCH(QString, firstChat);
        QFETCH(QStringList, projects);
        Session s;
        s.setState(Item(homeFixture(firstChat, projects)));
        s.show("library");
        QTEST(s.project(), "expected");
    }

    void showResetsNavigation()
    {
        Session s;
        s.setState(Item(homeFixture("E")));
        s.open("D", "c2");
        const qint64 epoch = s.epoch();
        // Leaving the chat clears both ids and raises the epoch by exactly one. The library
        // screen, shown next, picks a home project again.
        s.show("projects");
        QCOMPARE(s.screen(), QStringLiteral("projects"));
        QVERIFY(s.thread().isEmpty());
        QVERIFY(s.project().isEmpty());
        QCOMPARE(s.epoch(), epoch + 1);
        s.show("library");
        QCOMPARE(s.project(), QStringLiteral("E"));
    }

    void readerClosesOnlyWhenChatChanges()
    {
        Session s;
        s.setThread("a");
        s.setReaderOpen(true);
        s.setThread("a");
        QVERIFY(s.readerOpen());
        s.setThread("b");
        QVERIFY(!s.readerOpen());
        // The spy starts after the reader was closed, so a count above zero would mean it was
        // written once more.
        QSignalSpy reader(&s, &Session::readerOpenChanged);
        s.setThread("c"); // reader already closed: not written again
        QCOMPARE(reader.count(), 0);
    }

    void sheetObserverStartsAndStopsTheScan()
    {
        Session s;
        QSignalSpy scanReset(&s, &Session::scanFailedChanged);
        // The scan counts as running as soon as the sheet is set, with no turn of the event loop
        // between. Moving between sheets that want a scan keeps it running.
        s.setSheet("bind:d1");
        QVERIFY(s.scanRunning());
        s.setSheet("bind");
        QVERIFY(s.scanRunning());
        s.setSheet("folder");
        QVERIFY(s.scanRunning());
        s.setSheet("request");
        QVERIFY(!s.scanRunning());
        QSignalSpy sheet(&s, &Session::sheetChanged);
        s.setSheet("request");
        QCOMPARE(sheet.count(), 0);
        s.setSheet("");
        s.setSheet("");
        QCOMPARE(sheet.count(), 1);
        QVERIFY(!s.scanRunning());
        s.setSheet("bindx"); // neither "bind" nor "bind:…"
        QVERIFY(!s.scanRunning());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
