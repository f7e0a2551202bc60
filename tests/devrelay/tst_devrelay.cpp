// The fake relay over real HTTP on 127.0.0.1: sign-in, the state document and its
// revision, preferences, rename and share, and the request envelope's error answers.
#include "devrelayprocess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <QDateTime>
#include <QDeadlineTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

using Reply = DevRelayProcess::Reply;

// Returns the first object whose `key` holds the string `value`, or an empty object when there is
// none, so callers test isEmpty(). A missing or non-string key reads as "", which means that
// searching for "" also matches objects without the key.
QJsonObject findBy(const QJsonArray &list, const QString &key, const QString &value)
{
    for (const QJsonValue &v : list) {
        if (v.toObject().value(key).toString() == value)
            return v.toObject();
    }
    return {};
}

// Gives one entry per element, in the list's order, with "" where the key is missing. Nothing is
// dropped, so a comparison with an expected list also checks the number of elements.
QStringList valuesOf(const QJsonArray &list, const QString &key)
{
    QStringList values;
    for (const QJsonValue &v : list)
        values.append(v.toObject().value(key).toString());
    return values;
}

// The body of a poll. "conditional" together with a matching revision lets the relay answer just
// {"unchanged": true}; an empty revision gets the whole document. A body with only "s" is a space
// switch, which is answered in full. Tests that need some well-formed body, such as the ones for
// missing sessions, use this one too.
QJsonObject refreshBody(const QString &s, const QString &t, const QString &revision)
{
    return {{QStringLiteral("s"), s},
            {QStringLiteral("t"), t},
            {QStringLiteral("conditional"), true},
            {QStringLiteral("revision"), revision}};
}

// A missing key is not an array and gives false, while an empty array gives true. Callers that
// need entries have to check for them separately.
bool allObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    // The named copy matters: begin() and end() must come from the same array, and each toArray()
    // call returns a new temporary.
    const QJsonArray list = value.toArray();
    return std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); });
}

// The same contract as allObjects(), for lists of plain strings: absent is false, empty is true.
bool allStrings(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray list = value.toArray();
    return std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isString(); });
}

// {"n": {"n": ... {"theme": "light"}}}: an object `depth` levels deep.
QJsonObject nested(int depth)
{
    // The innermost object counts as level 1 and each turn of the loop wraps one more around it.
    // nested(1) is {"theme": "light"}, and nested(3) is {"n": {"n": {"theme": "light"}}}.
    QJsonObject object{{QStringLiteral("theme"), QStringLiteral("light")}};
    for (int level = 1; level < depth; ++level)
        object = QJsonObject{{QStringLiteral("n"), object}};
    return object;
}

// Prefs whose compact JSON is exactly `bytes` long.
QJsonObject prefsOfSize(qsizetype bytes)
{
    // Measures the object with an empty pad, {"pad":""}, which is 10 bytes. For 65536 bytes the
    // pad is then 65526 letters. An ASCII x takes one byte and is never escaped, so the sum is
    // exact; `bytes` must not be below the overhead.
    const qsizetype overhead = QJsonDocument(QJsonObject{{QStringLiteral("pad"), QString()}})
                                   .toJson(QJsonDocument::Compact).size();
    return {{QStringLiteral("pad"), QString(bytes - overhead, QLatin1Char('x'))}};
}

QString relayBinary()
{
    // LV_BIN_DIR has to be set by whoever runs the tests. It is needed here for the one test that
    // starts the relay without DevRelayProcess.
    return qEnvironmentVariable("LV_BIN_DIR") + QStringLiteral("/devrelay");
}

// One raw exchange on a fresh connection: writes `request`, and returns what arrives until
// the server closes the connection or `timeoutMs` passes.
QByteArray exchange(const QString &origin, const QByteArray &request, int timeoutMs = 5000)
{
    // A plain socket, because these tests choose their own Host header, leave headers out or never
    // finish a request, which an HTTP client library would not let them do. Only the port is taken
    // from `origin`. A failed connection returns an empty array, which statusOf() turns into 0.
    QTcpSocket socket;
    const QUrl url(origin);
    socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request);
    QByteArray received;
    // Starts once the connection stands, so connecting and exchanging may each take up to
    // `timeoutMs`.
    QDeadlineTimer deadline(timeoutMs);
    // The server closing the connection is the normal end, as the reply's length is not parsed. A
    // request that keeps its connection open would run until the deadline, so rawPost() asks for
    // "Connection: close".
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        // Waits for at least 1 ms even if the deadline runs out between the loop's check and this
        // call.
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        received += socket.readAll();
    }
    // The last bytes and the disconnect can arrive together, which ends the loop with data still
    // in the socket's buffer.
    return received + socket.readAll();
}

// The prefix "HTTP/1.1 " is 9 characters long, so the code is the three characters from index 9.
// No reply or another protocol gives 0, which matches no expected status.
int statusOf(const QByteArray &response)
{
    // "HTTP/1.1 403 Forbidden"
    return response.startsWith("HTTP/1.1 ") ? response.mid(9, 3).toInt() : 0;
}

QJsonObject bodyOf(const QByteArray &response)
{
    // The headers end at the first blank line, and the 4 skips its two line breaks. A reply
    // without one, or with a body that is not a JSON object, gives an empty object. Transfer
    // encodings are not decoded.
    const qsizetype start = response.indexOf("\r\n\r\n");
    return start < 0 ? QJsonObject() : QJsonDocument::fromJson(response.mid(start + 4)).object();
}

QByteArray rawPost(const QByteArray &host, const QByteArray &extraHeaders, const QByteArray &body = "{}")
{
    // `host` goes out exactly as given, so it must carry the port if one is wanted. `extraHeaders`
    // is either empty or a run of whole lines, each ending in \r\n; without that ending the next
    // header would become part of its value.
    return "POST /api/info HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\n"
           + extraHeaders + "Connection: close\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

} // namespace

// Most tests talk to one relay process started in initTestCase(), and what they change there stays
// for the tests after them, which run in the order of declaration. So an address registered by one
// test cannot be registered again by another, and chats can carry new titles or flags later on. A
// test that needs other command line flags, or a clock it can move, starts a relay of its own,
// called `own`.
class TestDevRelay : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase(), where a failed start can be reported as a test failure.
    std::unique_ptr<DevRelayProcess> relay;
    // The session value alone, without the "lv=" in front. Nearly every test uses it, so none may
    // log it out; logoutEndsOnlyThatSession() signs in separately for that reason.
    QString demoCookie;
    QString teamChat;   // the owner's private team chat, renamed by the tests

    // Fetches a document from the shared relay. The defaults ask for the personal space, with no
    // chat open and no known revision, so the answer is whole. An error status is only logged and
    // the error's JSON returned, which leaves the failure to the caller's checks. Tests with their
    // own relay post directly.
    QJsonObject refresh(const QString &cookie, const QString &s = {}, const QString &t = {},
                        const QString &revision = {})
    {
        const Reply reply = relay->post(QStringLiteral("state"), refreshBody(s, t, revision), cookie);
        if (reply.status != 200)
            qWarning("state answered %d: %s", reply.status, reply.body.constData());
        return reply.json;
    }

    // The first space not marked personal, or "" if the account has none. A stranger's or a new
    // account's document gives "".
    QString teamSpace(const QJsonObject &document)
    {
        for (const QJsonValue &v : document.value(QStringLiteral("spaces")).toArray()) {
            if (!v.toObject().value(QStringLiteral("personal")).toBool())
                return v.toObject().value(QStringLiteral("id")).toString();
        }
        return {};
    }

    // Titles are matched exactly and only within the space the document describes. A chat in
    // another space, hidden from the user or renamed by an earlier test gives "".
    QString chatId(const QJsonObject &document, const QString &title)
    {
        return findBy(document.value(QStringLiteral("threads")).toArray(), QStringLiteral("title"), title)
            .value(QStringLiteral("id"))
            .toString();
    }

    // A fresh account on the shared relay, signed in.
    QString newAccount(const QString &email)
    {
        // The address must be new to the shared relay. A second registration is refused and sets
        // no cookie, so this would return "".
        const Reply reply = relay->post(QStringLiteral("register"),
                                        {{QStringLiteral("email"), email},
                                         {QStringLiteral("password"), QStringLiteral("correct horse battery")}});
        return reply.cookie();
    }

private slots:
    void initTestCase()
    {
        // Time stands still in this relay: the demo's replies, which start moving at the demo
        // account's sign-in, cannot change a document between two requests of a test.
        relay = std::make_unique<DevRelayProcess>(QStringList{QStringLiteral("--test-clock")});
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        // The origin must name the IPv4 loopback address and a port, with no trailing slash, since
        // the tests append "/api/" and read the port from it.
        QVERIFY(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d{2,5}$"))
                    .match(relay->origin()).hasMatch());
        QVERIFY(!relay->demoEmail().isEmpty());
        // Ten characters is the minimum that registration accepts, as registerPasswordLength()
        // checks, and the demo account should keep to it as well.
        QVERIFY(relay->demoPassword().size() >= 10);
        demoCookie = relay->login(relay->demoEmail(), relay->demoPassword());
        QVERIFY(!demoCookie.isEmpty());
        // Two requests are needed: the personal document lists the spaces, but holds only its own
        // chats. Switching to the team space then brings the chat to look for.
        const QJsonObject team = relay->post(QStringLiteral("state"),
                                             {{QStringLiteral("s"), teamSpace(refresh(demoCookie))}}, demoCookie).json;
        // Kept as an id because changesMoveTheRevision() changes the title, after which a search
        // by title would fail.
        teamChat = chatId(team, QStringLiteral("Token naming cleanup"));
        QVERIFY(!teamChat.isEmpty());
    }

    void info_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("otp");
        QTest::addColumn<bool>("codeLogin");
        // Signing in by code is on unless switched off, while codes for registration are off
        // unless switched on. Each flag must move its own field and leave the other alone.
        QTest::newRow("defaults") << QStringList() << false << true;
        QTest::newRow("otp") << QStringList{QStringLiteral("--otp")} << true << true;
        QTest::newRow("no code login") << QStringList{QStringLiteral("--no-code-login")} << false << false;
    }

    void info()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, otp);
        QFETCH(bool, codeLogin);
        // The flags are read when the relay starts, so every row needs a process of its own.
        DevRelayProcess own(arguments);
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        // A stale cookie and space must not matter here.
        const Reply reply = own.post(QStringLiteral("info"), {{QStringLiteral("s"), QStringLiteral("gone")}},
                                     QStringLiteral("stale"));
        QCOMPARE(reply.status, 200);
        // Compared as JSON values, so a missing field or a number fails. toBool() would read both
        // as false and let the "defaults" row pass without the field.
        QCOMPARE(reply.json.value(QStringLiteral("otp")), QJsonValue(otp));
        QCOMPARE(reply.json.value(QStringLiteral("codeLogin")), QJsonValue(codeLogin));
    }

    void passwordLoginSetsOneCookie()
    {
        const Reply reply = relay->post(QStringLiteral("login"),
                                        {{QStringLiteral("s"), QString()},
                                         {QStringLiteral("email"), relay->demoEmail()},
                                         {QStringLiteral("password"), relay->demoPassword()}});
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.isObject);
        // Reading a header by name gives one value, so the pairs are counted to notice a second
        // cookie. Header names are compared without regard to case, as HTTP demands.
        int cookies = 0;
        for (const auto &[key, value] : reply.headers)
            cookies += key.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? 1 : 0;
        QCOMPARE(cookies, 1);
        const QByteArray header = reply.header("Set-Cookie");
        // Anchored at both ends: a changed name, another length or any extra attribute makes the
        // match fail.
        QVERIFY2(QRegularExpression(QStringLiteral("^lv=[A-Za-z0-9_-]{43}; Path=/; HttpOnly$"))
                     .match(QString::fromLatin1(header)).hasMatch(),
                 header.constData());
        QVERIFY(reply.cookie() != demoCookie);   // a new session each time

        // The new cookie is put to use, which shows that it belongs to a live session of the right
        // user and is not just well formed.
        const QJsonObject document = refresh(reply.cookie());
        QCOMPARE(document.value(QStringLiteral("user")).toObject().value(QStringLiteral("email")).toString(),
                 relay->demoEmail());
    }

    void loginRejected_data()
    {
        // A wrong password and an unknown address get the same error, so the answer does not tell
        // whether an address has an account. A missing or non-string password counts as a wrong
        // one, while a malformed address has an error of its own. The blank at the end of one
        // password shows that passwords are not trimmed.
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        const QString demo = QStringLiteral("demo@lumvark.dev");
        QTest::newRow("wrong password") << QJsonObject{{"email", demo}, {"password", "not the password"}}
                                        << "credentials";
        QTest::newRow("password with a blank added")
            << QJsonObject{{"email", demo}, {"password", "lumvark-demo-2024 "}} << "credentials";
        QTest::newRow("unknown address") << QJsonObject{{"email", "nobody@lumvark.dev"}, {"password", "lumvark-demo-2024"}}
                                         << "credentials";
        QTest::newRow("no password") << QJsonObject{{"email", demo}} << "credentials";
        QTest::newRow("password not a string") << QJsonObject{{"email", demo}, {"password", 1234567890}}
                                               << "credentials";
        QTest::newRow("malformed address") << QJsonObject{{"email", "demo.lumvark.dev"}, {"password", "x"}} << "email";
        QTest::newRow("code never issued")
            << QJsonObject{{"email", demo}, {"method", "code"}, {"code", "123456"}} << "code";
        QTest::newRow("code not six digits")
            << QJsonObject{{"email", demo}, {"method", "code"}, {"code", "12345"}} << "code";
    }

    void loginRejected()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        // The rows spell out the demo address and password. If the relay's own ever differed, rows
        // such as "wrong password" would still be refused, but for another reason, so the match is
        // checked first.
        QCOMPARE(relay->demoEmail(), QStringLiteral("demo@lumvark.dev"));
        QCOMPARE(relay->demoPassword(), QStringLiteral("lumvark-demo-2024"));
        const Reply reply = relay->post(QStringLiteral("login"), body);
        QVERIFY(reply.status >= 400);
        QCOMPARE(reply.error(), error);
        // A refused sign-in must not hand out a session, whatever the reason for the refusal.
        QVERIFY(reply.header("Set-Cookie").isEmpty());
    }

    void registerThenSignIn()
    {
        const QString email = QStringLiteral("new.user@example.com");
        // The outer blanks are part of the password. Trimmed, it still has 16 characters, so the
        // last check below fails on the wrong password and not on its length.
        const QString password = QStringLiteral("  spaces count too  ");
        const Reply made = relay->post(QStringLiteral("register"),
                                       {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
        QCOMPARE(made.status, 200);
        QVERIFY(!made.cookie().isEmpty());

        // The first document of a new account: its user, a personal space it owns, nothing else.
        const QJsonObject document = refresh(made.cookie());
        const QJsonObject user = document.value(QStringLiteral("user")).toObject();
        QVERIFY(!user.value(QStringLiteral("id")).toString().isEmpty());
        QCOMPARE(user.value(QStringLiteral("email")).toString(), email);
        QVERIFY(!document.value(QStringLiteral("s")).toString().isEmpty());
        QCOMPARE(document.value(QStringLiteral("owner")).toBool(), true);
        const QJsonArray spaces = document.value(QStringLiteral("spaces")).toArray();
        QCOMPARE(spaces.size(), 1);
        QCOMPARE(spaces.first().toObject().value(QStringLiteral("personal")).toBool(), true);
        // A new account lands in its personal space, so the document's current space and the only
        // listed one are the same.
        QCOMPARE(spaces.first().toObject().value(QStringLiteral("id")), document.value(QStringLiteral("s")));
        QVERIFY(document.value(QStringLiteral("threads")).toArray().isEmpty());

        const Reply again = relay->post(QStringLiteral("register"),
                                        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
        // A taken address is refused even with the right password, and with the same error as a
        // bad sign-in. Registration never doubles as a login.
        QCOMPARE(again.error(), QStringLiteral("credentials"));
        QVERIFY(!relay->login(email, password).isEmpty());
        QVERIFY(relay->login(email, password.trimmed()).isEmpty());
    }

    void registerPasswordLength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // Both limits are inclusive: 10 and 256 characters pass, 9 and 257 do not.
        QTest::newRow("9") << QString(9, QLatin1Char('a')) << false;
        QTest::newRow("10") << QString(10, QLatin1Char('a')) << true;
        QTest::newRow("256") << QString(256, QLatin1Char('a')) << true;
        QTest::newRow("257") << QString(257, QLatin1Char('a')) << false;
        // Characters, not UTF-16 units: five emoji are ten units but only five characters.
        QTest::newRow("5 emoji") << QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600") << false;
        // Ten characters that take 30 bytes in UTF-8, so together with the emoji row this pins the
        // count to characters, neither bytes nor UTF-16 units.
        QTest::newRow("10 CJK") << QString::fromUtf8("密码密码密码密码密码") << true;
    }

    void registerPasswordLength()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        const QString email = QStringLiteral("len%1@example.com").arg(QString::fromLatin1(QTest::currentDataTag()).remove(' '));
        const Reply reply = relay->post(QStringLiteral("register"),
                                        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
        QCOMPARE(reply.status == 200, accepted);
        if (!accepted)
            QCOMPARE(reply.error(), QStringLiteral("password"));
    }

    void registerMalformedAddress()
    {
        // The password is long enough on purpose, which leaves the address as the only thing to
        // refuse.
        const Reply reply = relay->post(QStringLiteral("register"),
                                        {{QStringLiteral("email"), QStringLiteral("no at sign")},
                                         {QStringLiteral("password"), QStringLiteral("long enough password")}});
        QCOMPARE(reply.error(), QStringLiteral("email"));
    }

    void registerWithCode()
    {
        // The shared relay takes registrations without a code, so this needs one started with
        // --otp.
        DevRelayProcess own({QStringLiteral("--otp")});
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        const QString email = QStringLiteral("otp@example.com");
        QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), QStringLiteral("long enough password")}};

        // Leaving the code out is answered like a wrong code.
        QCOMPARE(own.post(QStringLiteral("register"), body).error(), QStringLiteral("code"));
        QCOMPARE(own.post(QStringLiteral("code"), {{QStringLiteral("email"), email},
                                                   {QStringLiteral("purpose"), QStringLiteral("register")}}).status, 200);
        // lastCode() asks the relay for the code it issued last for this address, standing in for
        // the mail a user would read.
        const QString code = own.lastCode(email);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch());
        // The code goes to the relay's output, as there is no mail.
        QVERIFY(own.output().join('\n').contains(code));

        // A well-formed code that is certain to be wrong: 000000, or 000001 in the one case where
        // 000000 was issued.
        body.insert(QStringLiteral("code"), code == QLatin1String("000000") ? "000001" : "000000");
        QCOMPARE(own.post(QStringLiteral("register"), body).error(), QStringLiteral("code"));
        body.insert(QStringLiteral("code"), code);
        // The wrong attempt above has not used up the code, so a typing mistake does not force the
        // user to ask again. The repeat below is refused because of the code although the address
        // is now taken as well, so the code is checked first.
        const Reply made = own.post(QStringLiteral("register"), body);
        QCOMPARE(made.status, 200);
        QVERIFY(!made.cookie().isEmpty());
        // Used once.
        QCOMPARE(own.post(QStringLiteral("register"), body).error(), QStringLiteral("code"));
    }

    void codeLogin()
    {
        const QString email = relay->demoEmail();
        const QJsonObject ask{{QStringLiteral("email"), email}, {QStringLiteral("purpose"), QStringLiteral("login")}};
        const Reply issued = relay->post(QStringLiteral("code"), ask);
        QCOMPARE(issued.status, 200);
        QVERIFY(issued.isObject);
        // Within the minute: too soon for another mail.
        const Reply again = relay->post(QStringLiteral("code"), ask);
        // The limit is per address and the tests on the shared relay respect it: each one that
        // requests a code uses an address no other test requests one for.
        QCOMPARE(again.status, 429);
        QCOMPARE(again.error(), QStringLiteral("slow"));

        const QString code = relay->lastCode(email);
        QVERIFY(relay->output().join('\n').contains(code));
        const QJsonObject login{{QStringLiteral("email"), email},
                                {QStringLiteral("method"), QStringLiteral("code")},
                                {QStringLiteral("code"), code}};
        // The refused second request neither replaced nor cancelled the first code, which still
        // signs the user in.
        const Reply signedIn = relay->post(QStringLiteral("login"), login);
        QCOMPARE(signedIn.status, 200);
        const QJsonObject document = refresh(signedIn.cookie());
        QCOMPARE(document.value(QStringLiteral("user")).toObject().value(QStringLiteral("email")).toString(), email);
        // The same body again fails, as a successful sign-in spends the code.
        QCOMPARE(relay->post(QStringLiteral("login"), login).error(), QStringLiteral("code"));
    }

    void codeForUnknownAddressSignsNobodyIn()
    {
        const QString email = QStringLiteral("stranger@example.com");
        // The request succeeds although nobody has this address, so asking for a code does not
        // tell whether an account exists. The difference only shows when the right code is used:
        // there is no account to sign in to.
        QCOMPARE(relay->post(QStringLiteral("code"), {{QStringLiteral("email"), email},
                                                      {QStringLiteral("purpose"), QStringLiteral("login")}}).status, 200);
        const Reply reply = relay->post(QStringLiteral("login"), {{QStringLiteral("email"), email},
                                                                  {QStringLiteral("method"), QStringLiteral("code")},
                                                                  {QStringLiteral("code"), relay->lastCode(email)}});
        QCOMPARE(reply.error(), QStringLiteral("credentials"));
        QVERIFY(reply.cookie().isEmpty());
    }

    void wrongGuessesDropTheCode()
    {
        // Sam is a seeded account. Its password sign-in, used by later tests, is not affected by a
        // dropped code.
        const QString email = QStringLiteral("sam@lumvark.dev");
        QCOMPARE(relay->post(QStringLiteral("code"), {{QStringLiteral("email"), email},
                                                      {QStringLiteral("purpose"), QStringLiteral("login")}}).status, 200);
        const QString code = relay->lastCode(email);
        // The guess must have six digits, so that it counts as an attempt at the code, and must
        // differ from the real one: 111111, or 222222 if 111111 was issued.
        const QString wrong = code == QLatin1String("111111") ? QStringLiteral("222222") : QStringLiteral("111111");
        // Each of the five wrong guesses gets the ordinary error, with no hint that the code is
        // about to go. The right code fails after them, which is the only sign that it was
        // dropped.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(relay->post(QStringLiteral("login"), {{QStringLiteral("email"), email},
                                                           {QStringLiteral("method"), QStringLiteral("code")},
                                                           {QStringLiteral("code"), wrong}}).error(),
                     QStringLiteral("code"));
        }
        QCOMPARE(relay->post(QStringLiteral("login"), {{QStringLiteral("email"), email},
                                                       {QStringLiteral("method"), QStringLiteral("code")},
                                                       {QStringLiteral("code"), code}}).error(),
                 QStringLiteral("code"));
    }

    void codeRequestRejected_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        // Besides a bad address and an unknown purpose, a known purpose is refused where the
        // relay's flags do not offer it: "register" without --otp, and "login" with
        // --no-code-login.
        QTest::newRow("malformed address") << QStringList() << QJsonObject{{"email", "x@"}, {"purpose", "login"}} << "email";
        QTest::newRow("unknown purpose") << QStringList() << QJsonObject{{"email", "a@b.co"}, {"purpose", "reset"}}
                                         << "invalid";
        QTest::newRow("register code without otp") << QStringList()
                                                   << QJsonObject{{"email", "a@b.co"}, {"purpose", "register"}} << "invalid";
        QTest::newRow("login code when not offered") << QStringList{QStringLiteral("--no-code-login")}
                                                     << QJsonObject{{"email", "a@b.co"}, {"purpose", "login"}} << "invalid";
    }

    void codeRequestRejected()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        DevRelayProcess own(arguments);
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        const Reply reply = own.post(QStringLiteral("code"), body);
        QVERIFY(reply.status >= 400);
        QCOMPARE(reply.error(), error);
        // A refusal must come before a code is made. Had one been stored, it could still be used
        // although the request failed.
        QVERIFY(own.lastCode(body.value(QStringLiteral("email")).toString()).isEmpty());
    }

    void testHookNeedsItsFlag()
    {
        // The second argument, false, starts the relay without its test hooks.
        DevRelayProcess own({}, false);
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        // A code is issued first, so the 404 below means that the hook is absent and not that
        // there was no code to return.
        QCOMPARE(own.post(QStringLiteral("code"), {{QStringLiteral("email"), QStringLiteral("a@b.co")},
                                                   {QStringLiteral("purpose"), QStringLiteral("login")}}).status, 200);
        const Reply hook = own.post(QStringLiteral("_test/code"), {{QStringLiteral("email"), QStringLiteral("a@b.co")}});
        QCOMPARE(hook.status, 404);
        QVERIFY(!hook.json.contains(QStringLiteral("code")));
    }

    void authRequired_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cookie");
        // Each path that needs a session is tried with no cookie and with a value the relay never
        // issued. Both must look the same to the caller.
        for (const char *path : {"logout", "state", "prefs", "share", "rename"}) {
            QTest::addRow("%s without cookie", path) << QString::fromLatin1(path) << QString();
            QTest::addRow("%s with unknown cookie", path) << QString::fromLatin1(path) << QStringLiteral("forged");
        }
    }

    void authRequired()
    {
        QFETCH(QString, path);
        QFETCH(QString, cookie);
        // This body is not a valid one for every path: "rename" would lack its title and "prefs"
        // its object. The answer is still 401 and not 400, so the session is checked before the
        // body.
        const Reply reply = relay->post(path, refreshBody({}, {}, {}), cookie);
        QCOMPARE(reply.status, 401);
        // The whole object is compared, which rules out any further field that would tell a caller
        // without a session more.
        QCOMPARE(reply.json, QJsonObject({{QStringLiteral("error"), QStringLiteral("auth")}}));
    }

    void malformedRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Three groups: bodies that are not a JSON object give 400, paths that match no call
        // exactly give 404, and methods other than POST give 405. An empty body is refused too, so
        // a call without parameters still sends {}.
        QTest::newRow("array body") << QByteArray("POST") << "info" << QByteArray("[]") << 400;
        QTest::newRow("string body") << QByteArray("POST") << "info" << QByteArray("\"x\"") << 400;
        QTest::newRow("number body") << QByteArray("POST") << "login" << QByteArray("1") << 400;
        QTest::newRow("empty body") << QByteArray("POST") << "info" << QByteArray() << 400;
        QTest::newRow("broken JSON") << QByteArray("POST") << "info" << QByteArray("{\"s\":") << 400;
        QTest::newRow("unknown path") << QByteArray("POST") << "nothing" << QByteArray("{}") << 404;
        QTest::newRow("trailing slash") << QByteArray("POST") << "info/" << QByteArray("{}") << 404;
        QTest::newRow("two segments") << QByteArray("POST") << "info/more" << QByteArray("{}") << 404;
        QTest::newRow("no path") << QByteArray("POST") << "" << QByteArray("{}") << 404;
        QTest::newRow("GET") << QByteArray("GET") << "info" << QByteArray() << 405;
        QTest::newRow("PUT") << QByteArray("PUT") << "info" << QByteArray("{}") << 405;
        QTest::newRow("DELETE") << QByteArray("DELETE") << "state" << QByteArray() << 405;
    }

    void malformedRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // send() passes method, path and bytes as they are. The valid cookie keeps a missing
        // session from being the reason for a refusal.
        const Reply reply = relay->send(method, path, body, demoCookie);
        QCOMPARE(reply.status, status);
        // Refusals keep to the same envelope as successes, so a client can parse every answer as
        // an object.
        QVERIFY2(reply.isObject, reply.body.constData());
        QCOMPARE(reply.error(), QStringLiteral("invalid"));
    }

    void bodySizeLimit()
    {
        // Up to 16 MB is taken (a send with attachments is about 8.5 MB)...
        QJsonObject big = refreshBody({}, {}, {});
        // The pad is a field the relay does not know. It makes the body a little over 12 MB, and
        // the request must still be answered as if it were not there.
        big.insert(QStringLiteral("pad"), QString(12 * 1024 * 1024, QLatin1Char('a')));
        const Reply taken = relay->post(QStringLiteral("state"), big, demoCookie);
        QCOMPARE(taken.status, 200);
        // ...and more is refused with a JSON answer.
        const Reply refused = relay->send("POST", QStringLiteral("state"),
                                          QByteArray(16 * 1024 * 1024 + 1, ' '), demoCookie);
        // The body is one byte above 16 * 1024 * 1024 and consists of blanks, which are not valid
        // JSON. Getting 413 and not 400 shows that the size is judged before the content.
        QCOMPARE(refused.status, 413);
        QCOMPARE(refused.error(), QStringLiteral("invalid"));
    }

    void refreshAndUnchanged()
    {
        const QJsonObject first = refresh(demoCookie);
        const QString s = first.value(QStringLiteral("s")).toString();
        const QString revision = first.value(QStringLiteral("revision")).toString();
        QVERIFY(!s.isEmpty());
        QVERIFY(first.value(QStringLiteral("revision")).isString());
        QVERIFY(!revision.isEmpty());
        // With no chat asked for, "t" is "" and there are no messages; the fields are still
        // present.
        QCOMPARE(first.value(QStringLiteral("t")).toString(), QString());
        QCOMPARE(first.value(QStringLiteral("messages")).toArray().size(), 0);
        QVERIFY(!first.contains(QStringLiteral("unchanged")));

        // Same space, same chat, same revision: the answer is the flag and nothing else. This
        // holds because the shared relay's clock stands still and nothing was changed in between.
        const Reply same = relay->post(QStringLiteral("state"), refreshBody(s, {}, revision), demoCookie);
        QCOMPARE(same.status, 200);
        QCOMPARE(same.json, QJsonObject({{QStringLiteral("unchanged"), true}}));

        // Another chat is another document, whatever revision the client still holds.
        const QString t = chatId(first, QStringLiteral("Fix the flaky sign-in test"));
        QVERIFY(!t.isEmpty());
        // Sends the revision of the document without a chat. It must not count as current for one
        // with a chat, or the client would keep showing no messages.
        const QJsonObject withChat = refresh(demoCookie, s, t, revision);
        QCOMPARE(withChat.value(QStringLiteral("t")).toString(), t);
        QVERIFY(withChat.value(QStringLiteral("revision")).toString() != revision);
        const QJsonArray messages = withChat.value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().toObject().value(QStringLiteral("state")).toString(), QStringLiteral("done"));

        // Another user's session never matches this revision either.
        const QString other = newAccount(QStringLiteral("revision.other@example.com"));
        QVERIFY(!relay->post(QStringLiteral("state"), refreshBody({}, {}, revision), other)
                     .json.contains(QStringLiteral("unchanged")));

        // A chat that is not there comes back as "" with no messages.
        const QJsonObject missing = refresh(demoCookie, s, QStringLiteral("c-none"));
        QCOMPARE(missing.value(QStringLiteral("t")).toString(), QString());
        QVERIFY(missing.value(QStringLiteral("messages")).toArray().isEmpty());
    }

    void spaceSwitchIsAlwaysWhole()
    {
        const QJsonObject home = refresh(demoCookie);
        const QString team = teamSpace(home);
        QVERIFY(!team.isEmpty());

        // The switch carries only "s"; the answer is the whole document of that space.
        const Reply switched = relay->post(QStringLiteral("state"), {{QStringLiteral("s"), team}}, demoCookie);
        QCOMPARE(switched.status, 200);
        const QJsonObject doc = switched.json;
        QCOMPARE(doc.value(QStringLiteral("s")).toString(), team);
        QCOMPARE(doc.value(QStringLiteral("owner")).toBool(), true);
        // The signed-in user owns the team space and the demo data fills all four lists. An empty
        // one means that the owner's view lost something.
        for (const char *list : {"alerts", "requests", "invites", "members"})
            QVERIFY2(!doc.value(QLatin1String(list)).toArray().isEmpty(), list);
        QVERIFY(!doc.contains(QStringLiteral("unchanged")));
        // A repeated switch with the same revision still gets everything.
        QJsonObject again{{QStringLiteral("s"), team}, {QStringLiteral("revision"), doc.value(QStringLiteral("revision"))}};
        // The revision is current, but without "conditional" the relay must not answer
        // "unchanged": after a switch the client holds another space's data and needs the full
        // document.
        QVERIFY(relay->post(QStringLiteral("state"), again, demoCookie).json.contains(QStringLiteral("threads")));

        // A space the user cannot see falls back to the personal one.
        const QJsonObject fallback = relay->post(QStringLiteral("state"), {{QStringLiteral("s"), QStringLiteral("sp-unknown")}},
                                                 demoCookie).json;
        // An unknown space is no error. The answer's "s" names the space actually shown, so a
        // client has to take it from there and not from its request.
        QCOMPARE(fallback.value(QStringLiteral("s")), home.value(QStringLiteral("s")));
        const QString stranger = newAccount(QStringLiteral("stranger.switch@example.com"));
        // The team space exists this time, but the stranger is not a member. The result is the
        // same fallback, so the answer does not tell an existing space from an unknown one.
        const QJsonObject theirs = relay->post(QStringLiteral("state"), {{QStringLiteral("s"), team}}, stranger).json;
        QVERIFY(theirs.value(QStringLiteral("s")).toString() != team);
        QVERIFY(!theirs.value(QStringLiteral("s")).toString().isEmpty());
    }

    void documentShape()
    {
        const QJsonObject doc = refresh(demoCookie);
        // Asking for the type and not the value makes a missing or null field fail, where
        // toString() would quietly give "".
        for (const char *key : {"s", "t", "revision"})
            QVERIFY2(doc.value(QLatin1String(key)).isString(), key);
        QVERIFY(doc.value(QStringLiteral("owner")).isBool());
        QVERIFY(doc.value(QStringLiteral("user")).toObject().value(QStringLiteral("prefs")).isObject());
        for (const char *list : {"spaces", "projects", "threads", "devices", "messages", "alerts", "requests",
                                 "invites", "members", "stats", "daily"})
            QVERIFY2(allObjects(doc.value(QLatin1String(list))), list);
        // The team lists belong to a team space's owner; a personal space has none.
        for (const char *list : {"alerts", "requests", "invites", "members"})
            QVERIFY2(doc.value(QLatin1String(list)).toArray().isEmpty(), list);

        const QJsonArray devices = doc.value(QStringLiteral("devices")).toArray();
        // The demo data must also show a device that is offline, or that state would never appear
        // in the client.
        QVERIFY(std::any_of(devices.begin(), devices.end(), [](const QJsonValue &d) { return !d[QStringLiteral("online")].toBool(); }));
        QJsonObject online;
        // Picks a device on which a chat could be started: online, and with the right to create.
        // Its agents are examined in detail below.
        for (const QJsonValue &d : devices) {
            if (d[QStringLiteral("online")].toBool() && d[QStringLiteral("canCreate")].toBool())
                online = d.toObject();
        }
        QVERIFY(!online.isEmpty());
        const QJsonArray agents = online.value(QStringLiteral("agents")).toArray();
        QVERIFY(!findBy(agents, QStringLiteral("id"), QStringLiteral("codex")).isEmpty());
        QVERIFY(!findBy(agents, QStringLiteral("id"), QStringLiteral("opencode")).isEmpty());
        // Not every model needs these abilities, so they are gathered over all agents and required
        // once at the end. Without them, attaching an image or choosing an effort could not be
        // tried with the demo data.
        bool imageModel = false, effortModel = false;
        for (const QJsonValue &a : agents) {
            const QJsonObject agent = a.toObject();
            QVERIFY(agent.value(QStringLiteral("enabled")).isBool());
            QVERIFY(allStrings(agent.value(QStringLiteral("skills"))));
            QVERIFY(allObjects(agent.value(QStringLiteral("windows"))));
            for (const QJsonValue &w : agent.value(QStringLiteral("windows")).toArray()) {
                QVERIFY(w[QStringLiteral("usedPercent")].isDouble());
                // In whole seconds, compared with this machine's clock: a usage window whose reset
                // already lies in the past would be stale demo data.
                QVERIFY(w[QStringLiteral("resetsAt")].toDouble() > QDateTime::currentSecsSinceEpoch());
                QVERIFY(w[QStringLiteral("windowDurationMins")].toInt() > 0);
            }
            for (const QJsonValue &m : agent.value(QStringLiteral("models")).toArray()) {
                QVERIFY(m[QStringLiteral("id")].isString());
                QVERIFY(allStrings(m[QStringLiteral("modalities")]));
                QVERIFY(allStrings(m[QStringLiteral("efforts")]));
                imageModel |= m[QStringLiteral("modalities")].toArray().contains(QStringLiteral("image"));
                effortModel |= !m[QStringLiteral("efforts")].toArray().isEmpty();
            }
        }
        QVERIFY(imageModel);
        QVERIFY(effortModel);

        const QJsonArray projects = doc.value(QStringLiteral("projects")).toArray();
        // Three kinds of project that the client shows differently; the demo data must contain at
        // least one of each.
        bool missing = false, temporary = false, usable = false;
        for (const QJsonValue &p : projects) {
            const QJsonObject meta = p[QStringLiteral("meta")].toObject();
            QVERIFY(allStrings(meta.value(QStringLiteral("files"))));
            QVERIFY(allStrings(meta.value(QStringLiteral("skills"))));
            missing |= meta.value(QStringLiteral("missing")).toBool();
            temporary |= p[QStringLiteral("temporary")].toBool();
            // All the conditions must meet in a single project: permanent, present on its device,
            // editable, and with both files and skills to offer.
            usable |= !p[QStringLiteral("temporary")].toBool() && !meta.value(QStringLiteral("missing")).toBool()
                && meta.value(QStringLiteral("edit")).toBool() && !meta.value(QStringLiteral("files")).toArray().isEmpty()
                && !meta.value(QStringLiteral("skills")).toArray().isEmpty();
        }
        QVERIFY(missing);
        QVERIFY(temporary);
        QVERIFY(usable);

        const QJsonArray threads = doc.value(QStringLiteral("threads")).toArray();
        const QStringList statuses = valuesOf(threads, QStringLiteral("status"));
        QVERIFY(statuses.contains(QStringLiteral("done")));
        QVERIFY(statuses.contains(QStringLiteral("cancelled")));
        // Starts at the largest value, so the first chat always passes. Two chats with the same
        // time may follow each other in either order.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QJsonValue &t : threads) {
            QVERIFY(t[QStringLiteral("id")].isString());
            QVERIFY(t[QStringLiteral("updated")].isDouble());
            QVERIFY(t[QStringLiteral("shared")].isBool());
            // A chat points to its project by id in "p", and the project has to be in the same
            // document, or the client could not place the chat.
            QVERIFY(findBy(projects, QStringLiteral("id"), t[QStringLiteral("p")].toString()).size() > 0);
            const qint64 updated = qint64(t[QStringLiteral("updated")].toDouble());
            QVERIFY2(updated <= previous, "threads are most recent first");
            previous = updated;
        }

        QVERIFY(!doc.value(QStringLiteral("stats")).toArray().isEmpty());
        for (const QJsonValue &row : doc.value(QStringLiteral("stats")).toArray()) {
            for (const char *key : {"n", "tokens", "today"})
                QVERIFY2(row[QLatin1String(key)].isDouble(), key);
        }
        const QJsonArray daily = doc.value(QStringLiteral("daily")).toArray();
        // One entry for each of seven days, with the newest first: the position in the list equals
        // the age in days. A day without runs would have to be listed as well to keep this true,
        // though the demo data has none.
        QCOMPARE(daily.size(), 7);
        for (int age = 0; age < 7; ++age) {
            QCOMPARE(daily[age][QStringLiteral("age")].toInt(), age);
            QVERIFY(daily[age][QStringLiteral("n")].toInt() > 0);
        }
    }

    void memberSeesOnlyTheirScope()
    {
        const QString team = teamSpace(refresh(demoCookie));
        // The seeded accounts share the demo password.
        const QString sam = relay->login(QStringLiteral("sam@lumvark.dev"), relay->demoPassword());
        QVERIFY(!sam.isEmpty());
        const QJsonObject doc = relay->post(QStringLiteral("state"), {{QStringLiteral("s"), team}}, sam).json;
        QCOMPARE(doc.value(QStringLiteral("s")).toString(), team);
        QCOMPARE(doc.value(QStringLiteral("owner")).toBool(), false);
        // Sam is a member and not the owner, so the owner's lists stay empty, though they must
        // still be sent.
        for (const char *list : {"alerts", "requests", "invites", "members"})
            QVERIFY2(doc.value(QLatin1String(list)).toArray().isEmpty(), list);
        // Granted one project: that project, its Mac without the right to create on it.
        QCOMPARE(valuesOf(doc.value(QStringLiteral("projects")).toArray(), QStringLiteral("name")),
                 QStringList{QStringLiteral("mobile-app")});
        const QJsonArray devices = doc.value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first()[QStringLiteral("canCreate")].toBool(), false);
        // Shared chats and their own; not the owner's private one in another project.
        const QStringList titles = valuesOf(doc.value(QStringLiteral("threads")).toArray(), QStringLiteral("title"));
        // This has to run before changesMoveTheRevision(), which renames "Token naming cleanup".
        // After that the last of these checks would pass for the wrong reason, because no chat has
        // the title any more.
        QVERIFY(titles.contains(QStringLiteral("Crash on launch on iOS 17")));
        QVERIFY(titles.contains(QStringLiteral("Plan the 3.0 navigation")));
        QVERIFY(titles.contains(QStringLiteral("Try a faster build script")));
        QVERIFY(!titles.contains(QStringLiteral("Token naming cleanup")));
        // Their private chat stays hidden from the owner.
        const QJsonObject owners = relay->post(QStringLiteral("state"), {{QStringLiteral("s"), team}}, demoCookie).json;
        // The rule holds in both directions: owning the space does not open a member's private
        // chats.
        QVERIFY(chatId(owners, QStringLiteral("Try a faster build script")).isEmpty());
        // Stats: the owner sees the space's runs, the member only their own.
        QVERIFY(doc.value(QStringLiteral("stats")).toArray().size()
                < owners.value(QStringLiteral("stats")).toArray().size());
    }

    void changesMoveTheRevision_data()
    {
        QTest::addColumn<QString>("what");
        // Both rename rows start with "rename", which the test uses to pick the call; only the
        // title differs. An empty title is a valid value and not an error.
        QTest::newRow("rename") << "rename";
        QTest::newRow("rename to empty") << "rename empty";
        QTest::newRow("share") << "share";
        QTest::newRow("prefs") << "prefs";
    }

    void changesMoveTheRevision()
    {
        QFETCH(QString, what);
        const QString team = teamSpace(refresh(demoCookie));
        const QJsonObject before = relay->post(QStringLiteral("state"), {{QStringLiteral("s"), team}}, demoCookie).json;
        const QString revision = before.value(QStringLiteral("revision")).toString();
        // Found by id, since the first row gives this chat another title and the rows after it
        // need the same chat.
        const QString t = teamChat;
        QVERIFY(!findBy(before.value(QStringLiteral("threads")).toArray(), QStringLiteral("id"), t).isEmpty());
        // The share row flips whatever flag the chat has now. Setting a fixed value could change
        // nothing, and then the revision would rightly stay the same.
        const bool wasShared = findBy(before.value(QStringLiteral("threads")).toArray(), QStringLiteral("id"), t)
                                   .value(QStringLiteral("shared")).toBool();
        // The blanks around the title are expected back unchanged, so the relay stores what it
        // gets and any trimming is up to the client.
        const QString title = what == QLatin1String("rename empty") ? QString() : QStringLiteral("  Tokens, renamed  ");
        // The time in milliseconds makes this object differ from whatever was saved before, so
        // saving it is a real change.
        const QJsonObject prefs{{QStringLiteral("theme"), QStringLiteral("light")},
                                {QStringLiteral("pins"), QJsonArray{t}},
                                {QStringLiteral("revisionCase"), QString::number(QDateTime::currentMSecsSinceEpoch())}};

        Reply reply;
        if (what.startsWith(QLatin1String("rename")))
            reply = relay->post(QStringLiteral("rename"), {{QStringLiteral("s"), team}, {QStringLiteral("t"), t},
                                                           {QStringLiteral("title"), title}}, demoCookie);
        else if (what == QLatin1String("share"))
            reply = relay->post(QStringLiteral("share"), {{QStringLiteral("s"), team}, {QStringLiteral("t"), t},
                                                          {QStringLiteral("shared"), !wasShared}}, demoCookie);
        else
            reply = relay->post(QStringLiteral("prefs"), {{QStringLiteral("s"), team},
                                                          {QStringLiteral("user"), before[QStringLiteral("user")][QStringLiteral("id")]},
                                                          {QStringLiteral("prefs"), prefs}}, demoCookie);
        QCOMPARE(reply.status, 200);
        // A change is confirmed with an empty object only. Its effect shows in the next state
        // document, which is fetched next.
        QCOMPARE(reply.json, QJsonObject());

        // Polls with the revision from before the change, as a client would. "unchanged" here
        // would leave it showing old data for good.
        const Reply after = relay->post(QStringLiteral("state"), refreshBody(team, {}, revision), demoCookie);
        QVERIFY(!after.json.contains(QStringLiteral("unchanged")));
        QVERIFY(after.json.value(QStringLiteral("revision")).toString() != revision);
        const QJsonObject chat = findBy(after.json.value(QStringLiteral("threads")).toArray(), QStringLiteral("id"), t);
        if (what.startsWith(QLatin1String("rename")))
            QCOMPARE(chat.value(QStringLiteral("title")).toString(), title);
        else if (what == QLatin1String("share"))
            QCOMPARE(chat.value(QStringLiteral("shared")).toBool(), !wasShared);
        else
            QCOMPARE(after.json[QStringLiteral("user")][QStringLiteral("prefs")].toObject(), prefs);
    }

    void prefsAreKeptVerbatim()
    {
        // An account of its own, so the odd values below never reach the demo account that other
        // tests read.
        const QString cookie = newAccount(QStringLiteral("prefs.owner@example.com"));
        const QString user = refresh(cookie)[QStringLiteral("user")][QStringLiteral("id")].toString();
        // Covers what might be altered on the way: numbers, booleans, an empty list, an id of a
        // project that does not exist here, a key the relay does not know and text beyond ASCII.
        // The relay is only a store for this object and must not sort out or correct any of it.
        const QJsonObject prefs{{QStringLiteral("theme"), QStringLiteral("auto")},
                                {QStringLiteral("color"), 5},
                                {QStringLiteral("quiet"), true},
                                {QStringLiteral("lang"), QStringLiteral("zh")},
                                {QStringLiteral("folded"), QJsonArray{QStringLiteral("pj-elsewhere")}},
                                {QStringLiteral("projectOrder"), QJsonArray()},
                                {QStringLiteral("key"), QStringLiteral("mod")},
                                {QStringLiteral("unknown"), QStringLiteral("kept as is · 保留")}};
        // No space is named in the request, as the preferences do not depend on one.
        QCOMPARE(relay->post(QStringLiteral("prefs"), {{QStringLiteral("user"), user}, {QStringLiteral("prefs"), prefs}},
                             cookie).status, 200);
        QCOMPARE(refresh(cookie)[QStringLiteral("user")][QStringLiteral("prefs")].toObject(), prefs);

        // The object belongs to the user, not to a space, and to nobody else.
        const QJsonObject demoPrefs = refresh(demoCookie)[QStringLiteral("user")][QStringLiteral("prefs")].toObject();
        QVERIFY(demoPrefs != prefs);
    }

    void prefsRejected_data()
    {
        QTest::addColumn<QString>("userKind");
        QTest::addColumn<QJsonValue>("prefs");
        QTest::addColumn<QString>("error");
        // User ids are not known until the test has signed in, so the rows name a kind and the
        // test turns it into an id: "self" for the new account, "other" for the demo user, "none"
        // to leave the field out.
        QTest::newRow("another user") << "other" << QJsonValue(QJsonObject{{"theme", "light"}}) << "denied";
        QTest::newRow("no user") << "none" << QJsonValue(QJsonObject{{"theme", "light"}}) << "denied";
        QTest::newRow("prefs not an object") << "self" << QJsonValue(QJsonArray{1}) << "invalid";
        QTest::newRow("prefs missing") << "self" << QJsonValue() << "invalid";
        // Sent back a level or two deeper inside every state document, such prefs would
        // leave the user's clients unable to read their state.
        QTest::newRow("nested 17 deep") << "self" << QJsonValue(nested(17)) << "invalid";
        QTest::newRow("nested 200 deep") << "self" << QJsonValue(nested(200)) << "invalid";
        // One byte above the limit, 65537 in all. prefsAtTheLimitsAreKept() covers the largest
        // size that passes.
        QTest::newRow("over 64 KB") << "self" << QJsonValue(prefsOfSize(64 * 1024 + 1)) << "invalid";
    }

    void prefsAtTheLimitsAreKept_data()
    {
        QTest::addColumn<QJsonObject>("prefs");
        // The counterparts of the rejected rows: 16 levels and exactly 65536 bytes still pass, so
        // both limits are inclusive.
        QTest::newRow("16 deep") << nested(16);
        QTest::newRow("64 KB") << prefsOfSize(64 * 1024);
    }

    void prefsAtTheLimitsAreKept()
    {
        QFETCH(QJsonObject, prefs);
        const QString cookie = newAccount(QStringLiteral("limits.%1@example.com").arg(QString::fromLatin1(QTest::currentDataTag())).remove(' '));
        const QString user = refresh(cookie)[QStringLiteral("user")][QStringLiteral("id")].toString();
        QCOMPARE(relay->post(QStringLiteral("prefs"), {{QStringLiteral("user"), user}, {QStringLiteral("prefs"), prefs}},
                             cookie).status, 200);
        // The limits apply to the preferences alone. Wrapped in the state document they lie deeper
        // still, and must come back complete all the same.
        QCOMPARE(refresh(cookie)[QStringLiteral("user")][QStringLiteral("prefs")].toObject(), prefs);
    }

    void prefsRejected()
    {
        QFETCH(QString, userKind);
        QFETCH(QJsonValue, prefs);
        QFETCH(QString, error);
        const QString cookie = newAccount(QStringLiteral("prefs.%1@example.com").arg(QString::fromLatin1(QTest::currentDataTag())).remove(' '));
        // Both accounts are read before the attempt, to have something to compare with afterwards.
        const QJsonObject before = refresh(cookie);
        const QString self = before[QStringLiteral("user")][QStringLiteral("id")].toString();
        const QJsonObject demo = refresh(demoCookie);
        const QString other = demo[QStringLiteral("user")][QStringLiteral("id")].toString();
        const QJsonValue demoPrefs = demo[QStringLiteral("user")][QStringLiteral("prefs")];
        QJsonObject body;
        // The "none" row leaves the user out altogether. That is refused, not taken to mean the
        // session's own user, so a client that has switched accounts cannot save to the wrong one
        // by accident.
        if (userKind != QLatin1String("none"))
            body.insert(QStringLiteral("user"), userKind == QLatin1String("self") ? self : other);
        if (!prefs.isUndefined())
            body.insert(QStringLiteral("prefs"), prefs);
        const Reply reply = relay->post(QStringLiteral("prefs"), body, cookie);
        QVERIFY(reply.status >= 400);
        QCOMPARE(reply.error(), error);
        // A refusal must leave everything as it was. The caller's preferences are compared, and
        // the demo user's too, since the "another user" row aims at those.
        QCOMPARE(refresh(cookie)[QStringLiteral("user")][QStringLiteral("prefs")], before[QStringLiteral("user")][QStringLiteral("prefs")]);
        QCOMPARE(refresh(demoCookie)[QStringLiteral("user")][QStringLiteral("prefs")], demoPrefs);
    }

    void renameAndShareRights_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("error");
        // Seeing a chat is not enough to change it: a rename takes the chat's own user, even from
        // the owner of the space. Sharing is refused where nobody could see the result, in a
        // personal space, and for temporary chats. An unknown chat is "denied" as well, which does
        // not tell it from a hidden one.
        QTest::newRow("rename someone else's shared chat") << "demo" << "rename" << "Crash on launch on iOS 17" << "denied";
        QTest::newRow("member renames the owner's chat") << "sam" << "rename" << "Plan the 3.0 navigation" << "denied";
        QTest::newRow("share in a personal space") << "demo" << "share" << "Fix the flaky sign-in test" << "denied";
        QTest::newRow("share a temporary chat") << "demo" << "share" << "Quick regex question" << "denied";
        QTest::newRow("rename an unknown chat") << "demo" << "rename" << "" << "denied";
        QTest::newRow("stranger renames a chat") << "stranger" << "rename" << "Fix the flaky sign-in test" << "denied";
    }

    void renameAndShareRights()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QString, chat);
        QFETCH(QString, error);
        const QString team = teamSpace(refresh(demoCookie));
        // A row's chat can be in the demo user's personal space or in the team space, so both are
        // searched, the personal one first.
        QString t = chatId(refresh(demoCookie), chat);
        if (t.isEmpty())
            t = chatId(relay->post(QStringLiteral("state"), {{QStringLiteral("s"), team}}, demoCookie).json, chat);
        // Without this, a mistyped title would send an empty id, which would be refused too, and
        // the row would pass without testing anything.
        if (!chat.isEmpty())
            QVERIFY(!t.isEmpty());
        QString cookie = demoCookie;
        if (who == QLatin1String("sam"))
            cookie = relay->login(QStringLiteral("sam@lumvark.dev"), relay->demoPassword());
        else if (who == QLatin1String("stranger"))
            cookie = newAccount(QStringLiteral("renamer@example.com"));
        // One body serves both calls, as each finds its own field in it: "title" for rename,
        // "shared" for share. Both are of the right type, so the refusal can only be about rights.
        const Reply reply = relay->post(path, {{QStringLiteral("t"), chat.isEmpty() ? QStringLiteral("c-none") : t},
                                               {QStringLiteral("title"), QStringLiteral("Mine now")},
                                               {QStringLiteral("shared"), true}}, cookie);
        QCOMPARE(reply.status, 403);
        QCOMPARE(reply.error(), error);
    }

    void mistypedChangeBodies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // Each row has a single field missing or of the wrong type. Nothing is converted: the
        // string "true" is no flag and the number 7 is no title and no chat id.
        QTest::newRow("rename without title") << "rename" << QJsonObject{{"t", "c0a00"}};
        QTest::newRow("rename with a numeric title") << "rename" << QJsonObject{{"t", "c0a00"}, {"title", 7}};
        QTest::newRow("share with a string flag") << "share" << QJsonObject{{"t", "c0a00"}, {"shared", "true"}};
        QTest::newRow("share with a numeric chat") << "share" << QJsonObject{{"t", 7}, {"shared", true}};
    }

    void mistypedChangeBodies()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        const Reply reply = relay->post(path, body, demoCookie);
        // 400 and not 403, which sets a malformed request apart from one that is not permitted.
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.error(), QStringLiteral("invalid"));
    }

    void logoutEndsOnlyThatSession()
    {
        // Two sessions of the same user, both separate from demoCookie, which the remaining tests
        // still need.
        const QString first = relay->login(relay->demoEmail(), relay->demoPassword());
        const QString second = relay->login(relay->demoEmail(), relay->demoPassword());
        const Reply out = relay->post(QStringLiteral("logout"), {{QStringLiteral("s"), QString()}}, first);
        QCOMPARE(out.status, 200);
        QCOMPARE(out.json, QJsonObject());
        // The session is dead on the relay's side. Sending the old cookie again gets the same
        // answer as a made-up one.
        const Reply after = relay->post(QStringLiteral("state"), refreshBody({}, {}, {}), first);
        QCOMPARE(after.status, 401);
        QCOMPARE(after.error(), QStringLiteral("auth"));
        // Logging out twice is not a silent success, because logout itself needs a live session.
        QCOMPARE(relay->post(QStringLiteral("logout"), {}, first).error(), QStringLiteral("auth"));
        // The user's other sessions stay signed in.
        QCOMPARE(relay->post(QStringLiteral("state"), refreshBody({}, {}, {}), second).status, 200);
    }

    void concurrentRequests()
    {
        // Used directly because DevRelayProcess::post() returns only once its reply is there, and
        // so cannot have several requests under way.
        QNetworkAccessManager manager;
        QList<QNetworkReply *> replies;
        // Every third request is an "info", so 8 of the 24 are light and 16 ask for a whole state
        // document.
        for (int i = 0; i < 24; ++i) {
            QNetworkRequest request(QUrl(relay->origin() + QStringLiteral("/api/") + (i % 3 ? "state" : "info")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            // The relay refuses any request without this header, as foreignRequestsDenied()
            // checks.
            request.setRawHeader("X-Lumvark", "1");
            request.setRawHeader("Cookie", "lv=" + demoCookie.toLatin1());
            replies.append(manager.post(request, QJsonDocument(refreshBody({}, {}, {})).toJson()));
        }
        for (QNetworkReply *reply : replies) {
            // Waiting for one reply runs the event loop, in which later ones may finish as well.
            // Their signal is then already past, and a spy set up now would wait in vain until its
            // timeout.
            if (!reply->isFinished()) {
                QSignalSpy finished(reply, &QNetworkReply::finished);
                QVERIFY(finished.wait(20000));
            }
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QVERIFY(QJsonDocument::fromJson(reply->readAll()).isObject());
            reply->deleteLater();
        }
    }

    void runningReplyFinishes()
    {
        // A relay of its own, whose clock moves only when the test says: the seeded replies
        // start when the demo account signs in, and no phase can pass between two polls.
        DevRelayProcess own({QStringLiteral("--test-clock")});
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        const QString cookie = own.login(own.demoEmail(), own.demoPassword());
        const QJsonObject start = own.post(QStringLiteral("state"), refreshBody({}, {}, {}), cookie).json;
        QVERIFY(start[QStringLiteral("user")][QStringLiteral("prefs")][QStringLiteral("alerts")].toBool());
        const QString t = chatId(start, QStringLiteral("Add a dark mode toggle"));
        const QJsonObject chat = findBy(start.value(QStringLiteral("threads")).toArray(), QStringLiteral("id"), t);
        QCOMPARE(chat.value(QStringLiteral("status")).toString(), QStringLiteral("running"));
        // Remembered because finishing the reply must move the chat's time forward.
        const qint64 updated = qint64(chat.value(QStringLiteral("updated")).toDouble());
        const QJsonArray queued = start.value(QStringLiteral("threads")).toArray();
        QVERIFY(valuesOf(queued, QStringLiteral("status")).contains(QStringLiteral("queued")));
        // The runs of the day are spread over several rows, so their sum is compared with the sum
        // after the reply is done.
        qint64 runsToday = 0;
        for (const QJsonValue &row : start.value(QStringLiteral("stats")).toArray())
            runsToday += row[QStringLiteral("today")].toInteger();

        // While the clock stands still, nothing changes.
        const QString still = start.value(QStringLiteral("revision")).toString();
        // Proves that the documents below change through the advanced clock and not by themselves.
        QCOMPARE(own.post(QStringLiteral("state"), refreshBody({}, {}, still), cookie).json,
                 QJsonObject({{QStringLiteral("unchanged"), true}}));

        // Poll the way the client does while a reply runs, 0.35 s of relay time apart.
        QStringList states;
        // `states` and `revisions` get one entry per document received, not per poll, so the
        // sequence of states can be judged afterwards.
        QStringList revisions;
        QString revision;
        QJsonObject last;
        // The bound of 100 steps is 35 s of relay time. No step waits in real time, so even a
        // reply that never finishes makes the test fail quickly.
        for (int step = 0; step < 100; ++step) {
            const Reply reply = own.post(QStringLiteral("state"), refreshBody({}, t, revision), cookie);
            QCOMPARE(reply.status, 200);
            // An "unchanged" answer carries no data, so the last document and its revision are
            // kept for the next poll.
            if (!reply.json.contains(QStringLiteral("unchanged"))) {
                last = reply.json;
                revision = last.value(QStringLiteral("revision")).toString();
                // Compared with all earlier revisions, not only the last: if one came back, a
                // client holding it would be told "unchanged" while its document was out of date.
                QVERIFY2(!revisions.contains(revision), "a new document has a new revision");
                revisions.append(revision);
                const QJsonObject message = last.value(QStringLiteral("messages")).toArray().last().toObject();
                states.append(message.value(QStringLiteral("state")).toString());
                if (states.last() == QLatin1String("done"))
                    break;
            }
            // The clock is moved after every poll that was not the last, also after "unchanged";
            // otherwise the same answer would repeat until the loop runs out.
            QVERIFY(own.advanceClock(350));
        }
        // The list cannot be empty here: the first poll sends no revision and so gets a whole
        // document, while the reply is still running.
        QCOMPARE(states.first(), QStringLiteral("running"));
        // At least two documents must show the text growing. A reply that jumps from running to
        // done would not exercise the client's streaming view.
        QVERIFY(states.count(QStringLiteral("streaming")) >= 2);
        QCOMPARE(states.last(), QStringLiteral("done"));
        const QJsonObject done = findBy(last.value(QStringLiteral("threads")).toArray(), QStringLiteral("id"), t);
        QCOMPARE(done.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
        QVERIFY(qint64(done.value(QStringLiteral("updated")).toDouble()) > updated);
        // The chat has just been updated, so it must have moved to the top of the list, which is
        // sorted by time.
        QCOMPARE(last.value(QStringLiteral("threads")).toArray().first().toObject().value(QStringLiteral("id")).toString(), t);
        QVERIFY(!last.value(QStringLiteral("messages")).toArray().last()[QStringLiteral("reply")].toString().isEmpty());
        qint64 runsTodayAfter = 0;
        for (const QJsonValue &row : last.value(QStringLiteral("stats")).toArray())
            runsTodayAfter += row[QStringLiteral("today")].toInteger();
        // The finished reply counts as exactly one run today, neither missed nor counted once per
        // phase.
        QCOMPARE(runsTodayAfter, runsToday + 1);
    }

    void clockHookNeedsItsFlag()
    {
        DevRelayProcess own;
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        // Without --test-clock the hook must look like any unknown path.
        QCOMPARE(own.post(QStringLiteral("_test/clock"), {{QStringLiteral("advance"), 1000}}).status, 404);
        // The shared relay does have the flag. Advancing by 0 shows that the hook works there
        // without moving the clock the other tests rely on.
        QVERIFY(relay->advanceClock(0));
    }

    // The HTTP layer ---------------------------------------------------------------------

    void foreignRequestsDenied_data()
    {
        QTest::addColumn<QByteArray>("host");      // PORT stands for the relay's port
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        const QByteArray own = "127.0.0.1:PORT";
        const QByteArray marked = "X-Lumvark: 1\r\n";
        QTest::newRow("as the client sends it") << own << marked << 200;
        // What a web page can post from a browser: no custom header.
        QTest::newRow("no X-Lumvark") << own << QByteArray() << 403;
        // Only the exact value 1 counts; the header being there is not enough.
        QTest::newRow("X-Lumvark 0") << own << QByteArray("X-Lumvark: 0\r\n") << 403;
        QTest::newRow("X-Lumvark true") << own << QByteArray("X-Lumvark: true\r\n") << 403;
        // What a rebound DNS name or another listener sends.
        QTest::newRow("rebound name") << QByteArray("attacker.example:PORT") << marked << 403;
        // The name leads to the same machine, but the Host header must match the address and port
        // of the relay's origin literally.
        QTest::newRow("localhost") << QByteArray("localhost:PORT") << marked << 403;
        QTest::newRow("no port") << QByteArray("127.0.0.1") << marked << 403;
        QTest::newRow("another port") << QByteArray("127.0.0.1:1") << marked << 403;
    }

    void foreignRequestsDenied()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        const QByteArray port = QByteArray::number(QUrl(relay->origin()).port());
        // Rows without PORT go out unchanged. The raw exchange is needed because an HTTP client
        // fills in the Host header from the URL.
        const QByteArray response = exchange(relay->origin(), rawPost(host.replace("PORT", port), headers));
        QCOMPARE(statusOf(response), status);
        // Every refusal has the same body, so it does not tell which header was wrong. The
        // accepted row is recognised by a field of the real "info" answer.
        if (status == 403)
            QCOMPARE(bodyOf(response), QJsonObject({{QStringLiteral("error"), QStringLiteral("denied")}}));
        else
            QVERIFY(bodyOf(response).contains(QStringLiteral("otp")));
    }

    void foreignSignInSetsNoCookie()
    {
        // A form a web page posts to /api/login: right password, no X-Lumvark.
        const QByteArray port = QByteArray::number(QUrl(relay->origin()).port());
        // The credentials are right, so the missing header is the only thing left to refuse.
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("email"), relay->demoEmail()},
                                                          {QStringLiteral("password"), relay->demoPassword()}})
                                    .toJson(QJsonDocument::Compact);
        // A browser sends text/plain across origins without asking the server first, so the
        // request itself would arrive. That is why the header check has to come before the
        // sign-in.
        const QByteArray response = exchange(relay->origin(),
            "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nContent-Type: text/plain\r\n"
            "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QCOMPARE(statusOf(response), 403);
        // The status alone is not enough: a browser would store a cookie from a 403 answer just
        // the same.
        QVERIFY(!response.contains("Set-Cookie"));
    }

    void secondRelayOnABusyPortExits()
    {
        // The port is known to be taken, as the shared relay is listening on it.
        const QString port = QString::number(QUrl(relay->origin()).port());
        QProcess second;
        // Started as a plain process, because here the failing start is the expected result and
        // its exit code and output are what is checked.
        second.start(relayBinary(), {QStringLiteral("--port"), port});
        QVERIFY(second.waitForFinished(10000));
        // A crash would also end the process, so the normal exit is checked before its code.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QByteArray error = second.readAllStandardError();
        QVERIFY2(error.contains("already in use"), error.constData());
        // A script waiting for this word would otherwise go on to use a relay that is not there.
        QVERIFY(!second.readAllStandardOutput().contains("listening"));
        // Every request still reaches the first relay.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(relay->post(QStringLiteral("state"), refreshBody({}, {}, {}), demoCookie).status, 200);
    }

    void chunkedBodyRefusedBeforeReading()
    {
        // The start of an endless chunked upload: the answer comes without waiting for more.
        const QByteArray port = QByteArray::number(QUrl(relay->origin()).port());
        // The chunk size 10 is hexadecimal, so 16 bytes are announced, and the closing chunk of
        // size 0 never comes. A relay that waited for the end of the body would give no answer
        // within the 3 s allowed. 411 asks the client for a Content-Length.
        const QByteArray response = exchange(relay->origin(),
            "POST /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nX-Lumvark: 1\r\n"
            "Content-Type: application/json\r\nCookie: lv=" + demoCookie.toLatin1() + "\r\n"
            "Transfer-Encoding: chunked\r\n\r\n10\r\n{\"s\":\"\",\"pad\":\"\r\n", 3000);
        QCOMPARE(statusOf(response), 411);
        QCOMPARE(bodyOf(response), QJsonObject({{QStringLiteral("error"), QStringLiteral("invalid")}}));
        // The abandoned upload must not block or end the relay.
        QCOMPARE(relay->post(QStringLiteral("info")).status, 200);
    }

    void slowClientsDoNotStarveInfo()
    {
        // Forty connections that send their headers a byte at a time.
        const QByteArray port = QByteArray::number(QUrl(relay->origin()).port());
        // Owns the sockets, so all forty connections stay open until the test ends and are closed
        // with it. It is declared before the timer that uses it and therefore outlives that timer.
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 40; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, quint16(port.toInt()));
            QVERIFY(socket->waitForConnected(3000));
            // The last header has no line ending, so the relay can never see the headers as
            // complete and has to keep waiting.
            socket->write("POST /api/info HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nX-Lumvark: 1\r\nX-Pad: ");
            slow.push_back(std::move(socket));
        }
        QTimer trickle;
        // Runs only while an event loop does, as in the wait below. Each tick adds one letter to
        // every unfinished header.
        QObject::connect(&trickle, &QTimer::timeout, [&slow] {
            for (const auto &socket : slow)
                socket->write("a");
        });
        trickle.start(100);
        // Gives the connections time to reach the relay and send a few bytes before the measuring
        // starts.
        QTest::qWait(300);

        // Several rounds, so that one lucky answer does not hide a relay that is nearly stuck.
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            // The limit of 5 s is longer than the second allowed below, so a slow answer fails
            // with its measured time and not with a bare timeout.
            const Reply info = relay->post(QStringLiteral("info"), {}, {}, 5000);
            QCOMPARE(info.status, 200);
            QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        }
    }

    void tricklingClientIsCutOff()
    {
        // A short limit keeps the test quick; the flag sets how long the relay reads one request.
        DevRelayProcess own({QStringLiteral("--read-limit-ms"), QStringLiteral("300")});
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        const QByteArray port = QByteArray::number(QUrl(own.origin()).port());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port.toInt()));
        QVERIFY(socket.waitForConnected(3000));
        // Set up before anything is sent, so the disconnect cannot be missed however early it
        // comes.
        QSignalSpy closed(&socket, &QTcpSocket::disconnected);
        socket.write("POST /api/info HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nX-Pad: ");
        QTimer trickle;
        // A letter every 50 ms means that the connection is never idle for the 300 ms of the
        // limit. It can only be cut off if the limit covers the whole request and does not start
        // again with each byte.
        QObject::connect(&trickle, &QTimer::timeout, [&socket] { socket.write("a"); });
        trickle.start(50);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(closed.wait(3000));
        // 300 ms plus generous room for a busy machine. The check still fails if the limit were
        // started anew by the arriving bytes.
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    }
};

// Sockets, processes and timers need an event loop but no display, so a core application is enough
// and the tests also run without a screen.
QTEST_GUILESS_MAIN(TestDevRelay)
#include "tst_devrelay.moc"
