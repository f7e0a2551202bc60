// The fake relay's "send" and "cancel" over real HTTP on 127.0.0.1: the body checks, new
// chats and turns, a repeated request id, a busy chat, the stored attachments and stopping.
#include "devrelayprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using Reply = DevRelayProcess::Reply;

// Gives the first match, or an empty object when there is none. Reading a key of that yields an
// empty string or false, so a missing entry shows up as a failed comparison in the caller.
QJsonObject findBy(const QJsonArray &list, const QString &key, const QString &value)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const QJsonValue &v) { return v.toObject().value(key).toString() == value; });
    return it == list.end() ? QJsonObject() : it->toObject();
}

// An attachment in the shape "send" takes. toBase64() writes the padded form on a single line,
// which is what the relay insists on; the rows that need bad Base64 build their objects by hand.
QJsonObject file(const QString &type, const QString &name, const QByteArray &bytes)
{
    return {{"type", type}, {"name", name}, {"data", QString::fromLatin1(bytes.toBase64())}};
}

} // namespace

// One relay process serves the whole class, so chats pile up from test to test. For that reason
// the tests compare thread counts before and after a step, and look chats up by id or as the
// newest, instead of expecting fixed totals.
class TestDevRelaySend : public QObject
{
    Q_OBJECT

private:
    // Started in initTestCase() and owned here until the test object goes.
    std::unique_ptr<DevRelayProcess> relay;
    // The demo user's session, sent with the requests made in that user's name.
    QString cookie;
    QString personal;
    QString site;       // online Mac, codex with images and efforts, edits allowed
    QString gateway;    // online Mac, edits not allowed by the folder
    QString prototype;  // folder missing
    QString notes;      // on the offline Mac
    QString scratch;    // temporary project
    // Counts the bodies built so far. It keeps request ids apart, and the email of the second user
    // in cancelRefused() too.
    int sent = 0;

    // The personal space as the demo user sees it. With a chat id in t the answer also holds that
    // chat's messages; without one it serves for counting and finding threads.
    QJsonObject document(const QString &t = {})
    {
        const Reply reply = relay->post(QStringLiteral("state"), {{"s", personal}, {"t", t}}, cookie);
        return reply.json;
    }

    // An unknown name gives an empty id, which initTestCase() checks for.
    QString projectNamed(const QJsonObject &doc, const QString &name)
    {
        return findBy(doc.value("projects").toArray(), "name", name).value("id").toString();
    }

    // A body the client would send: a new chat in lumvark-site with codex.
    QJsonObject body(const QJsonObject &changes = {})
    {
        // Everything here is acceptable as it stands, so a test that changes one key knows what a
        // refusal is about.
        QJsonObject b{{"s", personal},
                      {"id", QStringLiteral("5C3E8F7A-0000-4000-8000-%1").arg(++sent, 12, 10, QLatin1Char('0'))},
                      {"t", ""},
                      {"p", site},
                      {"agent", "codex"},
                      {"model", "gpt-5-codex"},
                      {"q", "Tidy the header styles"},
                      {"shared", false},
                      {"mode", "read"},
                      {"effort", ""},
                      {"skill", ""},
                      {"ref", ""},
                      {"files", QJsonArray()}};
        // Changes are laid over the defaults: a key already there is replaced, a new one is added.
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull())   // null leaves the key out
                b.remove(it.key());
            else
                b.insert(it.key(), it.value());
        }
        return b;
    }

private slots:
    // Qt Test runs this once before the other tests and skips them if it fails, so they can rely
    // on the cookie and the ids being set.
    void initTestCase()
    {
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        cookie = relay->login(relay->demoEmail(), relay->demoPassword());
        QVERIFY(!cookie.isEmpty());
        // The empty space id leaves the choice to the relay, and the space it names in "s" is
        // taken as the personal one. document() can't be used before this is known.
        const QJsonObject first = relay->post(QStringLiteral("state"), {{"s", ""}, {"t", ""}}, cookie).json;
        personal = first.value("s").toString();
        site = projectNamed(first, "lumvark-site");
        gateway = projectNamed(first, "api-gateway");
        prototype = projectNamed(first, "old-prototype");
        notes = projectNamed(first, "field-notes");
        scratch = projectNamed(first, "Temporary chat");
        // A project missing from the demo data stops the run here; otherwise its empty id would
        // make later tests fail with a misleading error.
        QVERIFY(!site.isEmpty() && !gateway.isEmpty() && !prototype.isEmpty() && !notes.isEmpty()
                && !scratch.isEmpty());
    }

    // Each row alters a good body and names the status and error expected. "invalid" answers a
    // malformed request and "file" an attachment with the right shape but unacceptable content;
    // the later rows cover access, the device and the model.
    void refused_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // JSON null, which body() takes as an order to remove the key. A row using it tests an
        // absent key, not a null one.
        const QJsonValue gone(QJsonValue::Null);
        const QJsonObject png = file("image/png", "shot.png", QByteArray(64, 'p'));
        const QJsonObject text = file("text/plain", "notes.txt", "plain words");

        QTest::newRow("no id") << QJsonObject{{"id", gone}} << 400 << "invalid";
        QTest::newRow("empty id") << QJsonObject{{"id", ""}} << 400 << "invalid";
        QTest::newRow("no files key") << QJsonObject{{"files", gone}} << 400 << "invalid";
        QTest::newRow("shared as text") << QJsonObject{{"shared", "false"}} << 400 << "invalid";
        QTest::newRow("effort as number") << QJsonObject{{"effort", 2}} << 400 << "invalid";
        // Nothing is left of this once white space is trimmed, so a check for an empty string
        // alone would let it through.
        QTest::newRow("blank message") << QJsonObject{{"q", " \n\t "}} << 400 << "invalid";
        QTest::newRow("mode neither read nor edit") << QJsonObject{{"mode", "write"}} << 400 << "invalid";
        QTest::newRow("file not an object") << QJsonObject{{"files", QJsonArray{"x"}}} << 400 << "invalid";
        QTest::newRow("file name a number")
            << QJsonObject{{"files", QJsonArray{QJsonObject{{"type", "text/plain"}, {"name", 7}, {"data", "eA=="}}}}}
            << 400 << "invalid";
        // The same data as in the row above, with the padding removed. The JSON types are right
        // this time, so the error is "file" and not "invalid".
        QTest::newRow("unpadded Base64")
            << QJsonObject{{"files", QJsonArray{QJsonObject{{"type", "text/plain"}, {"name", "a.txt"}, {"data", "eA"}}}}}
            << 400 << "file";
        // QByteArray::fromBase64 skips characters outside its alphabet by default, so a lenient
        // decode would accept this. The relay has to check strictly.
        QTest::newRow("Base64 with a line break")
            << QJsonObject{{"files", QJsonArray{QJsonObject{{"type", "text/plain"}, {"name", "a.txt"}, {"data", "eHh4\neHh4"}}}}}
            << 400 << "file";
        QTest::newRow("GIF") << QJsonObject{{"files", QJsonArray{file("image/gif", "a.gif", "GIF89a")}}} << 400 << "file";
        // The byte 0xff cannot occur in UTF-8. The length is passed along with the bytes so that
        // exactly these two are sent.
        QTest::newRow("text that is not UTF-8")
            << QJsonObject{{"files", QJsonArray{file("text/plain", "a.txt", QByteArray("\xff\xfe", 2))}}} << 400 << "file";
        // One past a limit of 180. The content is a single good byte, so the name is what gets
        // refused.
        QTest::newRow("name of 181 characters")
            << QJsonObject{{"files", QJsonArray{file("text/plain", QString(181, QLatin1Char('n')), "x")}}} << 400 << "file";
        // The same small file six times, so the number of files is at fault and not their size or
        // type.
        QTest::newRow("six files")
            << QJsonObject{{"files", QJsonArray{text, text, text, text, text, text}}} << 400 << "file";
        // 6 × 1024 × 1024 is 6291456, and this is one byte more. The size counts decoded bytes;
        // the Base64 text is about a third longer.
        QTest::newRow("over 6 MB")
            << QJsonObject{{"files", QJsonArray{file("image/png", "big.png", QByteArray(6291457, 'b'))}}} << 400 << "file";
        // The error is "file" and not "model": the relay knows this model and objects to the
        // picture sent to it.
        QTest::newRow("image to a model without vision")
            << QJsonObject{{"model", "gpt-5-mini"}, {"files", QJsonArray{png}}} << 400 << "file";
        // An unknown project and an unknown chat are both answered with 403, the same status
        // cancelRefused() expects for someone else's chat. An answer so doesn't tell whether an id
        // exists.
        QTest::newRow("unknown project") << QJsonObject{{"p", "pj-none"}} << 403 << "denied";
        QTest::newRow("unknown chat") << QJsonObject{{"t", "cffff"}} << 403 << "denied";
        QTest::newRow("offline Mac") << QJsonObject{{"p", notes}} << 503 << "offline";
        QTest::newRow("missing folder") << QJsonObject{{"p", prototype}} << 409 << "material";
        QTest::newRow("agent needing sign-in") << QJsonObject{{"agent", "codebuddy"}} << 400 << "model";
        // The agent stays codex, so the model must be looked up among that agent's own and not
        // across all of them.
        QTest::newRow("model of another agent") << QJsonObject{{"model", "qwen3-coder"}} << 400 << "model";
        QTest::newRow("effort not offered") << QJsonObject{{"effort", "extreme"}} << 400 << "model";
        // The mode has to be changed along with the project, because the default "read" asks for
        // no edit.
        QTest::newRow("edits in a read-only folder") << QJsonObject{{"p", gateway}, {"mode", "edit"}} << 403 << "denied";
        QTest::newRow("skill not offered") << QJsonObject{{"skill", "codex:deploy"}} << 400 << "invalid";
        // The path climbs out of the project folder. It must be turned down as a reference, with
        // the same error as a skill that isn't offered.
        QTest::newRow("file not in the project") << QJsonObject{{"ref", "../etc/passwd"}} << 400 << "invalid";
    }

    void refused()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Counted before the request and again after it: a refusal must not leave a half-made chat
        // behind.
        const int before = document().value("threads").toArray().size();
        const Reply reply = relay->post(QStringLiteral("send"), body(changes), cookie);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.error(), error);
        QCOMPARE(document().value("threads").toArray().size(), before);
    }

    // The body is good, so the session is the one thing that can be refused. 401 sets this apart
    // from the 403 given to a signed-in user without access.
    void signedOutIsAuth()
    {
        const Reply reply = relay->post(QStringLiteral("send"), body(), QStringLiteral("not-a-session"));
        QCOMPARE(reply.status, 401);
        QCOMPARE(reply.error(), QStringLiteral("auth"));
    }

    // Sends a message with every option filled in, then follows it through the thread list, the
    // transcript and the stored attachment.
    void newChatTitledFromTheMessage()
    {
        // The leading spaces, the run of three spaces and the line break are there for the title,
        // which must tidy them, and for the stored message, which must keep them.
        const QString q = QStringLiteral("  Make the   header sticky on scroll and keep its shadow soft while the page moves\n"
                                         "under it, please");
        // The 8 bytes of the PNG signature plus 40 of filling make the 48 bytes expected as the
        // file's size below.
        const QJsonObject png = file("image/png", "header.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'));
        // The name and text go beyond ASCII, so a wrong conversion anywhere between the request
        // and the stored file would show.
        const QJsonObject text = file("text/plain", "笔记.txt", "第一行\nsecond line");
        const Reply reply = relay->post(QStringLiteral("send"),
                                        body({{"q", q}, {"mode", "edit"}, {"effort", "high"},
                                              {"skill", "codex:review"}, {"ref", "src/theme.css"},
                                              {"files", QJsonArray{png, text}}}),
                                        cookie);
        QCOMPARE(reply.status, 200);
        const QString t = reply.json.value("t").toString();
        QVERIFY(!t.isEmpty());

        const QJsonObject doc = document(t);
        QCOMPARE(doc.value("t").toString(), t);
        const QJsonObject chat = doc.value("threads").toArray().first().toObject();   // the newest first
        QCOMPARE(chat.value("id").toString(), t);
        QCOMPARE(chat.value("p").toString(), site);
        // Read straight after the send, while the reply is still in its first phase. A long pause
        // before document(t) would let it move on and break this check.
        QCOMPARE(chat.value("status").toString(), QStringLiteral("queued"));
        QCOMPARE(chat.value("agent").toString(), QStringLiteral("codex"));
        QCOMPARE(chat.value("model").toString(), QStringLiteral("gpt-5-codex"));
        QCOMPARE(chat.value("shared").toBool(), false);
        const QString title = chat.value("title").toString();
        QVERIFY2(title.startsWith(QStringLiteral("Make the header sticky on scroll")), qPrintable(title));
        // size() counts UTF-16 units and the ellipsis is one of them, so at most 40 characters of
        // the message remain. The message is longer than that, hence the cut.
        QVERIFY2(title.size() <= 41 && title.endsWith(QStringLiteral("…")), qPrintable(title));

        const QJsonArray messages = doc.value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        const QJsonObject m = messages.first().toObject();
        QCOMPARE(m.value("q").toString(), q);   // untrimmed, as sent
        QCOMPARE(m.value("state").toString(), QStringLiteral("queued"));
        QCOMPARE(m.value("u").toString(), doc.value("user").toObject().value("id").toString());
        QCOMPARE(m.value("mode").toString(), QStringLiteral("edit"));
        QCOMPARE(m.value("effort").toString(), QStringLiteral("high"));
        QCOMPARE(m.value("skill").toString(), QStringLiteral("codex:review"));
        QCOMPARE(m.value("ref").toString(), QStringLiteral("src/theme.css"));
        const QJsonArray files = m.value("files").toArray();
        // The files must come back in the order they were sent, since the checks below go by
        // position.
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].toObject().value("name").toString(), QStringLiteral("header.png"));
        QCOMPARE(files[0].toObject().value("size").toInt(), 48);
        QCOMPARE(files[1].toObject().value("name").toString(), QStringLiteral("笔记.txt"));
        QCOMPARE(files[1].toObject().value("type").toString(), QStringLiteral("text/plain"));
        // The ids must differ because the attachment request picks a file by its id.
        QVERIFY(files[0].toObject().value("id").toString() != files[1].toObject().value("id").toString());

        // Stored as sent: the transcript fetches them back.
        const Reply stored = relay->post(QStringLiteral("attachment"),
                                         {{"s", personal}, {"t", t}, {"id", files[1].toObject().value("id")}}, cookie);
        QCOMPARE(stored.status, 200);
        QCOMPARE(stored.json.value("name").toString(), QStringLiteral("笔记.txt"));
        // Comparing the Base64 text with what was sent covers the content byte for byte.
        QCOMPARE(stored.json.value("data").toString(), text.value("data").toString());
    }

    // The second column is what the chat should end up as, not what is asked for: both rows ask
    // for a shared chat.
    void sharingFollowsTheSpace_data()
    {
        QTest::addColumn<bool>("team");
        QTest::addColumn<bool>("shared");
        QTest::newRow("personal space never shares") << false << false;
        QTest::newRow("team space shares when asked") << true << true;
    }

    void sharingFollowsTheSpace()
    {
        QFETCH(bool, team);
        QFETCH(bool, shared);
        // A personal space must quietly turn this into false and still answer 200.
        QJsonObject changes{{"shared", true}};
        if (team) {
            // The team space is found by its flag, and its project is then looked up in that
            // space's own document, since the project ids held by the class come from the personal
            // space.
            QString teamSpace;
            for (const QJsonValue &s : document().value("spaces").toArray())
                if (!s.toObject().value("personal").toBool())
                    teamSpace = s.toObject().value("id").toString();
            const QJsonObject doc = relay->post(QStringLiteral("state"), {{"s", teamSpace}}, cookie).json;
            changes.insert("s", teamSpace);
            changes.insert("p", projectNamed(doc, "design-system"));
        }
        const Reply reply = relay->post(QStringLiteral("send"), body(changes), cookie);
        QCOMPARE(reply.status, 200);
        // "s" is set in the team row only; without it toString() falls back to the personal space.
        const QString s = changes.value("s").toString(personal);
        const QJsonObject doc = relay->post(QStringLiteral("state"), {{"s", s}, {"t", reply.json.value("t")}}, cookie).json;
        QCOMPARE(findBy(doc.value("threads").toArray(), "id", reply.json.value("t").toString()).value("shared").toBool(),
                 shared);
    }

    void repeatedIdAnswersTheSameChat()
    {
        // Built once and posted twice. A second call to body() would carry a new id and so start a
        // second chat.
        const QJsonObject b = body();
        const Reply first = relay->post(QStringLiteral("send"), b, cookie);
        QCOMPARE(first.status, 200);
        const QString t = first.json.value("t").toString();
        const QJsonObject before = document(t);

        // The answer was lost on the way: the client sends the same body with the same id.
        const Reply again = relay->post(QStringLiteral("send"), b, cookie);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.value("t").toString(), t);
        const QJsonObject after = document(t);
        // The repeat must add neither a chat nor a message, and the message must keep its id: it
        // is the first one again, not a copy put in its place.
        QCOMPARE(after.value("threads").toArray().size(), before.value("threads").toArray().size());
        QCOMPARE(after.value("messages").toArray().size(), 1);
        QCOMPARE(after.value("messages").toArray().first().toObject().value("id"),
                 before.value("messages").toArray().first().toObject().value("id"));
    }

    // An id is used up by a send that succeeds, not by one that is refused. Otherwise a client
    // that retries after "offline" would get no chat for its message.
    void idOfARefusedSendIsNew()
    {
        QJsonObject b = body({{"p", notes}});
        QCOMPARE(relay->post(QStringLiteral("send"), b, cookie).error(), QStringLiteral("offline"));
        // Taken after the refusal, so the one extra chat counted below comes from the retry.
        const int before = document().value("threads").toArray().size();
        b.insert("p", site);
        const Reply retry = relay->post(QStringLiteral("send"), b, cookie);
        QCOMPARE(retry.status, 200);
        QCOMPARE(document().value("threads").toArray().size(), before + 1);
    }

    // Takes one chat through its life: busy, stopped, stopped again, then open to a new message.
    void busyWhileTheReplyRunsThenStopped()
    {
        const Reply first = relay->post(QStringLiteral("send"), body(), cookie);
        QCOMPARE(first.status, 200);
        const QString t = first.json.value("t").toString();

        // body() gives this a fresh id. With the first id the relay would see a repeated request
        // and answer 200 with the same chat instead of "busy".
        const Reply second = relay->post(QStringLiteral("send"), body({{"t", t}, {"q", "And the footer?"}}), cookie);
        QCOMPARE(second.status, 409);
        QCOMPARE(second.error(), QStringLiteral("busy"));

        // Read after the refused message, so the change checked below comes from the stop.
        const QString revision = document(t).value("revision").toString();
        const Reply stop = relay->post(QStringLiteral("cancel"), {{"s", personal}, {"t", t}}, cookie);
        QCOMPARE(stop.status, 200);
        QVERIFY(stop.isObject);
        QJsonObject doc = document(t);
        QVERIFY(doc.value("revision").toString() != revision);
        QCOMPARE(findBy(doc.value("threads").toArray(), "id", t).value("status").toString(), QStringLiteral("cancelled"));
        QCOMPARE(doc.value("messages").toArray().last().toObject().value("state").toString(), QStringLiteral("cancelled"));

        // Stopping again changes nothing; the chat takes the next message.
        QCOMPARE(relay->post(QStringLiteral("cancel"), {{"s", personal}, {"t", t}}, cookie).status, 200);
        // Compares the whole thread entry, so a second stop that touched any field of it would
        // fail here.
        QCOMPARE(findBy(document(t).value("threads").toArray(), "id", t), findBy(doc.value("threads").toArray(), "id", t));
        const Reply next = relay->post(QStringLiteral("send"), body({{"t", t}, {"q", "And the footer?"}}), cookie);
        QCOMPARE(next.status, 200);
        QCOMPARE(next.json.value("t").toString(), t);
        doc = document(t);
        // The first message and this one. The footer question refused as "busy" was not kept.
        QCOMPARE(doc.value("messages").toArray().size(), 2);
        QCOMPARE(findBy(doc.value("threads").toArray(), "id", t).value("status").toString(), QStringLiteral("queued"));
    }

    // The last row leaves its body empty because the chat's id isn't known until the test has
    // started one; cancelRefused() fills it in.
    void cancelRefused_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<int>("status");
        QTest::newRow("no chat") << QJsonObject{} << false << 400;
        QTest::newRow("chat as a number") << QJsonObject{{"t", 7}} << false << 400;
        QTest::newRow("unknown chat") << QJsonObject{{"t", "cffff"}} << false << 403;
        QTest::newRow("someone else's chat") << QJsonObject{} << true << 403;
    }

    // The fetched body hides the method of the same name, which is why the method is called
    // through this.
    void cancelRefused()
    {
        QFETCH(QJsonObject, body);
        QFETCH(bool, otherUser);
        QFETCH(int, status);
        // A live chat is started for every row, so the test can show that a refused cancel left it
        // running.
        const Reply started = relay->post(QStringLiteral("send"), this->body(), cookie);
        const QString t = started.json.value("t").toString();
        QString who = cookie;
        if (otherUser) {
            // The call to body() above has just raised sent, so each registration gets a new
            // email. The cookie from the answer signs the new user in.
            who = relay->post(QStringLiteral("register"), {{"email", QStringLiteral("other%1@lumvark.dev").arg(sent)},
                                                           {"password", "correct horse battery"}})
                      .cookie();
            body.insert("t", t);
        }
        // Set even for the second user, who thus names a space and a chat that both belong to
        // somebody else.
        body.insert("s", personal);
        const Reply reply = relay->post(QStringLiteral("cancel"), body, who);
        QCOMPARE(reply.status, status);
        // Both states are accepted because the reply keeps moving while the requests are made.
        // What matters is that it isn't "cancelled".
        const QString after = findBy(document().value("threads").toArray(), "id", t).value("status").toString();
        QVERIFY2(after == QLatin1String("queued") || after == QLatin1String("running"), qPrintable(after));
        // The owner stops the chat, so its reply doesn't go on running in the relay that the other
        // rows share.
        relay->post(QStringLiteral("cancel"), {{"s", personal}, {"t", t}}, cookie);
    }
};

// No window is needed, so the guiless main is enough. The class is declared in this .cpp, so its
// moc output has to be included after it.
QTEST_GUILESS_MAIN(TestDevRelaySend)
#include "tst_devrelaysend.moc"
