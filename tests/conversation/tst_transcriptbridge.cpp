// The page's bridge: the checks, each action and its one reply, the save flow, and the
// service requests "attachment" and "artifact" over real HTTP.
#include "conversation/transcriptbridge.h"
#include "sessiontesting.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Takes the links the bridge hands to the browser instead of a browser.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    // Emptied by init(), so what a test finds here was opened by its own calls.
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this by its name, "open", as a string. It has to stay a slot taking
    // one QUrl, or links no longer arrive here.
    void open(const QUrl &url) { opened.append(url); }
};

// What one call() saw. With `replied` false the other two fields are only defaults: a null value
// and an empty error. A success also leaves `error` empty, so check `replied` first.
struct Answer
{
    bool replied = false;
    QJsonValue value;
    QString error;
};

} // namespace

class TestTranscriptBridge : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;
    // The bridge gets this session as a raw pointer, so the session has to outlive it; cleanup()
    // keeps that order.
    std::unique_ptr<Session> s;
    std::unique_ptr<TranscriptBridge> bridge;
    LinkCatcher browser;
    // Runs on across tests and is not reset in init(), so two calls in one run don't share an id.
    int nextId = 0;

    // Posts one call and returns its reply, waiting up to `waitMs` for a late one.
    Answer call(const QJsonValue &body, bool mainFrame = true, int waitMs = 0, int generation = 1)
    {
        Answer answer;
        const QString id = QString::number(++nextId);
        // The lambda writes into the local `answer` by reference while the receiver, `this`,
        // outlives the call. The connection therefore has to be dropped before returning, or a
        // later reply would write to a variable that is gone.
        QMetaObject::Connection connection = connect(
            bridge.get(), &TranscriptBridge::replied, this,
            [&answer, id](int, const QString &replyId, const QJsonValue &value, const QString &error) {
                // Replies to other ids can arrive while this call waits; they are skipped.
                if (replyId != id)
                    return;
                // Inside the lambda a failed check marks the test as failed and leaves only the
                // lambda, so the first reply is what stays in `answer`.
                QVERIFY2(!answer.replied, "replied twice");
                answer.replied = true;
                answer.value = value;
                answer.error = error;
            });
        // Connected first, handled second: many actions reply before handle() returns, and that
        // reply would otherwise be missed.
        bridge->handle({generation, id, body, mainFrame});
        // With `waitMs` at 0 no events are processed here, so an action that answers later comes
        // back with `replied` false. A timeout only warns; the caller has to check `replied`.
        if (waitMs > 0 && !QTest::qWaitFor([&] { return answer.replied; }, waitMs))
            qWarning("no reply within %d ms", waitMs);
        disconnect(connection);
        return answer;
    }

    static QJsonObject message(const QString &action, const QJsonObject &payload)
    {
        return {{"action", action}, {"payload", payload}};
    }

private slots:
    void initTestCase()
    {
        // Handlers are registered for the whole process and per scheme, so http and https each
        // need their own.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }

    void cleanupTestCase()
    {
        // The registration would otherwise outlast `browser`, which goes with the test object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // Runs before each test and each data row, so a row starts with a new server, session and
    // bridge. Space "s1", chat "c1" and generation 1 are the values the tests below rely on;
    // call() uses generation 1 by default.
    void init()
    {
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
        s = sessionAt(server->origin());
        s->setSpace(QStringLiteral("s1"));
        s->setThread(QStringLiteral("c1"));
        bridge = std::make_unique<TranscriptBridge>(s.get(), nullptr);
        bridge->setGeneration(1);
        bridge->setAttached(true);
        browser.opened.clear();
    }

    // Taken down from user to used: the bridge points at the session, and the session was made
    // with the server's origin.
    void cleanup()
    {
        bridge.reset();
        s.reset();
        server.reset();
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("mainFrame");
        QTest::newRow("from a subframe") << R"({"action":"copy","payload":{"text":"x"}})" << false;
        // The same body is accepted from the main frame in copyReaderZoomError(), so the frame
        // alone causes this refusal.
        QTest::newRow("subframe, error") << R"({"action":"error","payload":{}})" << false;
        QTest::newRow("no payload") << R"({"action":"error"})" << true;
        QTest::newRow("payload is a string") << R"({"action":"error","payload":"x"})" << true;
        QTest::newRow("payload is an array") << R"({"action":"copy","payload":[]})" << true;
        QTest::newRow("payload is null") << R"({"action":"copy","payload":null})" << true;
        QTest::newRow("action is a number") << R"({"action":1,"payload":{}})" << true;
        QTest::newRow("no action") << R"({"payload":{}})" << true;
        QTest::newRow("unknown action") << R"({"action":"open","payload":{}})" << true;
        // Action names are matched exactly: neither case nor a trailing blank is forgiven, as this
        // row and the next show.
        QTest::newRow("action in capitals") << R"({"action":"Copy","payload":{"text":"x"}})" << true;
        QTest::newRow("action with a blank") << R"({"action":"copy ","payload":{"text":"x"}})" << true;
        QTest::newRow("body is an array") << R"([{"action":"copy","payload":{}}])" << true;
        QTest::newRow("link: ftp") << R"({"action":"link","payload":{"url":"ftp://example.com/a"}})" << true;
        QTest::newRow("link: mailto") << R"({"action":"link","payload":{"url":"mailto:a@example.com"}})" << true;
        QTest::newRow("link: file") << R"({"action":"link","payload":{"url":"file:///etc/passwd"}})" << true;
        // The "json" delimiter is needed because the text contains a closing bracket followed by a
        // quote, which would end a plain raw string early.
        QTest::newRow("link: javascript") << R"json({"action":"link","payload":{"url":"javascript:alert(1)"}})json" << true;
        QTest::newRow("link: user") << R"({"action":"link","payload":{"url":"https://me@example.com/"}})" << true;
        QTest::newRow("link: password") << R"({"action":"link","payload":{"url":"https://me:pw@example.com/"}})" << true;
        // The "@" is there with nothing before it. A check for a non-empty user name alone would
        // let this one through.
        QTest::newRow("link: empty user") << R"({"action":"link","payload":{"url":"https://@example.com/"}})" << true;
        QTest::newRow("link: no host") << R"({"action":"link","payload":{"url":"https:///path"}})" << true;
        QTest::newRow("link: not a URL") << R"({"action":"link","payload":{"url":"not a url"}})" << true;
        QTest::newRow("link: missing") << R"({"action":"link","payload":{}})" << true;
        QTest::newRow("link: a number") << R"({"action":"link","payload":{"url":5}})" << true;
        // init() selects chat "c1", so a request naming "c2" is refused although its shape is
        // right.
        QTest::newRow("attachment of another chat") << R"({"action":"attachment","payload":{"t":"c2","id":"f1"}})" << true;
        QTest::newRow("artifact without chat") << R"({"action":"artifact","payload":{"id":"a1"}})" << true;
    }

    void refusals()
    {
        QFETCH(QString, body);
        QFETCH(bool, mainFrame);
        const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
        // Keeps an array body an array, so the "body is an array" row reaches the bridge as such
        // and not as an empty object.
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        // Taken before the call, because an accepted "error" action changes the notice; the
        // comparison below shows that a refused one doesn't.
        const QString notice = s->notice();
        const Answer answer = call(value, mainFrame);
        QVERIFY(answer.replied);
        QCOMPARE(answer.error, QStringLiteral("denied"));
        QVERIFY(answer.value.isNull() || answer.value.isUndefined());
        QVERIFY(browser.opened.isEmpty());
        QCOMPARE(s->notice(), notice);
        QCOMPARE(server->requests().size(), 0);
    }

    void openLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://example.com/docs?q=1#a" << "https://example.com/docs?q=1#a";
        QTest::newRow("http") << "http://example.com/" << "http://example.com/";
        // Scheme and host are expected in lower case, while the path keeps its capitals: "/A"
        // stays "/A".
        QTest::newRow("HTTPS in capitals") << "HTTPS://EXAMPLE.COM/A" << "https://example.com/A";
    }

    void openLinks()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        const Answer answer = call(message("link", {{"url", url}}));
        QCOMPARE(answer.error, QString());
        QCOMPARE(answer.value, QJsonValue(true));
        // Comparing the whole list also proves that the link was opened once and not twice.
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(opened)});
    }

    void copyReaderZoomError()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Chinese, backticks, a closing script tag and U+2028 are characters that quoting for a
        // page or script could damage; they must arrive unchanged.
        QCOMPARE(call(message("copy", {{"text", "代码 `x` </script> \u2028"}})).value, QJsonValue(true));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("代码 `x` </script> \u2028"));
        // A missing "text" is not refused: it counts as empty and replaces what the clipboard
        // held.
        QCOMPARE(call(message("copy", {})).value, QJsonValue(true));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        QCOMPARE(call(message("reader", {{"open", true}})).value, QJsonValue(true));
        QVERIFY(s->readerOpen());
        // A missing "open" counts as false, so this closes the reader opened above.
        QCOMPARE(call(message("reader", {})).value, QJsonValue(true));
        QVERIFY(!s->readerOpen());

        QSignalSpy zoom(bridge.get(), &TranscriptBridge::zoomRequested);
        QCOMPARE(call(message("zoom", {{"open", true}})).value, QJsonValue(true));
        // Only a JSON true opens. The string "yes" still gets its reply and its signal, but the
        // signal carries false.
        QCOMPARE(call(message("zoom", {{"open", "yes"}})).value, QJsonValue(true));
        QCOMPARE(zoom.size(), 2);
        QCOMPARE(zoom.at(0).first().toBool(), true);
        QCOMPARE(zoom.at(1).first().toBool(), false);

        QCOMPARE(call(message("error", {})).value, QJsonValue(true));
        QCOMPARE(s->notice(), QStringLiteral("File unavailable"));
        s->setLang(QStringLiteral("zh"));
        // Cleared so that the Chinese text below can only come from the second "error" call, not
        // from the first one's notice.
        s->setNotice(QString());
        QCOMPARE(call(message("error", {{"extra", 1}})).value, QJsonValue(true));
        QCOMPARE(s->notice(), QStringLiteral("暂时无法打开文件"));
    }

    void staleGenerationGetsNoAnswer()
    {
        // A call or reply of an earlier page load: the new page never hears of it.
        bridge->setGeneration(2);
        QSignalSpy replies(bridge.get(), &TranscriptBridge::replied);
        bridge->handle({1, QStringLiteral("x"), message("copy", {{"text", "a"}}), true});
        QCOMPARE(replies.size(), 0);
        // The same action under the current generation is answered, so the silence above is due to
        // the generation alone.
        bridge->handle({2, QStringLiteral("y"), message("copy", {{"text", "a"}}), true});
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().at(0).toInt(), 2);
    }

    void saveRejectsWhatIsNotBase64_data()
    {
        QTest::addColumn<QString>("data");
        // Without the line break this is "aGVsbG8=", the valid text for "hello" that
        // saveWritesTheChosenFile() uses. The next row differs only by its blank, so neither is
        // skipped over as lenient decoders do.
        QTest::newRow("line break") << "aGVs\nbG8=";
        QTest::newRow("blank") << "aGVs bG8=";
        QTest::newRow("URL alphabet") << "a-_a";
        // Seven characters: the closing "=" is required, not filled in.
        QTest::newRow("unpadded") << "aGVsbG8";
        QTest::newRow("padding inside") << "aG=sbG8=";
        QTest::newRow("three pads") << "a===";
        QTest::newRow("not text") << "%%%%";
    }

    void saveRejectsWhatIsNotBase64()
    {
        QFETCH(QString, data);
        QSignalSpy asked(bridge.get(), &TranscriptBridge::saveRequested);
        const Answer answer = call(message("save", {{"data", data}, {"name", "a.txt"}}));
        QCOMPARE(answer.error, QStringLiteral("invalid"));
        // The data is checked before a panel is asked for, so the user never picks a file for data
        // that can't be saved.
        QCOMPARE(asked.size(), 0);
    }

    void saveWritesTheChosenFile()
    {
        QTemporaryDir dir;
        QSignalSpy asked(bridge.get(), &TranscriptBridge::saveRequested);
        // The reply is left open here. The bridge emits saveRequested with a token and a proposed
        // name, and answers once saveChosen() or saveCancelled() returns that token.
        const Answer pending = call(message("save", {{"data", "aGVsbG8="}, {"name", "../../etc/report 2.txt"}}));
        QVERIFY(!pending.replied); // only once the panel has closed
        QCOMPARE(asked.size(), 1);
        // Only the last part of the path is proposed, so "../../etc/" can't steer the panel to
        // another folder.
        QCOMPARE(asked.first().at(1).toString(), QStringLiteral("report 2.txt"));
        QSignalSpy replies(bridge.get(), &TranscriptBridge::replied);
        const QString path = dir.filePath(QStringLiteral("report 2.txt"));
        bridge->saveChosen(asked.first().at(0).toString(), QUrl::fromLocalFile(path));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().at(2).toJsonValue(), QJsonValue(true));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello"));
        // The token is used up: a second outcome for it answers nothing.
        bridge->saveCancelled(asked.first().at(0).toString());
        QCOMPARE(replies.size(), 1);
    }

    void saveCancelledOrFailed()
    {
        QSignalSpy asked(bridge.get(), &TranscriptBridge::saveRequested);
        QSignalSpy replies(bridge.get(), &TranscriptBridge::replied);
        // Empty data passes the base64 check and still asks for a panel. The returned Answer is
        // ignored, since the replies are read from the spy.
        call(message("save", {{"data", ""}, {"name", ""}}));
        QCOMPARE(asked.last().at(1).toString(), QString());
        bridge->saveCancelled(asked.last().at(0).toString());
        // Cancelling is a normal outcome: the page gets true and no error.
        QCOMPARE(replies.last().at(2).toJsonValue(), QJsonValue(true));
        call(message("save", {{"data", "AA=="}, {"name", "x.bin"}}));
        // An empty URL is answered just like a cancel.
        bridge->saveChosen(asked.last().at(0).toString(), QUrl());
        QCOMPARE(replies.last().at(2).toJsonValue(), QJsonValue(true));
        call(message("save", {{"data", "AA=="}, {"name", "x.bin"}}));
        // The folder doesn't exist, so the file can't be opened for writing and the page gets the
        // error "save".
        bridge->saveChosen(asked.last().at(0).toString(), QUrl::fromLocalFile(QStringLiteral("/nonexistent-dir/x.bin")));
        QCOMPARE(replies.last().at(3).toString(), QStringLiteral("save"));
        // Three saves, three replies: one each, whichever way the panel ended.
        QCOMPARE(replies.size(), 3);
    }

    void saveName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << "notes.md" << "notes.md";
        QTest::newRow("folders") << "a/b/c/report.pdf" << "report.pdf";
        // Backslashes separate folders on every platform, so only "evil.exe" is left.
        QTest::newRow("backslashes") << "C:\\Users\\x\\evil.exe" << "evil.exe";
        QTest::newRow("dot") << "." << "";
        // The last part is "..", which names a folder and no file, so nothing is proposed.
        QTest::newRow("dot dot") << "a/.." << "";
        QTest::newRow("hidden") << ".bashrc" << "bashrc";
        // U+0001, the line break and U+007F are dropped, not replaced, and the letters close up to
        // "abc.txt".
        QTest::newRow("control characters") << "a\u0001b\nc\u007F.txt" << "abc.txt";
        // U+202E makes the text after it display right to left, which can disguise a file's real
        // ending.
        QTest::newRow("direction override") << "fdp.\u202Eexe" << "fdp.exe";
        // Nothing follows the last slash; the folder's name is not used in its place.
        QTest::newRow("trailing slash") << "folder/" << "";
        QTest::newRow("Chinese") << "报告 📄.txt" << "报告 📄.txt";
        QTest::newRow("blanks around") << "  a.txt " << "a.txt";
    }

    void saveName()
    {
        QFETCH(QString, name);
        QFETCH(QString, proposed);
        QCOMPARE(TranscriptBridge::saveName(name), proposed);
    }

    // The action's name is also the name of the service request, so one test body serves both.
    void fetches_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("attachment") << "attachment";
        QTest::newRow("artifact") << "artifact";
    }

    void fetches()
    {
        QFETCH(QString, action);
        // The "extra" array is there to show that the service's object reaches the page whole,
        // with fields the bridge has no use for.
        const QByteArray answer = R"({"id":"f1","name":"a.png","type":"image/png","data":"AA==","extra":[1,2]})";
        server->answer(action, ScriptedServer::json(200, answer));
        // The page may not pick the space: "s" is the current one whatever it says.
        const Answer reply = call(message(action, {{"t", "c1"}, {"id", "f1"}, {"s", "other-space"}}), true, 5000);
        QVERIFY(reply.replied);
        QCOMPARE(reply.error, QString());
        QCOMPARE(reply.value.toObject(), QJsonDocument::fromJson(answer).object());
        QCOMPARE(server->count(action), 1);
        const QJsonObject sent = server->requests(action).first().json();
        QCOMPARE(sent.value(QStringLiteral("s")).toString(), QStringLiteral("s1"));
        QCOMPARE(sent.value(QStringLiteral("t")).toString(), QStringLiteral("c1"));
        QCOMPARE(sent.value(QStringLiteral("id")).toString(), QStringLiteral("f1"));
    }

    void fetchFailsUnavailable_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("denied by the service") << QByteArray("403");
        QTest::newRow("server error") << QByteArray("500");
        // Not a number but a marker that the test branches on: a 200 whose body is valid JSON of
        // the wrong kind.
        QTest::newRow("not an object") << QByteArray("200 array");
    }

    void fetchFailsUnavailable()
    {
        QFETCH(QByteArray, status);
        if (status == "200 array")
            server->answer(QStringLiteral("attachment"), ScriptedServer::json(200, "[1]"));
        else
            server->answer(QStringLiteral("attachment"), ScriptedServer::json(status.toInt(), R"({"error":"denied"})"));
        const Answer reply = call(message("attachment", {{"t", "c1"}, {"id", "f1"}}), true, 5000);
        QVERIFY(reply.replied);
        // The service's own "denied" is not passed on. The page sees "denied" when the bridge
        // refuses a call, and "unavailable" when a fetch fails.
        QCOMPARE(reply.error, QStringLiteral("unavailable"));
    }

    void chatChangedMidFlight()
    {
        ScriptedServer::Response slow = ScriptedServer::json(200, R"({"id":"f1","data":"AA=="})");
        // The delay leaves time to switch chats between the request's arrival and its answer.
        slow.delayMs = 150;
        server->answer(QStringLiteral("artifact"), slow);
        Answer reply;
        const QString id = QStringLiteral("late");
        connect(bridge.get(), &TranscriptBridge::replied, this,
                [&](int, const QString &replyId, const QJsonValue &value, const QString &error) {
                    if (replyId == id)
                        reply = {true, value, error};
                });
        // Handled directly because call() would wait for the reply, and the chat has to change
        // before it comes.
        bridge->handle({1, id, message("artifact", {{"t", "c1"}, {"id", "f1"}}), true});
        // Wait until the server has the request. Switching earlier could test a call that never
        // left instead of one in flight.
        QTRY_COMPARE(server->count(QStringLiteral("artifact")), 1);
        s->setThread(QStringLiteral("c2"));
        QTRY_VERIFY(reply.replied);
        // The service answered 200 with a proper object, yet the page gets an error, because "c1"
        // is no longer the current chat.
        QCOMPARE(reply.error, QStringLiteral("unavailable"));
    }

    void viewGoneMidFlightAnswersNothing()
    {
        ScriptedServer::Response slow = ScriptedServer::json(200, R"({"id":"f1","data":"AA=="})");
        slow.delayMs = 100;
        server->answer(QStringLiteral("attachment"), slow);
        QSignalSpy replies(bridge.get(), &TranscriptBridge::replied);
        bridge->handle({1, QStringLiteral("1"), message("attachment", {{"t", "c1"}, {"id", "f1"}}), true});
        QTRY_COMPARE(server->count(QStringLiteral("attachment")), 1);
        bridge->setAttached(false);
        // Well past the 100 ms delay, so the answer has had time to arrive and be dropped.
        QTest::qWait(250);
        QCOMPARE(replies.size(), 0);
        // And a bridge destroyed with a request in flight ends it quietly.
        server->answer(QStringLiteral("attachment"), slow);
        bridge->setAttached(true);
        bridge->handle({1, QStringLiteral("2"), message("attachment", {{"t", "c1"}, {"id", "f1"}}), true});
        QTRY_COMPARE(server->count(QStringLiteral("attachment")), 2);
        // Destroyed inside the delay. The wait after it lets the late answer come in with no
        // bridge left; a callback still using the bridge would show up as a crash.
        bridge.reset();
        QTest::qWait(200);
    }
};

// Supplies main() and the application object the clipboard needs. The moc include below has to
// stay, because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestTranscriptBridge)
#include "tst_transcriptbridge.moc"
