// "attachment" and "artifact" of the fake relay, over real HTTP, and its long seeded chat.
#include "devrelayprocess.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The first chat with that title wins. With no match, or no "threads" in the document, the result
// is an empty string, which callers test for with isEmpty().
QString chatNamed(const QJsonObject &doc, const QString &title)
{
    for (const QJsonValue &chat : doc.value(QStringLiteral("threads")).toArray())
        if (chat[QStringLiteral("title")].toString() == title)
            return chat[QStringLiteral("id")].toString();
    return {};
}

} // namespace

// After initTestCase the test functions share one relay process, one login and one cached message,
// but none of them relies on what another test function did.
class TestDevRelayFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    QString demo, space, chat;
    QJsonObject question; // the first message of the chat with files

    // Sends the space member, so it works only once initTestCase has filled that in. Only the JSON
    // is returned; a caller that needs the HTTP status has to post by itself.
    QJsonObject state(const QString &t, const QString &cookie)
    {
        return relay->post(QStringLiteral("state"), {{QStringLiteral("s"), space}, {QStringLiteral("t"), t}}, cookie).json;
    }

private slots:
    void initTestCase()
    {
        // The 300 here is the message count that seedsALongChat() compares with, and its other two
        // totals depend on it as well, so change them together.
        relay = std::make_unique<DevRelayProcess>(QStringList{QStringLiteral("--seed-messages"), QStringLiteral("300")});
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        demo = relay->login(relay->demoEmail(), relay->demoPassword());
        QVERIFY(!demo.isEmpty());
        // The body is empty because no space id is known yet; the reply's "s" names the space that
        // the later requests use.
        const QJsonObject first = relay->post(QStringLiteral("state"), {}, demo).json;
        space = first.value(QStringLiteral("s")).toString();
        chat = chatNamed(first, QStringLiteral("Fix the flaky sign-in test"));
        QVERIFY(!chat.isEmpty());
        // Kept for the whole run: the other tests take their attachment and artifact ids, names
        // and sizes from this one message.
        question = state(chat, demo).value(QStringLiteral("messages")).toArray().first().toObject();
    }

    void messagesListFilesWithoutData()
    {
        const QJsonArray files = question.value(QStringLiteral("files")).toArray();
        QCOMPARE(files.size(), 2);
        const QJsonObject image = files.first().toObject();
        QCOMPARE(image.value(QStringLiteral("type")).toString(), QStringLiteral("image/png"));
        // The listed size is more than display text: fetches() compares it with the length of the
        // decoded data.
        QVERIFY(image.value(QStringLiteral("size")).toInt() > 0);
        QVERIFY(!image.contains(QStringLiteral("data")));
        QCOMPARE(question.value(QStringLiteral("artifacts")).toArray().size(), 1);
        QVERIFY(question.value(QStringLiteral("reply")).toString().contains(QStringLiteral("```ts")));
    }

    // "path" is the endpoint to post to and "list" is the key of the message array to take the id
    // from. Only the first entry of that array is fetched, so the image row needs the PNG to stand
    // first in "files".
    void fetches_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("type");
        QTest::newRow("image attachment") << "attachment" << "files" << "image/png";
        QTest::newRow("artifact") << "artifact" << "artifacts" << "text/plain";
    }

    void fetches()
    {
        QFETCH(QString, path);
        QFETCH(QString, list);
        QFETCH(QString, type);
        const QJsonObject listed = question.value(list).toArray().first().toObject();
        const auto reply = relay->post(path, {{QStringLiteral("s"), space}, {QStringLiteral("t"), chat},
                                              {QStringLiteral("id"), listed.value(QStringLiteral("id"))}}, demo);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json.value(QStringLiteral("id")), listed.value(QStringLiteral("id")));
        QCOMPARE(reply.json.value(QStringLiteral("name")), listed.value(QStringLiteral("name")));
        QCOMPARE(reply.json.value(QStringLiteral("type")).toString(), type);
        // Base64 is longer than what it encodes (3 bytes become 4 characters), so the size can
        // only be compared after decoding.
        const QByteArray data = QByteArray::fromBase64(reply.json.value(QStringLiteral("data")).toString().toLatin1());
        QCOMPARE(data.size(), listed.value(QStringLiteral("size")).toInt());
        // Only the image has a signature to check. In the literal the hex escape ends at P, which
        // is not a hex digit, so the comparison covers four bytes.
        if (type == QLatin1String("image/png"))
            QVERIFY(data.startsWith("\x89PNG"));
    }

    // The cells hold words, which refused() turns into a cookie, a chat id and a file id. The
    // first three rows each change one thing in a request that would otherwise be answered: the
    // user, the kind of file, or the chat.
    void refused_data()
    {
        QTest::addColumn<QString>("who");     // "demo" or "sam"
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("t");       // "chat", "other" (a chat without that file) or "nothing"
        QTest::addColumn<QString>("id");      // "file" or "artifact id as attachment"
        QTest::addColumn<int>("status");
        QTest::newRow("another user") << "sam" << "attachment" << "chat" << "file" << 403;
        QTest::newRow("artifact asked as attachment") << "demo" << "attachment" << "chat" << "artifact" << 403;
        QTest::newRow("file of another chat") << "demo" << "attachment" << "other" << "file" << 403;
        QTest::newRow("unknown chat") << "demo" << "artifact" << "nothing" << "file" << 403;
        QTest::newRow("no id") << "demo" << "attachment" << "chat" << "" << 400;
    }

    void refused()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QString, t);
        QFETCH(QString, id);
        QFETCH(int, status);
        // Sam logs in with the same password as the demo user, and only for the row that needs it.
        const QString cookie = who == QLatin1String("sam")
            ? relay->login(QStringLiteral("sam@lumvark.dev"), relay->demoPassword()) : demo;
        const QJsonObject doc = relay->post(QStringLiteral("state"), {}, demo).json;
        const QString chatId = t == QLatin1String("chat") ? chat
            : t == QLatin1String("other") ? chatNamed(doc, QStringLiteral("Quick regex question"))
                                           : QStringLiteral("c-none");
        // The id is left out at first. For the "no id" row neither branch below adds one, so the
        // request has no "id" key at all, and the expected status is 400 instead of 403.
        QJsonObject body{{QStringLiteral("s"), space}, {QStringLiteral("t"), chatId}};
        if (id == QLatin1String("file"))
            body.insert(QStringLiteral("id"), question[QStringLiteral("files")][0][QStringLiteral("id")]);
        else if (id == QLatin1String("artifact"))
            body.insert(QStringLiteral("id"), question[QStringLiteral("artifacts")][0][QStringLiteral("id")]);
        const auto reply = relay->post(path, body, cookie);
        QCOMPARE(reply.status, status);
        // The error word is compared for refusals only; the 400 row checks the status alone.
        if (status == 403)
            QCOMPARE(reply.error(), QStringLiteral("denied"));
    }

    // Sends the same chat and file ids that fetches() gets a 200 for. Only the space differs, so
    // the refusal must come from the space.
    void chatOfAnotherSpaceIsDenied()
    {
        // The chat is the demo's, but the request names the team space: nothing comes back.
        const QJsonArray spaces = relay->post(QStringLiteral("state"), {}, demo).json.value(QStringLiteral("spaces")).toArray();
        QString team;
        // There is no break, so the last space that is not personal is taken.
        for (const QJsonValue &s : spaces)
            if (!s[QStringLiteral("personal")].toBool())
                team = s[QStringLiteral("id")].toString();
        QVERIFY(!team.isEmpty());
        const auto reply = relay->post(QStringLiteral("attachment"),
                                       {{QStringLiteral("s"), team}, {QStringLiteral("t"), chat},
                                        {QStringLiteral("id"), question[QStringLiteral("files")][0][QStringLiteral("id")]}},
                                       demo);
        QCOMPARE(reply.status, 403);
    }

    void seedsALongChat()
    {
        const QString longChat = chatNamed(relay->post(QStringLiteral("state"), {}, demo).json,
                                           QStringLiteral("Long conversation"));
        QVERIFY(!longChat.isEmpty());
        const QJsonArray messages = state(longChat, demo).value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 300);
        int code = 0;
        int artifacts = 0;
        // The two totals count different things: code goes up by at most one per message, however
        // many fences its reply has, while artifacts adds up every entry, so a message with two
        // counts twice.
        for (const QJsonValue &m : messages) {
            code += m[QStringLiteral("reply")].toString().contains(QStringLiteral("```")) ? 1 : 0;
            artifacts += m[QStringLiteral("artifacts")].toArray().size();
        }
        QCOMPARE(code, 100);
        QCOMPARE(artifacts, 9);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include must
// follow because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDevRelayFiles)
#include "tst_devrelayfiles.moc"
