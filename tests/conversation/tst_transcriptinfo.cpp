// The transcript coordinator without a web engine: what it hands the page and when, how it
// treats failures and crashes, navigation, the spinner and dismantling. The view's side is
// played by the test: it answers each script the coordinator asks to run.
#include "conversation/transcriptcoordinator.h"
#include "conversation/transcriptfeed.h"
#include "conversation/transcriptinfo.h"
#include "conversationdata.h"
#include "heldworker.h"
#include "sessiontesting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace conversationdata;

namespace {

// One script the coordinator asked the view to run.
struct Script
{
    // Handed back through scriptFinished, which is how the coordinator matches an answer to its
    // script.
    int id = 0;
    bool render = false;
    QJsonObject change;   // render: its first argument
    // Stays at -1 when the script is not the composer's, so a real height of 0 can be told from
    // none.
    double height = -1;   // composer: its argument
};

QString resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Tells the two scripts apart by the resource text they start with; what follows that text is the
// call's argument list.
Script parse(int id, const QString &script)
{
    static const QString render = resource(QStringLiteral(":/transcript/render.js"));
    static const QString composer = resource(QStringLiteral(":/transcript/composer.js"));
    Script out;
    out.id = id;
    if (script.startsWith(render)) {
        out.render = true;
        // Skips the opening parenthesis. The cut at the last comma then drops the second argument
        // and the closing parenthesis: from {"keep":1},7) only {"keep":1} is left to parse. Commas
        // inside the JSON do no harm as long as the second argument has none.
        const QString args = script.mid(render.size() + 1);
        out.change = QJsonDocument::fromJson(args.left(args.lastIndexOf(QLatin1Char(','))).toUtf8()).object();
    } else if (script.startsWith(composer)) {
        // Takes the number out of its parentheses: "(150)" becomes "150".
        out.height = script.mid(composer.size() + 1).chopped(1).toDouble();
    }
    return out;
}

// The answer render.js is expected to give. A failed render says false here;
// pageWithoutInfoGetsTheWholeOne adds a "full" key to it.
QVariant ok(bool value = true) { return QVariantMap{{QStringLiteral("ok"), value}}; }

// The chat and the messages are inserted last, so they win over keys of the same name in `extra`.
QJsonObject info(const QString &chat, const QJsonArray &messages, const QJsonObject &extra = {})
{
    QJsonObject out = extra;
    out.insert(QStringLiteral("t"), chat);
    out.insert(QStringLiteral("messages"), messages);
    return out;
}

// The change object a feed that had nothing else to go by would hand over.
QJsonObject plainChange(const QJsonObject &info, bool whole, int kept)
{
    // Two shapes: a whole change wraps the info as it is, a partial one splits it. With five
    // messages and two kept, the tail holds the last three, and "fields" holds the other keys
    // without "messages", so the list does not cross twice.
    if (whole)
        return {{"full", true}, {"info", info}};
    QJsonObject fields = info;
    fields.remove(QStringLiteral("messages"));
    const QJsonArray messages = info.value(QStringLiteral("messages")).toArray();
    QJsonArray tail;
    for (qsizetype i = kept; i < messages.size(); ++i)
        tail.append(messages.at(i));
    return {{"keep", kept}, {"tail", tail}, {"fields", fields}};
}

// Works on its own copy of the list, so the caller's stays as it was. The object taken out is a
// copy too and has to be put back with replace().
QJsonArray withReply(QJsonArray messages, qsizetype at, const QString &reply)
{
    QJsonObject message = messages.at(at).toObject();
    message.insert(QStringLiteral("reply"), reply);
    messages.replace(at, message);
    return messages;
}

// A coordinator as a page sees it: every script it asks for, rendered ones answered on demand.
struct Page
{
    explicit Page(Session *s) : c(s, nullptr)
    {
        c.setSpinnerDelay(40);
        // Composer scripts are dropped here, as the comparison between two pages is about renders.
        // The text is kept as it came, since the pages are compared byte for byte.
        QObject::connect(&c, &TranscriptCoordinator::evaluate, &c, [this](int id, const QString &script) {
            if (parse(id, script).render)
                renders.append({id, script});
        });
    }
    // Answers the newest render, and that one once: a second call without a new render does
    // nothing. The id is noted before scriptFinished is called, because that call may ask for the
    // next render at once. The starting value 0 stands for nothing answered yet.
    void answer()
    {
        if (!renders.isEmpty() && std::exchange(answered, renders.last().first) != renders.last().first)
            c.scriptFinished(renders.last().first, ok());
    }
    // A crash and the load that follows it in one step; the test stands in for the view, so it
    // reports the load itself.
    void reload()
    {
        c.renderProcessEnded();
        c.loadFinished(true);
    }
    QString last() const { return renders.isEmpty() ? QString() : renders.last().second; }

    TranscriptCoordinator c;
    QList<std::pair<int, QString>> renders;
    int answered = 0;
};

} // namespace

// The test plays the page: evaluate() fills `scripts`, and answerRender() reports a result back.
// Most documents go in through setState, so no relay runs. Renders are limited to one in flight,
// so a test that wants the next one must answer the last one first. The coordinator is declared
// after the session whose pointer it is given, and is destroyed before it.
class TestTranscriptInfo : public QObject
{
    Q_OBJECT

    std::unique_ptr<Session> s;
    std::unique_ptr<TranscriptCoordinator> c;
    QList<Script> scripts;

    // A coordinator whose page has loaded, with the first render answered.
    void startLoaded(const QJsonObject &doc, const QString &chat = QStringLiteral("c1"))
    {
        // Project, chat and document are in place before start(), so the first render already
        // shows the chat. Composer and render scripts are recorded from here on, which is why
        // later checks count from a baseline.
        s->setProject(QStringLiteral("p1"));
        s->setThread(chat);
        s->setState(Item(doc));
        c->start();
        c->loadFinished(true);
        settle();
        answerRender();
    }

    // The second pass picks up what work done in the first one has queued.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

    QList<Script> renders() const
    {
        QList<Script> out;
        for (const Script &script : scripts)
            if (script.render)
                out.append(script);
        return out;
    }
    // Whatever is not a render is counted as a composer script.
    int composers() const { return int(scripts.size() - renders().size()); }

    // Answers the newest render with `result`.
    void answerRender(const QVariant &result = ok())
    {
        // The newest render is the one in flight, as the coordinator sends no other before its
        // answer. The list is copied first, because the answer can append to `scripts`.
        const QList<Script> all = renders();
        QVERIFY(!all.isEmpty());
        c->scriptFinished(all.last().id, result);
        settle();
    }

    // Only a whole change has "info"; after a partial one this is empty, and lastField() is the
    // one to use.
    QJsonObject lastInfo() const
    {
        const QJsonObject change = renders().last().change;
        return change.value(QStringLiteral("info")).toObject();
    }

    // Whether a notice was shown since the last call.
    bool noticed()
    {
        // Clears the notice after reading it, so each call tells only of what came since the one
        // before.
        const bool shown = !s->notice().isEmpty();
        s->setNotice(QString());
        return shown;
    }

private slots:
    // Runs before each test function and again before each data row, so no row sees another's
    // session or scripts. The signal is connected before start(), or the first scripts would be
    // missed.
    void init()
    {
        s = sessionAt(QStringLiteral("http://127.0.0.1:9"));
        c = std::make_unique<TranscriptCoordinator>(s.get(), nullptr);
        c->setSpinnerDelay(40);
        scripts.clear();
        connect(c.get(), &TranscriptCoordinator::evaluate, this,
                [this](int id, const QString &script) { scripts.append(parse(id, script)); });
    }

    void cleanup()
    {
        // The coordinator was given a bare pointer to the session, so it goes first.
        c.reset();
        s.reset();
    }

    void firstRenderIsWholeWithTheComposerHeight()
    {
        // Set before the page loads: the height must be remembered and sent when the load ends,
        // ahead of the first render.
        c->setInset(150);
        QSignalSpy loads(c.get(), &TranscriptCoordinator::loadRequested);
        startLoaded(document(turns(3), QStringLiteral("r1")));
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.first().first().toUrl(), QUrl(QStringLiteral("qrc:/transcript/Transcript.html")));
        QCOMPARE(scripts.size(), 2);
        QCOMPARE(scripts.first().height, 150.0);
        QVERIFY(renders().first().change.value(QStringLiteral("full")).toBool());
        const QJsonObject info = lastInfo();
        // Counts the keys so that a field added to the info has to be added here too. A partial
        // change carries 12 of them, all but "messages".
        QCOMPARE(info.keys().size(), 13);
        QCOMPARE(info.value(QStringLiteral("t")).toString(), QStringLiteral("c1"));
        QCOMPARE(info.value(QStringLiteral("messages")).toArray().size(), 3);
        QCOMPARE(info.value(QStringLiteral("agent")).toString(), QStringLiteral("codex"));
        QCOMPARE(info.value(QStringLiteral("model")).toString(), QStringLiteral("gpt-5-codex"));
        QCOMPARE(info.value(QStringLiteral("name")).toString(), QStringLiteral("Codex"));
        QCOMPARE(info.value(QStringLiteral("email")).toString(), QStringLiteral("demo@lumvark.dev"));
        QCOMPARE(info.value(QStringLiteral("project")).toString(), QStringLiteral("lumvark-web"));
        // A missing key also reads as false, so the count of 13 above carries part of these
        // checks.
        QCOMPARE(info.value(QStringLiteral("temporary")).toBool(), false);
        QCOMPARE(info.value(QStringLiteral("lang")).toString(), QStringLiteral("en"));
        QCOMPARE(info.value(QStringLiteral("loading")).toBool(), false);
        QCOMPARE(info.value(QStringLiteral("reader")).toBool(), false);
        QCOMPARE(info.value(QStringLiteral("light")).toBool(), false);
        QCOMPARE(info.value(QStringLiteral("accent")).toString(), QStringLiteral("#ff7961"));
        // The messages cross unchanged.
        QCOMPARE(info.value(QStringLiteral("messages")).toArray().at(1).toObject(), turn(1));
    }

    void chatNotYetInTheDocumentIsLoading()
    {
        // The session has c1 open while the document has no messages yet, which the page must show
        // as loading and not as an empty chat.
        startLoaded(document({}, QStringLiteral("r1"), QString()), QStringLiteral("c1"));
        QCOMPARE(lastInfo().value(QStringLiteral("loading")).toBool(), true);
        QCOMPARE(lastInfo().value(QStringLiteral("messages")).toArray().size(), 0);
        s->setState(Item(document(turns(4), QStringLiteral("r2"))));
        settle();
        QCOMPARE(renders().size(), 2);
        // The page already has this chat: only the change crosses, and it holds everything.
        const QJsonObject change = renders().last().change;
        QCOMPARE(change.value(QStringLiteral("keep")).toInt(), 0);
        QCOMPARE(change.value(QStringLiteral("tail")).toArray().size(), 4);
        QCOMPARE(change.value(QStringLiteral("fields")).toObject().value(QStringLiteral("loading")).toBool(), false);
    }

    void renderSignature_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("renders");    // after the first one
        QTest::addColumn<int>("composers");  // after the first one
        QTest::newRow("same revision again") << "same revision" << 0 << 0;
        QTest::newRow("new revision") << "new revision" << 1 << 0;
        // Without a revision there is nothing to tell that the content is the same, so both
        // documents are rendered.
        QTest::newRow("no revision, twice") << "no revision" << 2 << 0;
        QTest::newRow("composer height only") << "inset" << 0 << 1;
        QTest::newRow("same composer height") << "same inset" << 0 << 0;
        QTest::newRow("light scheme") << "light" << 1 << 0;
        QTest::newRow("accent colour") << "accent" << 1 << 0;
        QTest::newRow("language") << "language" << 1 << 0;
        QTest::newRow("reader opened") << "reader" << 1 << 0;
        QTest::newRow("project renamed") << "project title" << 1 << 0;
        QTest::newRow("another chat") << "chat" << 1 << 0;
        // Neither the sheet nor the notice is part of the info, so the page is left alone.
        QTest::newRow("unrelated: sheet and notice") << "unrelated" << 0 << 0;
        QTest::newRow("unrelated pref") << "unrelated pref" << 0 << 0;
    }

    void renderSignature()
    {
        QFETCH(QString, step);
        QFETCH(int, renders);
        QFETCH(int, composers);
        c->setInset(120);
        startLoaded(document(turns(3), QStringLiteral("r1")));
        // startLoaded has already caused one render and one composer script, so the rows are
        // measured as differences from here. The local names hide the member functions, hence
        // `this->`.
        const int rendersBefore = int(this->renders().size());
        const int composersBefore = this->composers();
        QJsonObject doc = document(turns(3), QStringLiteral("r1"));
        QJsonObject prefs = s->prefs().fields();
        if (step == QLatin1String("same revision")) {
            s->setState(Item(doc));
        } else if (step == QLatin1String("new revision")) {
            s->setState(Item(document(turns(4), QStringLiteral("r2"))));
        } else if (step == QLatin1String("no revision")) {
            doc.remove(QStringLiteral("revision"));
            s->setState(Item(doc));
            settle();
            // Answered in between, or the second document would wait behind this render and the
            // count would stop at one.
            answerRender();
            doc.insert(QStringLiteral("stats"), QJsonArray());
            s->setState(Item(doc));
        } else if (step == QLatin1String("inset")) {
            c->setInset(180);
        } else if (step == QLatin1String("same inset")) {
            c->setInset(120);
        } else if (step == QLatin1String("light")) {
            c->setLight(true);
        } else if (step == QLatin1String("accent")) {
            prefs.insert(QStringLiteral("color"), 1);
            // The first colour is the default, #ff7961 in the first-render test; index 1 gives
            // #77abff, checked at the end.
            s->setPrefs(Item(prefs));
        } else if (step == QLatin1String("language")) {
            s->setLang(QStringLiteral("zh"));
        } else if (step == QLatin1String("reader")) {
            s->setReaderOpen(true);
        } else if (step == QLatin1String("project title")) {
            // The revision stays r1 here. The project's name is part of the info, so comparing
            // revisions alone would miss this change.
            doc.insert(QStringLiteral("projects"), QJsonArray{QJsonObject{{"id", "p1"}, {"name", "renamed"}}});
            s->setState(Item(doc));
        } else if (step == QLatin1String("chat")) {
            s->setThread(QStringLiteral("c2"));
        } else if (step == QLatin1String("unrelated")) {
            s->setSheet(QStringLiteral("join"));
            s->flash(QStringLiteral("Hello"));
        } else if (step == QLatin1String("unrelated pref")) {
            prefs.insert(QStringLiteral("quiet"), true);
            s->setPrefs(Item(prefs));
        }
        settle();
        // Exact counts both ways: too few leaves the page stale, too many means needless work for
        // it.
        QCOMPARE(int(this->renders().size()) - rendersBefore, renders);
        QCOMPARE(this->composers() - composersBefore, composers);
        if (step == QLatin1String("light"))
            QCOMPARE(lastField(QStringLiteral("light")).toBool(), true);
        if (step == QLatin1String("accent"))
            QCOMPARE(lastField(QStringLiteral("accent")).toString(), QStringLiteral("#77abff"));
        if (step == QLatin1String("inset"))
            QCOMPARE(scripts.last().height, 180.0);
    }

    void accentText_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("coral") << QColor(0xFF, 0x79, 0x61) << "#ff7961";
        QTest::newRow("blue") << QColor(0x77, 0xAB, 0xFF) << "#77abff";
        QTest::newRow("violet") << QColor(0xA5, 0x8D, 0xFF) << "#a58dff";
        QTest::newRow("amber") << QColor(0xEF, 0xB4, 0x55) << "#efb455";
        QTest::newRow("black") << QColor(0, 0, 0) << "#000000";
        // A colour kept as HSV has to be turned into RGB first: hue 0 at full saturation and value
        // is pure red.
        QTest::newRow("from HSV") << QColor::fromHsv(0, 255, 255) << "#ff0000";
        // An invalid colour gets a fixed fallback, which is close to the coral above but not the
        // same: 5e at the end, not 61.
        QTest::newRow("not a colour") << QColor() << "#ff795e";
    }

    void accentText()
    {
        QFETCH(QColor, color);
        QFETCH(QString, text);
        QCOMPARE(transcriptinfo::accentText(color), text);
    }

    void streamingSendsOnlyTheChangedMessage()
    {
        // With 200 messages and a change in the last one, index 199, the page keeps 199 and gets a
        // tail of one. The cost of a streamed update then does not grow with the length of the
        // chat, apart from the comparison.
        QJsonArray messages = turns(200);
        startLoaded(document(messages, QStringLiteral("r1")));
        QJsonObject last = messages.last().toObject();
        last.insert(QStringLiteral("state"), QStringLiteral("streaming"));
        last.insert(QStringLiteral("reply"), QStringLiteral("Working on it: 第一步"));
        messages.replace(199, last);
        s->setState(Item(document(messages, QStringLiteral("r2"))));
        settle();
        const QJsonObject change = renders().last().change;
        QVERIFY(!change.contains(QStringLiteral("full")));
        QCOMPARE(change.value(QStringLiteral("keep")).toInt(), 199);
        QCOMPARE(change.value(QStringLiteral("tail")).toArray(), QJsonArray{last});
        // The 13 keys of the info less "messages", which crosses as the tail.
        QCOMPARE(change.value(QStringLiteral("fields")).toObject().keys().size(), 12);
    }

    void feedStartsWholeForEachChat()
    {
        TranscriptFeed feed;
        QJsonObject info{{"t", "c1"}, {"messages", turns(3)}};
        QVERIFY(QJsonDocument::fromJson(feed.next(info).toUtf8()).object().value(QStringLiteral("full")).toBool());
        QVERIFY(feed.lastWhole());
        QCOMPARE(feed.lastKept(), 0);
        QJsonDocument::fromJson(feed.next(info).toUtf8());
        // The same info again: all three messages are kept and the tail is empty, but it is still
        // a change and not a whole info.
        QVERIFY(!feed.lastWhole());
        QCOMPARE(feed.lastKept(), 3);
        info.insert(QStringLiteral("t"), QStringLiteral("c2"));
        QVERIFY(QJsonDocument::fromJson(feed.next(info).toUtf8()).object().value(QStringLiteral("full")).toBool());
        // A message removed in the middle: what follows it crosses again.
        QJsonArray fewer = turns(3);
        // Taking out index 1 leaves messages 0 and 2 against the held 0, 1 and 2. Index 0 agrees
        // and index 1 does not, so one is kept and one sent. Matching is by position; message 2 is
        // not recognised in its new place.
        fewer.removeAt(1);
        info.insert(QStringLiteral("messages"), fewer);
        const QJsonObject change = QJsonDocument::fromJson(feed.next(info).toUtf8()).object();
        QCOMPARE(change.value(QStringLiteral("keep")).toInt(), 1);
        QCOMPARE(change.value(QStringLiteral("tail")).toArray().size(), 1);
        // Same chat and same messages as before, yet whole: after forget() the feed no longer
        // counts on what the page has.
        feed.forget();
        QVERIFY(QJsonDocument::fromJson(feed.next(info).toUtf8()).object().value(QStringLiteral("full")).toBool());
    }

    // Leading messages known to be the same are not compared again: the run starts after
    // them, within both lists, and goes on as far as the messages agree.
    void feedTakesTheKnownSameRun_data()
    {
        // How many leading messages the caller vouches for.
        QTest::addColumn<int>("same");
        QTest::addColumn<int>("count"); // messages of the second info
        QTest::addColumn<int>("kept");
        QTest::newRow("none known") << 0 << 4 << 3;
        // The comparison starts at index 1, finds 1 and 2 equal and stops at 3, whose reply
        // differs.
        QTest::newRow("part known, the rest compared") << 1 << 4 << 3;
        QTest::newRow("all known") << 3 << 4 << 3;
        // The claim of 100 is cut to the two messages the second list has, so the run cannot go
        // past its end.
        QTest::newRow("more known than either has") << 100 << 2 << 2;
        // Message 3 does differ, but the claim covers it, so it is kept and nothing is sent. A
        // caller that claims too much leaves the page with the old message.
        QTest::newRow("trusted over the contents") << 4 << 4 << 4;
    }
    void feedTakesTheKnownSameRun()
    {
        QFETCH(int, same);
        QFETCH(int, count);
        QFETCH(int, kept);
        TranscriptFeed feed;
        QJsonArray first = turns(4);
        // The last message differs, unless the caller says it is the same.
        QJsonObject last = first.last().toObject();
        last.insert(QStringLiteral("reply"), QStringLiteral("before"));
        first.replace(3, last);
        // Primes the feed; the change it returns is of no interest here.
        feed.next({{"t", "c1"}, {"messages", first}});
        QJsonArray second = turns(4);
        while (second.size() > count)
            second.removeLast();
        const QJsonObject change = QJsonDocument::fromJson(feed.next({{"t", "c1"}, {"messages", second}}, same).toUtf8()).object();
        QCOMPARE(feed.lastKept(), kept);
        // What is not kept must be in the tail, so the two add up to the length of the new list.
        QCOMPARE(change.value(QStringLiteral("tail")).toArray().size(), count - kept);
    }

    // The change's text is the JSON of the change object, whether its messages were written
    // out by next() or made elsewhere from what the feed held and taken: the page reads the
    // same either way. A part made before the feed moved on no longer fits it.
    void changeTextIsItsJson_data()
    {
        QTest::addColumn<QJsonObject>("first"); // what the page was handed before; {} for nothing
        QTest::addColumn<QJsonObject>("second");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("kept");
        const QJsonArray five = turns(5);
        // Other keys holding lists of their own: a "messages" or "tail" inside them as well.
        const QJsonObject lists{{"note", QJsonObject{{"messages", QJsonArray()}, {"tail", QJsonArray()}}}};
        QTest::newRow("nothing held") << QJsonObject() << info("c1", five) << true << 0;
        QTest::newRow("another chat") << info("c1", five) << info("c2", five) << true << 0;
        QTest::newRow("one message more") << info("c1", five) << info("c1", turns(6)) << false << 5;
        // The run ends at the first difference, index 2, so messages 3 and 4 cross again although
        // they are equal.
        QTest::newRow("one changed in the middle") << info("c1", five) << info("c1", withReply(five, 2, "新的 reply 🚀"))
                                                   << false << 2;
        QTest::newRow("the same") << info("c1", five) << info("c1", five) << false << 5;
        // Three kept and an empty tail is how a shortened list is told: the page has to drop what
        // lies beyond the kept ones.
        QTest::newRow("fewer") << info("c1", five) << info("c1", turns(3)) << false << 3;
        // An empty list in the same chat is still a partial change, with nothing kept and nothing
        // in the tail.
        QTest::newRow("no messages") << info("c1", five) << info("c1", {}) << false << 0;
        QTest::newRow("lists among the keys, whole") << QJsonObject() << info("c1", five, lists) << true << 0;
        // QJsonObject writes its keys in sorted order, so "fields" with the nested empty "tail"
        // comes before the real "tail". Text put together by looking for the first such key would
        // place the messages inside the note.
        QTest::newRow("lists among the keys, kept") << info("c1", five, lists) << info("c1", turns(6), lists) << false
                                                    << 5;
    }
    void changeTextIsItsJson()
    {
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, second);
        QFETCH(bool, whole);
        QFETCH(int, kept);
        // Both start from the same held messages. `feed` writes the change out itself with next();
        // `twin` has its part made apart and then takes it, and the two texts must be equal.
        TranscriptFeed feed, twin;
        if (!first.isEmpty()) {
            feed.next(first);
            twin.next(first);
        }
        const QString chat = second.value("t").toString();
        // Built from a copy of what the feed holds, without the feed itself, so this step can run
        // on another thread.
        const TranscriptFeed::Part part = TranscriptFeed::part(twin.held(), chat, second.value("messages").toArray());
        QVERIFY(twin.fits(part, chat));
        // A part belongs to one chat; with any other id it is refused even though the feed has not
        // moved.
        QVERIFY(!twin.fits(part, chat + "x"));
        const QString before = "render(", after = ",7)";
        // The wrapping goes around the JSON in the same pass, the way the coordinator makes a
        // script with a second argument.
        const QString text = feed.next(second, 0, before, after);
        QCOMPARE(text, before + QString::fromUtf8(QJsonDocument(plainChange(second, whole, kept)).toJson(QJsonDocument::Compact))
                           + after);
        QCOMPARE(feed.lastWhole(), whole);
        QCOMPARE(feed.lastKept(), kept);
        QCOMPARE(twin.take(second, part, before, after), text);
        // Taking the part moved the feed on to the new messages, so the same part cannot be taken
        // twice.
        QVERIFY(!twin.fits(part, chat));
        QCOMPARE(twin.held().messages, second.value("messages").toArray());
    }

    // A large document's change is made on the document worker from what the feed held when
    // the document was sent, and taken only if the feed still holds that and the document is
    // the one applied. The page gets what a coordinator that makes every change itself hands
    // over, byte for byte.
    void preparedChangeOnlyWhileCurrent_data()
    {
        QTest::addColumn<QString>("next"); // how the open chat's messages differ in the next document
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("taken");
        for (const char *next : {"one more", "streamed", "unchanged"})
            QTest::addRow("%s, nothing meanwhile", next) << QString::fromLatin1(next) << "nothing" << true;
        // The language changes before the document is sent, so the worker starts from a feed that
        // already holds that render. Its change stays good and waits for the answer.
        QTest::newRow("a render in flight") << "one more" << "render in flight" << true;
        QTest::newRow("a render in flight, then another document") << "one more" << "render in flight, state moved"
                                                                   << false;
        // Here the language changes after the document was sent. The render it causes moves the
        // feed on, and what the worker started from is no longer what the feed holds.
        QTest::newRow("the language changed") << "one more" << "language changed" << false;
        QTest::newRow("the page reloaded") << "one more" << "page reloaded" << false;
        // The document was asked for while c1 was open, so it is not applied and the session stays
        // at r1.
        QTest::newRow("another chat opened") << "one more" << "another chat" << false;
        QTest::newRow("the state moved") << "one more" << "state moved" << false;
    }
    void preparedChangeOnlyWhileCurrent()
    {
        QFETCH(QString, next);
        QFETCH(QString, meanwhile);
        QFETCH(bool, taken);
        // The worker is held until what happens meanwhile has happened.
        HeldSession held;
        // Enough messages for the document to be prepared on the worker.
        const QJsonArray messages = turns(600);
        // An empty string means that signing in gave no error.
        QCOMPARE(held.signIn(document(messages, "r1")), QString());
        Session &session = *held.session;
        session.setProject("p1");
        session.setThread("c1");
        // `page` may take what the worker made; `plain` makes every change itself.
        Page page(&session), plain(&session);
        // Once it is out of the session's document work, nothing is prepared for `plain`, and it
        // serves as the yardstick. Both coordinators watch the same session and so see the same
        // changes in the same order.
        session.documentWork().remove(&plain.c);
        const QList<Page *> pages{&page, &plain};
        for (Page *p : pages) {
            p->c.start();
            p->c.loadFinished(true);
            p->answer();
        }
        QCOMPARE(page.renders.size(), 1);

        // Covers both rows that start this way. The render for the new language is left unanswered
        // until after the worker is released.
        if (meanwhile.startsWith("render in flight")) {
            session.setLang("zh");
            settle();
        }
        const QJsonArray after = next == "one more" ? turns(601)
            : next == "streamed"                    ? withReply(messages, 599, "Streaming 第一段 ✅")
                                                    : messages;
        QJsonObject doc = document(after, "r2");
        // The messages are the same, so something else in the document has to differ. The change
        // then keeps all 600 and sends an empty tail.
        if (next == "unchanged")
            doc.insert("members", QJsonArray{QJsonObject{{"id", "u2"}}});
        QCoro::Task<> refresh = held.refreshHeld(doc);
        // From here the worker has its job but is held, so what happens next falls between sending
        // the document and applying it.
        QTRY_VERIFY(held.worker.scheduled());
        if (meanwhile == "language changed") {
            session.setLang("zh");
        } else if (meanwhile == "page reloaded") {
            // Both pages reload, as the comparison needs them to have been through the same.
            for (Page *p : pages)
                p->reload();
        } else if (meanwhile == "another chat") {
            session.setThread("c2");
        } else if (meanwhile == "state moved") {
            session.setState(Item(document(turns(599), "r1b")));
        }
        settle();
        // A render asked for before the document was sent is still out when it is applied.
        if (!meanwhile.startsWith("render in flight")) {
            for (Page *p : pages)
                p->answer();
        }
        // Now the change is made and the document applied, in that order, with what happened
        // meanwhile already behind it.
        held.worker.release();
        const auto out = waitDone(std::move(refresh));
        QVERIFY(out.done && !out.error);
        // What the worker made stays while the render before it is out; a document applied
        // here then makes it stale.
        if (meanwhile == "render in flight, state moved")
            session.setState(Item(document(turns(603), "r3")));
        settle();
        // Frees the next render for the rows that had one in flight; in the others it answers the
        // render of the new document.
        for (Page *p : pages)
            p->answer();
        settle();
        const QString revision = meanwhile == "another chat"                    ? "r1"
            : meanwhile == "render in flight, state moved" ? "r3"
                                                           : "r2";
        QCOMPARE(session.state()["revision"], revision);
        // The same text would also come out if the coordinator had made the change itself, so
        // whether the prepared one was used is asked for separately.
        QCOMPARE(page.c.tookPrepared(), taken);
        QCOMPARE(page.renders.size(), plain.renders.size());
        for (qsizetype i = 0; i < page.renders.size(); ++i)
            QCOMPARE(page.renders.at(i).second, plain.renders.at(i).second);
        if (meanwhile == "nothing" || meanwhile == "render in flight") {
            QCOMPARE(page.c.feed().lastWhole(), false);
            // The streamed row changes index 599 of 600, so 599 are kept; the other two leave the
            // first 600 as they were.
            QCOMPARE(page.c.feed().lastKept(), next == "streamed" ? 599 : 600);
        }
    }

    void pageWithoutInfoGetsTheWholeOne()
    {
        startLoaded(document(turns(3), QStringLiteral("r1")));
        s->setState(Item(document(turns(4), QStringLiteral("r2"))));
        settle();
        QVERIFY(!renders().last().change.contains(QStringLiteral("full")));
        // The page says it cannot apply a partial change because it has no info. That is answered
        // with a whole one right away and is not treated as a failure, so no notice appears.
        answerRender(QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("full"), true}});
        QVERIFY(renders().last().change.value(QStringLiteral("full")).toBool());
        QVERIFY(!noticed());
    }

    void failedRenderNoticesOnceAndRendersAgain()
    {
        // The next update: a document of the same revision whose unrelated parts moved.
        int updates = 0;
        // The counter makes each document differ from the last while the revision stays r2, so a
        // render seen after it comes from the earlier failure and not from new content.
        const auto update = [&] {
            QJsonObject doc = document(turns(4), QStringLiteral("r2"));
            doc.insert(QStringLiteral("stats"), QJsonArray{++updates});
            s->setState(Item(doc));
            settle();
        };
        startLoaded(document(turns(3), QStringLiteral("r1")));
        s->setState(Item(document(turns(4), QStringLiteral("r2"))));
        settle();
        answerRender(ok(false));
        QVERIFY(noticed());
        // The next update renders in full though nothing it shows changed: the page may have lost it.
        const int before = int(renders().size());
        update();
        QCOMPARE(int(renders().size()), before + 1);
        QVERIFY(renders().last().change.value(QStringLiteral("full")).toBool());
        // Failing again for the same content stays quiet; a success resets that.
        answerRender(ok(false));
        QVERIFY(!noticed());
        // Renders once more because the last attempt failed too. This one succeeds, so the update
        // after it finds nothing to do, and the count stays at two past `before`.
        update();
        answerRender(ok(true));
        update();
        QCOMPARE(int(renders().size()), before + 2); // rendered, nothing to render again
        s->setState(Item(document(turns(5), QStringLiteral("r3"))));
        settle();
        // After the success the feed relies on the page again: four messages are kept and the
        // fifth is sent.
        QCOMPARE(renders().last().change.value(QStringLiteral("keep")).toInt(), 4);
        answerRender(QVariant()); // a thrown exception reads as no value
        QVERIFY(noticed());
    }

    void noticeIsInTheSessionLanguage()
    {
        s->setLang(QStringLiteral("zh"));
        startLoaded(document(turns(1), QStringLiteral("r1")));
        s->setState(Item(document(turns(2), QStringLiteral("r2"))));
        settle();
        // Reported directly and not read through noticed(), which would clear the text compared
        // below.
        c->scriptFinished(renders().last().id, ok(false));
        QCOMPARE(s->notice(), QStringLiteral("未能显示会话"));
    }

    void oneRenderInFlightAndTheNewestAfterIt()
    {
        startLoaded(document(turns(3), QStringLiteral("r1")));
        s->setState(Item(document(turns(4), QStringLiteral("r2"))));
        settle();
        const int inFlight = renders().last().id;
        // Five documents arrive, with five to nine messages, while the render of four is still
        // out. None is sent until its answer comes.
        for (int i = 5; i <= 9; ++i) {
            s->setState(Item(document(turns(i), QStringLiteral("r%1").arg(i))));
            settle();
        }
        QCOMPARE(renders().last().id, inFlight);
        c->scriptFinished(inFlight, ok());
        settle();
        // The first render, the one in flight and one for the newest document; the four in between
        // are skipped. The page has four messages, so of nine it keeps four and gets five.
        QCOMPARE(renders().size(), 3);
        const QJsonObject change = renders().last().change;
        QCOMPARE(change.value(QStringLiteral("keep")).toInt(), 4);
        QCOMPARE(change.value(QStringLiteral("tail")).toArray().size(), 5);
        // An answer for a render that is no longer in flight changes nothing.
        c->scriptFinished(inFlight, ok(false));
        QVERIFY(!noticed());
    }

    void crashesReloadThreeTimesAMinute()
    {
        // The test owns the clock, so the minute passes without waiting. The crashes fall at
        // 1,010,000, 1,020,000 and 1,030,000 ms, and the fourth at 1,040,000, still within 60,000
        // of the first.
        qint64 now = 1'000'000;
        c->setClock([&now] { return now; });
        startLoaded(document(turns(2), QStringLiteral("r1")));
        QSignalSpy loads(c.get(), &TranscriptCoordinator::loadRequested);
        QSignalSpy broken(c.get(), &TranscriptCoordinator::brokenChanged);
        c->setZoomed(true);
        for (int i = 0; i < 3; ++i) {
            now += 10'000;
            c->renderProcessEnded();
            QCOMPARE(c->zoomed(), false);
            QVERIFY(!c->loaded());
            // Zoomed again, so that the next crash has something to reset.
            c->setZoomed(true);
        }
        QCOMPARE(loads.size(), 3);
        QVERIFY(!noticed());
        // The page loads again and gets the whole info and the composer height.
        const int before = int(scripts.size());
        c->loadFinished(true);
        // One script for the composer height and one for the info; a fresh page has neither.
        QCOMPARE(scripts.size(), before + 2);
        QVERIFY(renders().last().change.value(QStringLiteral("full")).toBool());
        answerRender();
        // The fourth within the minute leaves the view empty, with the notice.
        now += 10'000;
        c->renderProcessEnded();
        QCOMPARE(loads.size(), 3);
        QCOMPARE(broken.size(), 1);
        QVERIFY(c->broken());
        QCOMPARE(c->zoomed(), false);
        QVERIFY(noticed());
        s->setState(Item(document(turns(3), QStringLiteral("r9"))));
        settle();
        // A broken view gets no more scripts, even for a new document.
        QCOMPARE(scripts.size(), before + 2);
    }

    void crashesFarApartKeepReloading()
    {
        qint64 now = 0;
        c->setClock([&now] { return now; });
        startLoaded(document(turns(2), QStringLiteral("r1")));
        QSignalSpy loads(c.get(), &TranscriptCoordinator::loadRequested);
        // At 25 seconds apart, a minute holds three crashes at most: at 100 s those from 50 s and
        // 75 s still count, while the one from 25 s has dropped out. The limit looks back from
        // each crash and is not a total.
        for (int i = 0; i < 8; ++i) {
            now += 25'000;
            c->renderProcessEnded();
            c->loadFinished(true);
        }
        QCOMPARE(loads.size(), 8);
        QVERIFY(!c->broken());
    }

    void navigation_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the page") << "qrc:/transcript/Transcript.html" << true << true;
        // In the main frame the URL has to match the page's own exactly; a fragment is enough to
        // be refused.
        QTest::newRow("the page with a fragment") << "qrc:/transcript/Transcript.html#x" << true << false;
        QTest::newRow("another page") << "https://example.com/" << true << false;
        QTest::newRow("a file") << "file:///etc/passwd" << true << false;
        // The same blob URL is refused here and allowed in a frame below, so the scheme alone does
        // not decide.
        QTest::newRow("blob in the main frame") << "blob:qrc:/abc" << true << false;
        QTest::newRow("blob frame") << "blob:qrc:/abc" << false << true;
        QTest::newRow("about frame") << "about:srcdoc" << false << true;
        QTest::newRow("https frame") << "https://example.com/" << false << false;
        // QUrl lowers the case of a scheme when it parses, so this is the same as the row in small
        // letters.
        QTest::newRow("BLOB frame") << "BLOB:qrc:/abc" << false << true;
        QTest::newRow("javascript frame") << "javascript:alert(1)" << false << false;
        QTest::newRow("no URL") << "" << false << false;
    }

    void navigation()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        QCOMPARE(c->allows(QUrl(url), mainFrame), allowed);
    }

    void spinnerShowsOnlyForASlowFirstRender_data()
    {
        QTest::addColumn<int>("answerAfterMs");
        QTest::addColumn<bool>("shown");
        // The delay is set to 40 ms in init(): an answer after 5 ms comes before it, one after 150
        // ms well after.
        QTest::newRow("fast") << 5 << false;
        QTest::newRow("slow") << 150 << true;
    }

    void spinnerShowsOnlyForASlowFirstRender()
    {
        QFETCH(int, answerAfterMs);
        QFETCH(bool, shown);
        // Set up by hand because startLoaded() would answer the render at once, and the time of
        // the answer is what is tested.
        s->setProject(QStringLiteral("p1"));
        s->setThread(QStringLiteral("c1"));
        s->setState(Item(document(turns(1), QStringLiteral("r1"))));
        QSignalSpy spinning(c.get(), &TranscriptCoordinator::spinningChanged);
        c->start();
        c->loadFinished(true);
        QTest::qWait(answerAfterMs);
        QCOMPARE(c->spinning(), shown);
        answerRender();
        QVERIFY(!c->spinning());
        // Once on and once off for a slow render; for a fast one no signal at all, so the spinner
        // does not flicker.
        QCOMPARE(spinning.size(), shown ? 2 : 0);
        // Twice the delay, so a timer left running after the answer would show the spinner by now.
        QTest::qWait(80);
        QVERIFY(!c->spinning());
    }

    void dismantlingStopsEverything()
    {
        startLoaded(document(turns(2), QStringLiteral("r1")));
        QSignalSpy loads(c.get(), &TranscriptCoordinator::loadRequested);
        const int before = int(scripts.size());
        // What follows would otherwise cause a render, a composer script and a reload; after this
        // call none of them may.
        c->dismantle();
        s->setState(Item(document(turns(3), QStringLiteral("r2"))));
        c->setInset(300);
        c->renderProcessEnded();
        settle();
        QCOMPARE(int(scripts.size()), before);
        QCOMPARE(loads.size(), 0);
        QSignalSpy replies(c->bridge(), &TranscriptBridge::replied);
        c->bridge()->handle({c->generation(), QStringLiteral("1"),
                             QJsonObject{{"action", "copy"}, {"payload", QJsonObject{{"text", "x"}}}}, true});
        QCOMPARE(replies.size(), 0); // no page to answer
    }

private:
    // Reads a field from either shape of change, "fields" in a partial one and "info" in a whole
    // one, so a test need not know which was sent.
    QJsonValue lastField(const QString &key) const
    {
        const QJsonObject change = renders().last().change;
        return change.contains(QStringLiteral("fields")) ? change.value(QStringLiteral("fields")).toObject().value(key)
                                                          : change.value(QStringLiteral("info")).toObject().value(key);
    }
};

QTEST_MAIN(TestTranscriptInfo)
#include "tst_transcriptinfo.moc"
