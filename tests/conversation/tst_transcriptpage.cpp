// The transcript page in a real web engine: what it draws, updates by message, text kept as
// text, the CSP and frame boundaries, and the bridge as the page uses it.
#include "conversationdata.h"
#include "pageview.h"
#include "sessiontesting.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace conversationdata;

namespace {

// Stands in for the system browser: QDesktopServices calls the slot by its name given as a string,
// so this has to be a QObject and the slot has to stay named as in initTestCase().
class Browser : public QObject
{
    Q_OBJECT

public:
    // Grows with each link handed over and is emptied in init(), so a test can compare the whole
    // list.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Turns text into a quoted JavaScript string literal. QJsonDocument takes an array or object at
// the top, so the text is wrapped in an array and the brackets are cut off again: a"b becomes
// ["a\"b"] and then "a\"b". The quotes are part of the result, so scripts put it in place of %1
// without adding their own.
QString js(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around each one and once per
// data row. The server and session are therefore new every time, while the browser object lives as
// long as the class, because the URL handlers registered once in initTestCase() keep pointing at
// it.
class TestTranscriptPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;
    // Owned here, while Session::setInstance() is given only the raw pointer. Declared after the
    // server, so it is also destroyed before it.
    std::unique_ptr<Session> s;
    Browser browser;

    // Puts the document straight into the session under project p1 and the given chat. Tests call
    // setState() again later to change what an open page shows.
    void open(const QJsonObject &doc, const QString &chat = QStringLiteral("c1"))
    {
        s->setProject(QStringLiteral("p1"));
        s->setThread(chat);
        s->setState(Item(doc));
    }

    // A result that cannot be converted reads as 0 here and as an empty string in text(), so wait
    // for the turns before relying on such a value.
    static int number(ShotWindow &view, const QString &script) { return probe(view, script).toInt(); }
    static QString text(ShotWindow &view, const QString &script) { return probe(view, script).toString(); }

    // Waits until the page has drawn at least `count` turns.
    static bool turnsShown(ShotWindow &view, int count)
    {
        // The page loads and draws on its own schedule, so this polls. It asks for at least the
        // count because a long chat may draw more turns than a test needs, and the long limit also
        // covers the first page load.
        return QTest::qWaitFor([&] { return number(view, QStringLiteral("document.querySelectorAll('.turn').length")) >= count; },
                               15000);
    }

    // Waits until `script` is true in the page.
    static bool pageTrue(ShotWindow &view, const QString &script, int timeoutMs = 10000)
    {
        // An undefined or null result counts as not yet true, so a script may refer to something
        // that appears only later.
        return QTest::qWaitFor([&] { return probe(view, script).toBool(); }, timeoutMs);
    }

    // Fills the session before the view is created, so the page has its document from the start.
    // The caller owns the view; as a local of the test function it is gone before cleanup() takes
    // the session away.
    std::unique_ptr<ShotWindow> show(const QJsonObject &doc, QSize size = QSize(1100, 760))
    {
        open(doc);
        auto view = std::make_unique<ShotWindow>(QString::fromUtf8(transcriptView), size);
        // Only warns, because QVERIFY expands to a bare return and cannot be used in a function
        // with a result. The calling test then fails on its own checks, with the QML errors
        // already in the log.
        if (!view->ok())
            qWarning("%s", qPrintable(view->errors()));
        return view;
    }

private slots:
    void initTestCase()
    {
        // From here on, http and https links opened through QDesktopServices land in
        // browser.opened and no real browser starts during the run.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }

    // The order matters: the server listens before its origin is read, and the session becomes the
    // current instance before a test creates a view.
    void init()
    {
        server = std::make_unique<ScriptedServer>();
        // A failure here makes QtTest skip the test function, so no test runs against a server
        // that is not there.
        QVERIFY(server->listen());
        s = sessionAt(server->origin());
        s->setSpace(QStringLiteral("s1"));
        Session::setInstance(s.get());
        browser.opened.clear();
    }

    // Undoes init() backwards. The shared instance pointer is cleared first, since it would dangle
    // once the session is deleted, and the session goes before the server it talks to.
    void cleanup()
    {
        Session::setInstance(nullptr);
        s.reset();
        server.reset();
    }

    // The expected numbers of code blocks and chips follow from what turns(12) puts into its
    // messages, so a change to that test data has to be matched here.
    void drawsTurnsWithCodeAndFiles()
    {
        auto view = show(document(turns(12), QStringLiteral("r1")));
        QVERIFY(view->ok());
        QVERIFY(turnsShown(*view, 12));
        QCOMPARE(number(*view, "document.querySelectorAll('.code').length"), 4);
        // The class comes from syntax highlighting. Only its presence is checked, so the number of
        // keywords in the sample code may change.
        QCOMPARE(number(*view, "document.querySelectorAll('.code .hljs-keyword').length") > 0, true);
        QCOMPARE(number(*view, "document.querySelectorAll('.chip.attachment').length"), 2);
        QCOMPARE(number(*view, "document.querySelectorAll('.chip.artifact').length"), 2);
        QCOMPARE(text(*view, "document.querySelector('.turn .bubble').textContent"), turn(0)["q"].toString());
        // Table alignment arrives as classes: the page allows no inline style.
        QCOMPARE(number(*view, "document.querySelectorAll('td.al-right').length") > 0, true);
        // Counts every element with a style attribute and takes away the permitted ones: blocks,
        // the timeline and the root. With three styled blocks, the timeline and the root that is 5
        // - 5 = 0, and a single styled table cell would make it 1. Styles set from script through
        // element.style show up as this attribute too, though the CSP lets them pass.
        QCOMPARE(number(*view, "document.querySelectorAll('[style]').length - document.querySelectorAll('.block[style], #timeline[style], html[style]').length"), 0);
        // The composer's height is kept free at the bottom, and the accent reaches the page.
        QCOMPARE(text(*view, "getComputedStyle(document.getElementById('timeline')).getPropertyValue('--composer').trim()"), QStringLiteral("150px"));
        // Read from the root element's own style, which is why html[style] is among the exceptions
        // above.
        QCOMPARE(text(*view, "document.documentElement.style.getPropertyValue('--a')"), QStringLiteral("#ff7961"));
        QCOMPARE(text(*view, "document.documentElement.lang"), QStringLiteral("en"));
        // The images of attachments came through the bridge.
        QTRY_COMPARE(server->count(QStringLiteral("attachment")), 2);
    }

    // Puts markup into the question, the reply and the model name, which the page shows in
    // different places. Each script payload sets window.hacked to its own number, so a failing
    // comparison also tells which one ran.
    void textStaysText()
    {
        // The closing script tag would end an inline script if the text were pasted into one,
        // U+2028 and U+2029 are line terminators in JavaScript, and the emoji takes two UTF-16
        // units. The whole string is compared afterwards, so a lost or altered character fails the
        // test.
        const QString question = QStringLiteral("</script><script>window.hacked=1</script> <b>bold?</b> \"double\" 'single' \u2028 next \u2029 end 😀");
        QJsonObject m = turn(1);
        m.insert(QStringLiteral("q"), question);
        m.insert(QStringLiteral("reply"), QStringLiteral("<img src=x onerror=\"window.hacked=2\"> [link](javascript:window.hacked=3) `</script>` <iframe src=\"https://example.com\"></iframe>"));
        m.insert(QStringLiteral("model"), QStringLiteral("<i>m</i>"));
        auto view = show(document({m}, QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 1));
        QCOMPARE(text(*view, "document.querySelector('.bubble').textContent"), question);
        // The last selector covers the model name: an i element inside a turn would mean that its
        // markup was parsed.
        QCOMPARE(number(*view, "document.querySelectorAll('.reply img, .reply iframe, .reply script, .turn i').length"), 0);
        QCOMPARE(number(*view, "document.querySelectorAll('a[href^=\"javascript\"]').length"), 0);
        QVERIFY(text(*view, "document.querySelector('.reply').textContent").contains(QStringLiteral("<img src=x")));
        // String() turns a missing value into the word undefined, so the check compares real text
        // and not an empty result.
        QCOMPARE(text(*view, "String(window.hacked)"), QStringLiteral("undefined"));
        QVERIFY(text(*view, "document.querySelector('.meta').textContent").contains(QStringLiteral("<i>m</i>")));
    }

    // The refused addresses point at the test's own server, so the block is checked from both
    // sides: the page reports a violation, and the server must not have seen a request.
    void cspBlocksRemoteImages()
    {
        auto view = show(document(turns(1), QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 1));
        const QString url = server->origin() + QStringLiteral("/remote.png");
        probe(*view, QStringLiteral("window.violations = 0; document.addEventListener('securitypolicyviolation', () => window.violations++);"
                                    "const img = document.createElement('img'); img.src = %1; document.body.append(img); 1").arg(js(url)));
        // The listener was added before the image, so the violation cannot be missed. The wait is
        // needed because the event arrives later than the script's return.
        QVERIFY(pageTrue(*view, QStringLiteral("window.violations > 0")));
        // A remote script, style and fetch are refused as well.
        probe(*view, QStringLiteral("const s = document.createElement('script'); s.src = %1; document.head.append(s);"
                                    "fetch(%2).catch(() => {}); 1").arg(js(url + QStringLiteral(".js")), js(url + QStringLiteral(".json"))));
        // The image accounts for one violation, and the script and the fetch add one each, which
        // makes 3.
        QVERIFY(pageTrue(*view, QStringLiteral("window.violations >= 3")));
        // That nothing arrives cannot be polled for, so a request that got through is given a
        // moment to reach the server before the list is read.
        QTest::qWait(200);
        for (const ScriptedServer::Request &request : server->requests())
            QVERIFY2(request.target.startsWith("/api/"), request.target.constData());
    }

    // Tries frames that share the page's origin, which are the closest a subframe gets to the
    // page, and then a frame from another origin.
    void subframesCannotReachTheBridge()
    {
        auto view = show(document(turns(2), QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 2));
        // Both frames are kept on window so that later probes can reach them. A srcdoc frame and a
        // blob frame take their origin from the page that made them.
        probe(*view, QStringLiteral(
            "const a = document.createElement('iframe'); a.srcdoc = '<p>x</p>'; document.body.append(a); window.a = a;"
            "const b = document.createElement('iframe'); b.src = URL.createObjectURL(new Blob(['<p>y</p>'], {type: 'text/html'}));"
            "document.body.append(b); window.b = b; 1"));
        // contentDocument is null for a frame of another origin, so this wait also shows that the
        // page may look into both frames. The undefined results below therefore mean that qt is
        // absent, not that access was denied.
        QVERIFY(pageTrue(*view, QStringLiteral("a.contentDocument && a.contentDocument.readyState === 'complete' && b.contentDocument && b.contentDocument.readyState === 'complete'")));
        QCOMPARE(text(*view, "[typeof a.contentWindow.qt, typeof b.contentWindow.qt].join()"),
                 QStringLiteral("undefined,undefined"));
        // A frame of another site is refused, and the page cannot open windows.
        probe(*view, QStringLiteral("const c = document.createElement('iframe'); c.src = %1; document.body.append(c); window.c = c;"
                                    "window.opened = window.open('https://example.com/') === null; 1")
                         .arg(js(server->origin() + QStringLiteral("/frame"))));
        // A fixed wait again, since the check that follows is for a request that must not come.
        QTest::qWait(300);
        // window.open() returns null when no window was made; the probe above stored that
        // comparison.
        QVERIFY(probe(*view, QStringLiteral("window.opened")).toBool());
        for (const ScriptedServer::Request &request : server->requests())
            QVERIFY2(request.target.startsWith("/api/"), request.target.constData());
        QCOMPARE(text(*view, "location.href"), QStringLiteral("qrc:/transcript/Transcript.html"));
        // The page itself still reaches the app.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        probe(*view, QStringLiteral("document.querySelector('.copy-reply').click(); 1"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), turn(0)["reply"].toString());
    }

    // Opens a second channel over the page's own transport, as any script in the page could, and
    // tries to delete the registered object through it.
    void theChannelOffersOnlyItsCall()
    {
        auto view = show(document(turns(1), QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 1));
        // The channel publishes QObject's own members too; deleteLater() on a registered object
        // is refused by the channel, so the page cannot end the bridge.
        probe(*view, QStringLiteral("new QWebChannel(qt.webChannelTransport, (c) => { window.members = Object.keys(c.objects.lumvark);"
                                    " c.objects.lumvark.deleteLater(); }); 1"));
        // The array is set in the channel's callback, so its presence shows that the connection
        // was made and deleteLater() was sent.
        QVERIFY(pageTrue(*view, QStringLiteral("Array.isArray(window.members)")));
        QVERIFY(probe(*view, QStringLiteral("window.members.includes('post') && window.members.includes('replied')")).toBool());
        // Leaves time for a deletion to take effect, had it been carried out. The click on the
        // copy button afterwards shows that the bridge still answers.
        QTest::qWait(200);
        TranscriptCoordinator *coordinator = coordinatorOf(*view);
        QVERIFY(coordinator && coordinator->channel());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        probe(*view, QStringLiteral("document.querySelector('.copy-reply').click(); 1"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), turn(0)["reply"].toString());
    }

    // Marks DOM nodes with a property of their own. Such a mark lives on the node object, so it
    // survives an update in place and is missing on a node that was built anew, even when both
    // look the same.
    void unchangedTurnsKeepTheirNodes()
    {
        QJsonArray messages = turns(14);
        auto view = show(document(messages, QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 14));
        probe(*view, QStringLiteral("document.querySelectorAll('.turn').forEach(t => { t.mark = 1; t.querySelector('.reply').firstChild.mark = 1; }); 1"));
        QJsonObject last = messages.last().toObject();
        last.insert(QStringLiteral("state"), QStringLiteral("streaming"));
        last.insert(QStringLiteral("reply"), QStringLiteral("第一段 done.\n\nStill writing `code`"));
        // Index 13 is the last of the 14 messages; the others go back into the session unchanged.
        messages.replace(13, last);
        s->setState(Item(document(messages, QStringLiteral("r2"))));
        QVERIFY(pageTrue(*view, QStringLiteral("document.querySelector('.turn:last-of-type .reply, .block:last-child .turn:last-child .reply').textContent.includes('Still writing')")));
        // Every other turn kept its nodes, the streamed one was updated in place.
        QCOMPARE(number(*view, "[...document.querySelectorAll('.turn')].filter(t => t.mark && t.querySelector('.reply').firstChild.mark).length"), 13);
        // All 14 turn elements are the old ones, while only 13 also kept the first node of their
        // reply: the streamed turn stays in place and just its reply content is replaced.
        QCOMPARE(number(*view, "[...document.querySelectorAll('.turn')].filter(t => t.mark).length"), 14);
        QCOMPARE(number(*view, "document.querySelectorAll('.reply.caret').length"), 1);
        // Streaming more keeps the finished paragraph's node; only the tail changes.
        probe(*view, QStringLiteral("document.querySelector('.reply.caret .chunk').mark = 2; 1"));
        // The first paragraph is the same as before and only the text after the blank line grows,
        // so the first chunk has no reason to be rebuilt.
        last.insert(QStringLiteral("reply"), QStringLiteral("第一段 done.\n\nStill writing `code` and more"));
        messages.replace(13, last);
        s->setState(Item(document(messages, QStringLiteral("r3"))));
        QVERIFY(pageTrue(*view, QStringLiteral("document.querySelector('.reply.caret').textContent.includes('and more')")));
        QCOMPARE(number(*view, "document.querySelector('.reply.caret .chunk').mark"), 2);
        // Finished: rendered whole once, the caret gone, copy offered.
        last.insert(QStringLiteral("state"), QStringLiteral("done"));
        messages.replace(13, last);
        s->setState(Item(document(messages, QStringLiteral("r4"))));
        QVERIFY(pageTrue(*view, QStringLiteral("document.querySelectorAll('.reply.caret').length === 0")));
        // One button per turn, so the turn that was streaming has its own now.
        QCOMPARE(number(*view, "document.querySelectorAll('.copy-reply').length"), 14);
    }

    // The limits are far below 3000 but leave room, so they catch a page that draws everything
    // without fixing how many turns a block holds.
    void longChatsRenderNearTheViewportOnly()
    {
        auto view = show(document(turns(3000), QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 8));
        // Lets drawing settle before counting, because turnsShown() returns as soon as 8 turns are
        // there.
        QTest::qWait(300);
        const int drawn = number(*view, "document.querySelectorAll('.turn').length");
        QVERIFY2(drawn < 400, qPrintable(QString::number(drawn)));
        // The newest turn is on screen.
        QCOMPARE(text(*view, "document.querySelector('.block:last-child .turn:last-child').dataset.id"), QStringLiteral("m2999"));
        // The top edge of the newest turn lies above the lower edge of the window, so the chat
        // opened at its end. Ids count from 0, which makes m2999 the last of 3000.
        QVERIFY(probe(*view, QStringLiteral("const r = document.querySelector('.block:last-child .turn:last-child').getBoundingClientRect(); r.top < innerHeight")).toBool());
        // Scrolling to the top draws the first turns and keeps few blocks drawn.
        probe(*view, QStringLiteral("const t = document.getElementById('timeline'); t.dispatchEvent(new WheelEvent('wheel')); t.scrollTop = 0; 1"));
        QVERIFY(pageTrue(*view, QStringLiteral("!!document.querySelector('.turn[data-id=\"m0\"]')")));
        // The first turns are drawn now, so the limit holds only if turns far from the viewport
        // are not kept drawn along the way.
        QVERIFY(number(*view, "document.querySelectorAll('.turn').length") < 500);
    }

    // Each row gives a state, the reply text so far, the element that should report the state and
    // its exact English text. The cancelled row has a partial reply, so the line has to appear
    // beside existing text as well.
    void statesOfAReply_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("shown");
        QTest::newRow("queued") << "queued" << "" << ".status" << "Queued…";
        QTest::newRow("running") << "running" << "" << ".status" << "Working…";
        QTest::newRow("failed") << "failed" << "" << ".error-line" << "Reply failed";
        QTest::newRow("cancelled") << "cancelled" << "Started" << ".stopped-line" << "Stopped";
    }

    // Changes only the state and reply of an ordinary turn. The status is read as soon as the turn
    // is there, without a further wait, so it has to be drawn together with it.
    void statesOfAReply()
    {
        QFETCH(QString, state);
        QFETCH(QString, reply);
        QFETCH(QString, selector);
        QFETCH(QString, shown);
        QJsonObject m = turn(1);
        m.insert(QStringLiteral("state"), state);
        m.insert(QStringLiteral("reply"), reply);
        auto view = show(document({m}, QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 1));
        QCOMPARE(text(*view, QStringLiteral("document.querySelector('%1').textContent").arg(selector)), shown);
    }

    // Keeps one view open while the language and then the thread change, so the placeholder has to
    // follow the session without a reload. Without messages there are no turns to wait for, hence
    // the waits on the placeholder itself.
    void loadingAndEmpty()
    {
        auto view = show(document({}, QStringLiteral("r1"), QString()));
        QVERIFY(pageTrue(*view, QStringLiteral("document.querySelector('.empty') && !document.querySelector('.empty').hidden")));
        QCOMPARE(text(*view, "document.querySelector('.empty').textContent"), QStringLiteral("Loading…"));
        s->setLang(QStringLiteral("zh"));
        QVERIFY(pageTrue(*view, QStringLiteral("document.querySelector('.empty').textContent === '正在加载…'")));
        s->setThread(QString());
        QVERIFY(pageTrue(*view, QStringLiteral("document.querySelector('.empty').textContent === '新会话lumvark-web'")));
    }

    // Runs as one sequence on a single view. Later steps build on earlier ones: the file that
    // opens first is asked for again once the server denies it, and the long reply serves both the
    // link and the reader.
    void actionsThroughTheBridge()
    {
        QJsonArray messages = turns(4);
        QJsonObject m = messages.at(3).toObject();
        m.insert(QStringLiteral("reply"), QString(QStringLiteral("A long answer with a [link](https://example.com/docs). ")).repeated(40));
        m.insert(QStringLiteral("files"), QJsonArray{QJsonObject{{"id", "n1"}, {"name", "notes.md"}, {"type", "text/plain"}, {"size", 12}}});
        messages.replace(3, m);
        auto view = show(document(messages, QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 4));
        // Copy a code block.
        probe(*view, QStringLiteral("document.querySelector('.copy-code').click(); 1"));
        QTRY_VERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("export async function fetchUser")));
        // A link goes to the browser, not into the view.
        probe(*view, QStringLiteral("document.querySelector('.reply a').click(); 1"));
        // The whole list is compared, so the click must have opened this address and opened it
        // once.
        QTRY_COMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/docs"))});
        QCOMPARE(text(*view, "location.href"), QStringLiteral("qrc:/transcript/Transcript.html"));
        // Open a text attachment: fetched through the bridge and shown as text.
        bool fileGone = false;
        // The flag is captured by reference, so setting it later changes the answer to the same
        // click. Other ids get a 404 from the start, which keeps n1 the only attachment that can
        // be opened.
        server->fallback(QStringLiteral("attachment"), [&fileGone](const ScriptedServer::Request &request) {
            if (fileGone || request.json().value(QStringLiteral("id")).toString() != QLatin1String("n1"))
                return ScriptedServer::json(404, R"({"error":"denied"})");
            return ScriptedServer::json(200, R"({"id":"n1","name":"notes.md","type":"text/plain","data":"PGI+aGk8L2I+IOS9oOWlvQ=="})");
        });
        probe(*view, QStringLiteral("document.querySelector('.chip[data-id=\"n1\"]').click(); 1"));
        QVERIFY(pageTrue(*view, QStringLiteral("!document.querySelector('.overlay').hidden")));
        // The tags appear as characters, so the content was not parsed as HTML, and the Chinese
        // text shows that the decoded bytes were read as UTF-8.
        QCOMPARE(text(*view, "document.querySelector('.overlay pre').textContent"), QStringLiteral("<b>hi</b> 你好"));
        // The request has to name the chat set by open(), since the attachment belongs to that
        // conversation.
        QCOMPARE(server->requests(QStringLiteral("attachment")).last().json().value(QStringLiteral("t")).toString(), QStringLiteral("c1"));
        probe(*view, QStringLiteral("document.querySelector('.close-file').click(); 1"));
        // A file the page cannot show is saved where the user chooses.
        QTemporaryDir dir;
        TranscriptCoordinator *coordinator = coordinatorOf(*view);
        // Plays the part of the save dialog: the bridge asks with a token and a suggested name,
        // and the answer has to carry the same token back.
        connect(coordinator->bridge(), &TranscriptBridge::saveRequested, this,
                [&](const QString &token, const QString &name) {
                    coordinator->bridge()->saveChosen(token, QUrl::fromLocalFile(dir.filePath(name)));
                });
        // The name in this answer points to the parent folder, yet the file is expected as
        // build.zip inside the temporary folder.
        server->answer(QStringLiteral("artifact"),
                       ScriptedServer::json(200, R"({"id":"z1","name":"../build.zip","type":"application/zip","data":"UEsFBgAAAAA="})"));
        // Adds the artifact by calling the page's own update with a changed copy of the last data
        // it received. Object.assign writes into new objects, so the stored data stays as it was,
        // and only message 0 differs.
        probe(*view, QStringLiteral("window.surface.update(Object.assign({}, window.lvLastInfo, {messages: window.lvLastInfo.messages.map((m, i) =>"
                                    " i === 0 ? Object.assign({}, m, {artifacts: [{id: 'z1', name: 'build.zip', type: 'application/zip', size: 8}]}) : m)})); 1"));
        probe(*view, QStringLiteral("document.querySelector('.chip.artifact[data-id=\"z1\"]').click(); 1"));
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("build.zip"))));
        QFile zip(dir.filePath(QStringLiteral("build.zip")));
        QVERIFY(zip.open(QIODevice::ReadOnly));
        QCOMPARE(zip.readAll(), QByteArray::fromBase64("UEsFBgAAAAA="));
        // A file that cannot be fetched: the notice.
        fileGone = true;
        probe(*view, QStringLiteral("document.querySelector('.chip[data-id=\"n1\"]').click(); 1"));
        // The notice appears only if the second click asks the server again and does not reuse the
        // content fetched before.
        QTRY_COMPARE(s->notice(), QStringLiteral("File unavailable"));
        // The reader and the zoomed look.
        probe(*view, QStringLiteral("document.querySelector('.open-reader').click(); 1"));
        // The click happens in the page but the state is held by the session, so both ends are
        // checked: first the session, then the reader that the page shows.
        QTRY_VERIFY(s->readerOpen());
        QVERIFY(pageTrue(*view, QStringLiteral("!document.querySelector('.reader').hidden && document.querySelector('.reader-body').textContent.includes('A long answer')")));
        probe(*view, QStringLiteral("document.querySelector('.close-reader').click(); 1"));
        QTRY_VERIFY(!s->readerOpen());
        probe(*view, QStringLiteral("document.querySelector('.zoom-toggle').click(); 1"));
        // The zoom state is a property of the QML root. The page has to pass its click out and
        // then get the class on its body; the second click must switch it back.
        QTRY_VERIFY(view->root()->property("zoomed").toBool());
        QVERIFY(pageTrue(*view, QStringLiteral("document.body.classList.contains('zoomed')")));
        probe(*view, QStringLiteral("document.querySelector('.zoom-toggle').click(); 1"));
        QTRY_VERIFY(!view->root()->property("zoomed").toBool());
    }

    // Two themes times two languages make four rows, named dark-en, dark-zh, light-en and
    // light-zh.
    void screens_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("lang");
        for (const char *theme : {"dark", "light"})
            for (const char *lang : {"en", "zh"})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(theme, lang))) << theme << lang;
    }

    // A conversation with code, files, a failed turn and a reply streaming in; then the reader
    // and the zoomed look. Written to build/shots/ and looked at.
    void screens()
    {
        QFETCH(QString, theme);
        QFETCH(QString, lang);
        s->setLang(lang);
        // Changes one field in a copy of the preferences and sets the whole object again, so the
        // other fields keep their values.
        QJsonObject prefs = s->prefs().fields();
        prefs.insert(QStringLiteral("color"), theme == QLatin1String("dark") ? 0 : 4);
        s->setPrefs(Item(prefs));
        QJsonArray messages = turns(4);
        QJsonObject failed = turn(4);
        failed.insert(QStringLiteral("state"), QStringLiteral("failed"));
        failed.insert(QStringLiteral("reply"), QString());
        failed.insert(QStringLiteral("error"), QStringLiteral("The agent stopped: usage limit reached."));
        messages.append(failed);
        QJsonObject streaming = turn(6);
        streaming.insert(QStringLiteral("state"), QStringLiteral("streaming"));
        // Stops inside an open code fence, in the middle of a statement, to show how an unfinished
        // block looks while streaming.
        streaming.insert(QStringLiteral("reply"), QStringLiteral("正在修改 `auth/callback.ts`：\n\n```ts\nconst name = 'lv_session';\nexport function read"));
        streaming.insert(QStringLiteral("files"), QJsonArray());
        messages.append(streaming);
        // Answers for whatever id is asked, so every image attachment in the shot gets the same
        // picture.
        server->fallback(QStringLiteral("attachment"), [](const ScriptedServer::Request &) {
            return ScriptedServer::json(200, "{\"id\":\"f0\",\"name\":\"screenshot.png\",\"type\":\"image/png\",\"data\":\""
                "iVBORw0KGgoAAAANSUhEUgAAAGAAAABACAIAAABqVuVZAAAAgElEQVR42u3QsQ0AEAAAQdOorWQKMZMhaVUqIuGSX+AvxJi0KC"
                "AABAgQIECAAAESIECAAAECBAiQDgP1mq8ECBAgQIAAAQIECBAgQIAA/QFUWt/eLaATL4AAAQIECBAgQIAAAQIECNAfQC8FCBAg"
                "QIAAAQIESIAAAQIECBAgQJoaX2i74N6MfJEAAAAASUVORK5CYII=\"}");
        });
        auto view = show(document(messages, QStringLiteral("r1")));
        view->root()->setProperty("dark", theme == QLatin1String("dark"));
        // Four ordinary turns, the failed one and the streaming one make 6.
        QVERIFY(turnsShown(*view, 6));
        // Theme and language reach the page separately from the turns, so a picture taken without
        // this wait could show the old look.
        QVERIFY(pageTrue(*view, QStringLiteral("document.body.classList.contains('light') === %1 && document.documentElement.lang === '%2'")
                                    .arg(theme == QLatin1String("light") ? "true" : "false", lang)));
        // The picture arrives through the server after the chip is drawn; grabbing earlier would
        // leave it out of the shot.
        QVERIFY(pageTrue(*view, QStringLiteral("!!document.querySelector('.chip.attachment img')")));
        QVERIFY(!view->grab(QStringLiteral("transcript-page-%1-%2").arg(theme, lang), 400).isEmpty());
        // Opened from the session this time, the opposite direction to the click in
        // actionsThroughTheBridge().
        s->setReaderOpen(true);
        QVERIFY(pageTrue(*view, QStringLiteral("!document.querySelector('.reader').hidden")));
        QVERIFY(!view->grab(QStringLiteral("transcript-page-reader-%1-%2").arg(theme, lang), 300).isEmpty());
        s->setReaderOpen(false);
        probe(*view, QStringLiteral("document.querySelector('.zoom-toggle').click(); 1"));
        QTRY_VERIFY(view->root()->property("zoomed").toBool());
        QVERIFY(!view->grab(QStringLiteral("transcript-page-zoomed-%1-%2").arg(theme, lang), 300).isEmpty());
    }

    // Leaves two traces of the old page, the zoomed look and a global variable, and checks that
    // both are gone while the conversation is back.
    void crashedPageIsMountedAfresh()
    {
        auto view = show(document(turns(3), QStringLiteral("r1")));
        QVERIFY(turnsShown(*view, 3));
        view->root()->setProperty("zoomed", true);
        TranscriptCoordinator *coordinator = coordinatorOf(*view);
        QVERIFY(coordinator);
        probe(*view, QStringLiteral("window.before = 1; 1"));
        // The view reports a crash as WebEngineView does; the page loads again.
        coordinator->renderProcessEnded();
        // Checked without waiting, so the zoom has to be reset within renderProcessEnded() itself
        // and not by the new page.
        QVERIFY(!view->root()->property("zoomed").toBool());
        // A global variable ends with its page, so its absence proves a real reload; the turn
        // count shows that the new page received the conversation again.
        QVERIFY(pageTrue(*view, QStringLiteral("typeof window.before === 'undefined' && document.querySelectorAll('.turn').length === 3")));
    }
};

// Written out instead of QTEST_MAIN because the web engine has to be prepared before the
// application object exists, and that macro would create the application itself. The result of
// qExec() becomes the exit code, so failed tests give a nonzero one.
int main(int argc, char **argv)
{
    TranscriptCoordinator::prepareWebEngine();
    QGuiApplication app(argc, argv);
    TestTranscriptPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transcriptpage.moc"
