// The client against a hostile relay: answers that are not documents, huge or deeply
// nested bodies, odd statuses, and documents full of wrongly typed or extreme values.
// Each must leave the app standing with its last good document, and the next good answer
// must apply as usual.
#include "sessiontesting.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

using Response = ScriptedServer::Response;
// Test data columns hold their values by meta type, which lets hostileAnswer_data() hand a whole
// scripted answer to hostileAnswer().
Q_DECLARE_METATYPE(ScriptedServer::Response)

namespace {

// A state document of user u1 in space sp1 with the given chats and revision.
QJsonObject document(const QString &revision, const QJsonArray &threads)
{
    // The ids refer to each other: project p1 names device d1 in "d", and the chats from chat()
    // name p1 in "p". Change them together.
    return {{"s", "sp1"},
            {"t", ""},
            {"revision", revision},
            {"user", QJsonObject{{"id", "u1"}, {"email", "ann@example.com"}, {"prefs", QJsonObject()}}},
            {"spaces", QJsonArray{QJsonObject{{"id", "sp1"}, {"personal", true}}}},
            {"devices", QJsonArray{QJsonObject{{"id", "d1"}, {"online", true}, {"canCreate", true}}}},
            {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"d", "d1"}}}},
            {"threads", threads},
            {"messages", QJsonArray()}};
}

QJsonObject chat(const QString &id, const QString &title)
{
    return {{"id", id}, {"title", title}, {"status", "done"}, {"p", "p1"}, {"updated", 1700000000}};
}

QByteArray compact(const QJsonObject &object)
{
    // Compact output puts the first member right behind the opening brace, which the insertion at
    // index 1 in hostileAnswer_data() relies on.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray deepArray(int depth)
{
    // The brackets balance, so depth is the only oddity: a depth of 3 gives [[[]]].
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

QByteArray junk(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed yields the same bytes on every run, so a failure can be repeated. bounded(256)
    // excludes its limit and gives 0 to 255.
    QRandomGenerator generator(20);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// Every value in the wrong type or at an extreme: nulls, 1e308, 2^63, negative counts.
QByteArray mistypedDocument()
{
    // Still well-formed JSON with usable ids and a revision, so only the values are wrong.
    // 9223372036854775808 is one more than a signed 64-bit integer can hold, while 1e308 still
    // fits in a double.
    return R"({"s":null,"t":1e308,"revision":"r-mistyped",
        "user":{"id":"u1","prefs":{"color":1e308,"projectOrder":[null,2],"pins":"c1"}},
        "spaces":[{"id":"sp1","personal":"yes","name":null}],
        "devices":[{"id":"d1","online":9223372036854775808,"canCreate":null,
                    "agents":[{"id":"codex","models":null,"windows":[{"usedPercent":-1e308,"resetsAt":-9223372036854775808,"durationMins":-5}]}]}],
        "projects":[{"id":"p1","d":"d1","meta":{"files":-3,"skills":[1,2]}}],
        "threads":[{"id":"c1","title":5,"status":null,"p":"p1","updated":9223372036854775808,"unread":-7},
                   {"id":"c2","title":"two","status":"done","p":"p1","updated":-1e308}],
        "stats":[{"n":-1,"tokens":1e308,"today":9223372036854775807}],
        "daily":[{"age":-1,"n":1e308}],
        "messages":null,"owner":2})";
}

} // namespace

// One data-driven test: init() and cleanup() run around every row, so each hostile answer meets a
// new server and a new Session.
class TestHostile : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        // A name of its own keeps the settings cleared below apart from those of the other test
        // programs.
        QCoreApplication::setApplicationName("tst_hostile");
        QSettings().clear();
    }

    void init()
    {
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
    }

    void cleanup() { server.reset(); }

    void hostileAnswer_data()
    {
        // Each row must stream its values in column order: first the answer, then the outcome.
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("outcome"); // "kept", "applied" or "signed out"

        QTest::newRow("200 with a string") << ScriptedServer::json(200, "\"hello\"") << "kept";
        QTest::newRow("200 with a number") << ScriptedServer::json(200, "42") << "kept";
        // The document inside is a good one; only the array around it makes the top level the
        // wrong type.
        QTest::newRow("200 with an array") << ScriptedServer::json(200, compact(document("r-x", {})).prepend('[').append(']')) << "kept";
        QTest::newRow("20 MB of junk") << ScriptedServer::json(200, junk(20 * 1024 * 1024)) << "kept";
        QTest::newRow("10,000-deep nesting") << ScriptedServer::json(200, deepArray(10000)) << "kept";
        QByteArray deepMember = compact(document("r-deep", {chat("c9", "deep")}));
        // Gives {"extra":[[...]], followed by the original members, so everything except this one
        // member is an ordinary document. Keeping the old state shows that the whole answer is
        // refused, not just the member.
        deepMember.insert(1, "\"extra\":" + deepArray(10000) + ",");
        QTest::newRow("a document with one 10,000-deep member") << ScriptedServer::json(200, deepMember) << "kept";
        QTest::newRow("204") << ScriptedServer::raw("HTTP/1.1 204 No Content\r\n\r\n", false) << "kept";
        QTest::newRow("500 with HTML")
            << ScriptedServer::json(500, "<html><body><h1>Internal Server Error</h1></body></html>",
                                    {{"Content-Type", "text/html"}})
            << "kept";
        // Only a JSON "auth" key signs out; a body that is not JSON is a connection fault.
        QTest::newRow("401 not JSON") << ScriptedServer::json(401, "Unauthorized") << "kept";
        // The "auth" key decides even under a redirect status. The Location target is what the
        // "elsewhere" count in hostileAnswer() watches.
        QTest::newRow("302 with an auth body")
            << ScriptedServer::json(302, R"({"error":"auth"})", {{"Location", "/api/elsewhere"}}) << "signed out";
        QTest::newRow("mistyped and extreme values") << ScriptedServer::json(200, mistypedDocument()) << "applied";
    }

    void hostileAnswer()
    {
        QFETCH(Response, answer);
        QFETCH(QString, outcome);
        auto s = sessionAt(server->origin());
        // Puts a good document in place first, so that "kept" has something to keep. An empty
        // string from scriptedSignIn() means success.
        QCOMPARE(scriptedSignIn(*s, *server, "tok", document("r-good-1", {chat("c1", "first")})), QString());
        QCOMPARE(s->state()["revision"], QStringLiteral("r-good-1"));

        server->answer("state", answer);
        const auto hostile = waitDone(s->refresh());
        // Whatever the answer, the refresh must end, with or without an error, and not hang.
        QVERIFY(hostile.done);
        if (outcome == QLatin1String("applied")) {
            QVERIFY(!hostile.error);
            QVERIFY(s->signedIn());
            QCOMPARE(s->state()["revision"], QStringLiteral("r-mistyped"));
            // The chat with a null status and a numeric title still counts; bad fields do not drop
            // the entry.
            QCOMPARE(s->chats().size(), 2);
            QCOMPARE(at(s->chats(), "c1")["title"], QString()); // a number is no title
        } else {
            QVERIFY(hostile.error);
            // "signed out" has no branch of its own: the comparison gives false for it, so
            // signedIn() must be false too.
            QCOMPARE(s->signedIn(), outcome == QLatin1String("kept"));
            if (outcome == QLatin1String("kept")) {
                QCOMPARE(s->state()["revision"], QStringLiteral("r-good-1"));
                // The title is checked besides the revision, so a refused document that had
                // replaced the chats would be noticed.
                QCOMPARE(at(s->chats(), "c1")["title"], QStringLiteral("first"));
            }
        }
        QCOMPARE(server->count("elsewhere"), 0); // a redirect is never followed

        // The next good answer applies as usual.
        if (!s->signedIn())
            QCOMPARE(scriptedSignIn(*s, *server, "tok2"), QString());
        server->answer("state", ScriptedServer::json(200, compact(document("r-good-2", {chat("c2", "second")}))));
        const auto good = waitDone(s->refresh());
        QVERIFY(good.done);
        QVERIFY(!good.error);
        QVERIFY(s->signedIn());
        QCOMPARE(s->state()["revision"], QStringLiteral("r-good-2"));
        // The new document holds only c2, so a size of 1 shows that earlier chats were replaced,
        // not merged. After the "applied" row the list shrinks from two to one.
        QCOMPARE(s->chats().size(), 1);
        QCOMPARE(at(s->chats(), "c2")["title"], QStringLiteral("second"));
    }
};

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
