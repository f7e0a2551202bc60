/*
 * Checks the rules behind the message composer without any view: what it offers, when sending is
 * allowed, which hint and labels it shows, and what a send does to the draft, the request and the
 * open chat. Most tests place a JSON document into a Session, fill the session's draft, hand it to
 * a Composer and compare the derived values. The tables mostly change one input per row, so a
 * failing row points to one rule. The last test runs whole sends against a scripted local server,
 * including failures, retries and a draft that goes away before the answer.
 */
#include "conversation/composer.h"
#include "composerdata.h"
#include "core/chatdraft.h"
#include "sessiontesting.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

using composerdata::document;
using composerdata::place;
using composerdata::setIn;

// Breaks one input of the sending rule and the placeholder in the document.
void breakDocument(QJsonObject &doc, const QString &what)
{
    // The words are compared one by one and an unknown one changes nothing, so callers can pass
    // rows meant for the session or the draft, such as "offline" or "slash", and get the document
    // back as it was.
    if (what == QLatin1String("mac"))
        setIn(doc, "devices", 0, "online", false);
    if (what == QLatin1String("missing"))
        setIn(doc, "projects", 0, "meta", QJsonObject{{"missing", true}});
    if (what == QLatin1String("nomodel"))
        setIn(doc, "devices", 0, "agents", QJsonArray{});
}

Item record(const QString &type)
{
    // Only the type varies, since it decides whether the record counts as an image and so asks the
    // model for vision. The other fields are fixed fillers.
    return Item(QJsonObject{{"id", "A"}, {"name", "x"}, {"type", type}, {"size", 1}, {"chars", 0}, {"data", "eA=="}});
}

} // namespace

// Tests that need a composer build their own session and document, so no row sees what another one
// changed. The Session is declared before the Composer that points to it; locals are destroyed in
// reverse order, so the composer goes first.
class TestComposer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Sessions built without an origin of their own talk to this loopback server only.
        QVERIFY(m_loopback.listen());
        // This has to run before a test builds its first Session. The server is a member, so it
        // keeps listening until the last test is done.
        qputenv("LUMVARK_ORIGIN", m_loopback.origin().toUtf8());
    }

    void derivedValues()
    {
        Session s;
        s.setLang(QStringLiteral("en"));
        place(s, document(), QStringLiteral("p1"), QString());
        Composer c(&s, nullptr);
        c.setDraft(s.composer());
        // A new chat offers every enabled agent; the model falls back to the default one.
        QCOMPARE(c.agents().size(), 2);
        // Nothing has been picked in the draft yet, so agent and model are both defaults here:
        // codex with m2, a model that takes images. Later tests lean on this, for example when
        // they expect m2 in the request.
        QCOMPARE(c.agent().id(), QStringLiteral("codex"));
        QCOMPARE(c.model().id(), QStringLiteral("m2"));
        QVERIFY(c.images());
        QVERIFY(c.canEdit());
        QCOMPARE(c.skills(), (QStringList{"skills/review/SKILL.md", "notes.MD", "codex:plan"}));

        // An open chat keeps only its own agent and its model until the user picks one.
        s.setThread(QStringLiteral("t13c"));
        c.setDraft(s.composer());
        QCOMPARE(c.agents().size(), 1);
        QCOMPARE(c.agent().id(), QStringLiteral("opencode"));
        QCOMPARE(c.model().id(), QStringLiteral("o1"));
    }

    void oneSignalPerChange()
    {
        Session s;
        place(s, document(), QStringLiteral("p1"), QString());
        Composer c(&s, nullptr);
        c.setDraft(s.composer());
        // The spy starts after the draft is set, so signals from the set-up are not counted. One
        // edit of the text can alter several derived values at once, yet it must give exactly one
        // signal.
        QSignalSpy spy(&c, &Composer::changed);
        s.setFinding(true); // read by nothing derived: no signal
        QCOMPARE(spy.count(), 0);
        s.composer()->setText(QStringLiteral("hello"));
        QCOMPARE(spy.count(), 1);
        QVERIFY(c.enabled());
    }

    void sendingRule_data()
    {
        QTest::addColumn<QString>("breaks");
        QTest::addColumn<bool>("enabled");
        // The first row shows that the common set-up can be sent. The other rows break one
        // condition each, so a button that is enabled by mistake names the condition that is not
        // looked at.
        QTest::newRow("all hold") << "" << true;
        QTest::newRow("skill menu offered") << "slash" << false;
        QTest::newRow("send in flight") << "sending" << false;
        QTest::newRow("reply in progress") << "progress" << false;
        QTest::newRow("offline") << "offline" << false;
        QTest::newRow("mac offline") << "mac" << false;
        QTest::newRow("folder missing") << "missing" << false;
        QTest::newRow("no model") << "nomodel" << false;
        QTest::newRow("blank text") << "blank" << false;
        QTest::newRow("image without vision") << "vision" << false;
    }

    void sendingRule()
    {
        QFETCH(QString, breaks);
        QFETCH(bool, enabled);
        QJsonObject doc = document();
        QString thread;
        // A reply in progress belongs to a chat, so this row opens the thread it marks as running.
        // The other rows stay in a new chat with no thread.
        if (breaks == QLatin1String("progress")) {
            setIn(doc, "threads", 0, "status", "running");
            thread = QStringLiteral("t13c");
        }
        breakDocument(doc, breaks);
        Session s;
        place(s, doc, QStringLiteral("p1"), thread);
        s.setOffline(breaks == QLatin1String("offline"));
        ChatDraft *d = s.composer();
        // The text "/rev" matches the review skill, so the menu is offered and sending must wait.
        // The blank row holds spaces, a line feed and a tab, which do not count as text. The
        // normal text has blanks around it to show that these alone do not block a send.
        d->setText(breaks == QLatin1String("slash") ? QStringLiteral("/rev")
            : breaks == QLatin1String("blank")     ? QStringLiteral("  \n\t ")
                                                   : QStringLiteral(" hi "));
        d->setSending(breaks == QLatin1String("sending"));
        // The default model m2 accepts images, so the row picks m1 to get a model that does not.
        // Either the image or m1 alone would not be enough; the rule needs both.
        if (breaks == QLatin1String("vision"))
            d->setModelID(QStringLiteral("m1"));
        // Every row has a file attached, and a text file must not block sending. Draft and session
        // are complete before the composer exists, so it has to work out its values from the
        // present state and not from change signals.
        d->setFiles({record(breaks == QLatin1String("vision") ? "image/png" : "text/plain")});
        Composer c(&s, nullptr);
        c.setDraft(d);
        QCOMPARE(c.enabled(), enabled);
        QCOMPARE(c.needsVision(), breaks == QLatin1String("vision"));
    }

    void hint_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("thread");
        QTest::addColumn<bool>("inlineHost");
        QTest::addColumn<QString>("hint");
        // The first four rows are faults, whose message takes the place of the usual hint. In the
        // next two, the end of the chat id decides between the skill tip and the plain text. The
        // last two are the inline host, where the hint names the current agent.
        QTest::newRow("mac offline") << "en" << "mac" << "p1" << "" << false << "Device offline";
        QTest::newRow("mac offline zh") << "zh" << "mac" << "p1" << "" << false << "设备离线";
        QTest::newRow("folder missing") << "en" << "missing" << "p1" << "" << false << "Folder unavailable";
        QTest::newRow("no model") << "zh" << "nomodel" << "p1" << "" << false << "请在设备端启用 Agent";
        QTest::newRow("tip on 3c") << "en" << "" << "p1" << "t13c" << false << "Message or type / to use a skill…";
        QTest::newRow("no tip on 3d") << "en" << "id3d" << "p1" << "t13d" << false
                                      << "Message, attach files or add project context…";
        QTest::newRow("home page") << "en" << "" << "p1" << "" << true << "Ask Codex anything…";
        QTest::newRow("home page zh") << "zh" << "" << "p1" << "" << true << "和 Codex 说说你想做的事…";
    }

    void hint()
    {
        QFETCH(QString, lang);
        QFETCH(QString, change);
        QFETCH(QString, project);
        QFETCH(QString, thread);
        QFETCH(bool, inlineHost);
        QFETCH(QString, hint);
        QJsonObject doc = document();
        breakDocument(doc, change);
        // The document's thread gets an id that ends in 3d, so a chat exists whose id fails the
        // tip test. Both the document and the opened thread have to use the same id.
        if (change == QLatin1String("id3d"))
            setIn(doc, "threads", 0, "id", "t13d");
        Session s;
        s.setLang(lang);
        place(s, doc, project, thread);
        Composer c(&s, nullptr);
        c.setInline(inlineHost);
        c.setDraft(s.composer());
        QCOMPARE(c.hint(), hint);
    }

    void tipTest_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("tip");
        // The last two characters are read as a hexadecimal number, and the expected results fit a
        // tip for multiples of three. "3c" is 3 x 16 + 12 = 60, which is 3 x 20, so the tip shows;
        // "3D" is 61 and leaves a remainder of 1. "0" and "-3" also divide evenly. Endings that
        // are not a number, and an empty id, give no tip.
        QTest::newRow("3c is 60") << "chat-3c" << true;
        QTest::newRow("3D is 61") << "chat-3D" << false;
        QTest::newRow("upper 3C") << "x3C" << true;
        QTest::newRow("not hex") << "chat-zz" << false;
        QTest::newRow("one char 0") << "0" << true;
        QTest::newRow("sign") << "-3" << true;
        QTest::newRow("sign alone") << "a-" << false;
        QTest::newRow("blank") << "a " << false;
        QTest::newRow("empty") << "" << false;
    }

    void tipTest()
    {
        QFETCH(QString, id);
        QFETCH(bool, tip);
        QCOMPARE(Composer::tipShown(id), tip);
    }

    void skillLabels_data()
    {
        QTest::addColumn<QString>("skill");
        QTest::addColumn<QString>("label");
        // A skill file says nothing by its own name, so the folder above it is the label:
        // "a/review/SKILL.md" gives "review". With no folder the file name has to do, without its
        // ending. Only the markdown ending is cut, in any case, so "run.sh" stays whole, and an
        // agent's skill shows the part after the colon.
        QTest::newRow("skill file in folder") << "a/review/SKILL.md" << "review";
        QTest::newRow("skill file any case") << "review/Skill.Md" << "review";
        QTest::newRow("bare skill file") << "SKILL.md" << "SKILL";
        QTest::newRow("markdown") << "docs/notes.MD" << "notes";
        QTest::newRow("other file") << "tools/run.sh" << "run.sh";
        QTest::newRow("agent skill") << "codex:plan" << "plan";
        QTest::newRow("empty") << "" << "";
    }

    void skillLabels()
    {
        QFETCH(QString, skill);
        QFETCH(QString, label);
        QCOMPARE(Composer::skillLabel(skill), label);
    }

    void skillMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("matches");
        // A lone slash is an empty search and offers the whole list in its order. Project skills
        // are searched by their full path, so "/skills" finds the folder. Agent skills are
        // searched by the part after the colon, so "/pla" finds "codex:plan" but "/codex" does
        // not. A blank, a line break or a second slash ends the search, as the text is then no
        // longer a single skill word.
        const QStringList all{"skills/review/SKILL.md", "notes.MD", "codex:plan"};
        QTest::newRow("slash alone") << "/" << all;
        QTest::newRow("any case") << "/REV" << QStringList{"skills/review/SKILL.md"};
        QTest::newRow("folder in the path") << "/skills" << QStringList{"skills/review/SKILL.md"};
        QTest::newRow("agent skill by name") << "/pla" << QStringList{"codex:plan"};
        QTest::newRow("prefix not matched") << "/codex" << QStringList{};
        QTest::newRow("two words") << "/rev x" << QStringList{};
        QTest::newRow("line break") << "/rev\n" << QStringList{};
        QTest::newRow("second slash") << "/re/v" << QStringList{};
        QTest::newRow("no slash") << "rev" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void skillMatches()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, matches);
        Session s;
        place(s, document(), QStringLiteral("p1"), QString());
        Composer c(&s, nullptr);
        s.composer()->setText(text);
        c.setDraft(s.composer());
        QCOMPARE(c.skillMatches(), matches);
    }

    void skillMenuKeys()
    {
        Session s;
        place(s, document(), QStringLiteral("p1"), QString());
        Composer c(&s, nullptr);
        ChatDraft *d = s.composer();
        d->setText(QStringLiteral("/"));
        // A request id is put in beforehand so that the end of the test can tell that choosing a
        // skill clears it.
        d->setRequestID(QStringLiteral("R"));
        c.setDraft(d);
        QCOMPARE(c.currentSkill(), QStringLiteral("skills/review/SKILL.md"));
        // Three skills are offered and the first is current, so a step back goes from 0 to 2, and
        // the next step forward goes from 2 past the end to 0.
        c.moveSkill(-1); // wraps to the last
        QCOMPARE(c.currentSkill(), QStringLiteral("codex:plan"));
        c.moveSkill(1); // and back to the first
        QCOMPARE(c.currentSkill(), QStringLiteral("skills/review/SKILL.md"));
        c.highlightSkill(QStringLiteral("notes.MD"));
        QCOMPARE(c.currentSkill(), QStringLiteral("notes.MD"));

        // Escape keeps the text but hides the menu until the text changes.
        c.dismissSkills();
        QVERIFY(c.skillMatches().isEmpty());
        QVERIFY(c.currentSkill().isEmpty());
        c.moveSkill(1); // nothing offered: no-op, no division by zero
        d->setText(QStringLiteral("/no"));
        // No text field exists here, so the test reports the edit itself, and the menu is offered
        // again. The text "/no" then leaves one match, which becomes the current skill.
        c.textEdited();
        QCOMPARE(c.skillMatches(), QStringList{"notes.MD"});

        QSignalSpy focus(&c, &Composer::focusText);
        // The typed text was only a search, so it is removed once the skill is stored in the
        // draft. The message has changed with it, which is why the old request id must go, and the
        // text field is asked once to take the focus.
        c.selectSkill();
        QCOMPARE(d->skill(), QStringLiteral("notes.MD"));
        QVERIFY(d->text().isEmpty());
        QVERIFY(d->requestID().isEmpty());
        QCOMPARE(focus.count(), 1);
    }

    void chooseModel_data()
    {
        QTest::addColumn<QString>("skill");
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("keptSkill");
        // A skill that belongs to an agent means nothing to another one and is dropped with the
        // change. Project skills are plain files and stay. The middle row shows that choosing a
        // model of the same agent keeps the skill.
        QTest::newRow("agent skill, other agent") << "codex:plan" << "opencode" << "";
        QTest::newRow("agent skill, same agent") << "codex:plan" << "codex" << "codex:plan";
        QTest::newRow("project skill, other agent") << "notes.MD" << "opencode" << "notes.MD";
    }

    void chooseModel()
    {
        QFETCH(QString, skill);
        QFETCH(QString, agent);
        QFETCH(QString, keptSkill);
        Session s;
        place(s, document(), QStringLiteral("p1"), QString());
        Composer c(&s, nullptr);
        ChatDraft *d = s.composer();
        d->setSkill(skill);
        d->setEffort(QStringLiteral("high"));
        d->setRequestID(QStringLiteral("R"));
        c.setDraft(d);
        c.setEdit(true);
        // Both agents get a model of their own here, since m2 belongs to codex and o1 to opencode.
        // Effort and edit mode are set beforehand because they must be reset by the choice, even
        // when the agent stays the same. The request id must survive it, unlike when a skill is
        // chosen.
        c.chooseModel(agent, agent == QLatin1String("codex") ? QStringLiteral("m2") : QStringLiteral("o1"));
        QCOMPARE(d->skill(), keptSkill);
        QCOMPARE(d->agentID(), agent);
        QVERIFY(d->effort().isEmpty());
        QVERIFY(!c.edit());
        QCOMPARE(d->requestID(), QStringLiteral("R"));
    }

    void modelMenuCheckmark()
    {
        QJsonObject doc = document();
        // Both agents offer a model "m2": only the chosen agent's row is checked.
        QJsonArray agents = doc["devices"].toArray()[0].toObject()["agents"].toArray();
        // Qt's JSON values are copies, so the changed agent has to be written back into the list
        // and the list into the document, or the change would be lost.
        QJsonObject opencode = agents[1].toObject();
        opencode.insert("models", QJsonArray{QJsonObject{{"id", "m2"}}});
        agents[1] = opencode;
        setIn(doc, "devices", 0, "agents", agents);
        Session s;
        place(s, doc, QStringLiteral("p1"), QString());
        Composer c(&s, nullptr);
        c.setDraft(s.composer());
        QStringList symbols;
        // Each row is flattened to one string so that a single comparison covers order, headers
        // and marks. Headers give just their title, models the form "codex/m2=checkmark".
        for (const QVariant &v : c.modelMenu()) {
            const QVariantMap row = v.toMap();
            symbols << (row["header"].toBool() ? row["title"].toString()
                                               : row["agent"].toString() + "/" + row["id"].toString() + "=" + row["symbol"].toString());
        }
        QCOMPARE(symbols, (QStringList{"Codex", "codex/m1=text.alignleft", "codex/m2=checkmark", "OpenCode",
                                       "opencode/m2=text.alignleft"}));
    }

    void contextLine_data()
    {
        QTest::addColumn<QString>("skill");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << "" << false << false << "";
        // The parts come in a fixed order: reference, skill label, effort, edit, shared. Parts
        // that are not set leave no separator behind. The cross at the end appears only with a
        // skill, because a click on the line then removes it.
        QTest::newRow("skill") << "a/review/SKILL.md" << false << false << "ctx.md · review · low ×";
        QTest::newRow("edit and shared") << "" << true << true << "ctx.md · low · Edit · Shared";
    }

    void contextLine()
    {
        QFETCH(QString, skill);
        QFETCH(bool, edit);
        QFETCH(bool, shared);
        QFETCH(QString, line);
        Session s;
        s.setLang(QStringLiteral("en"));
        place(s, document(), QStringLiteral("p1"), QString());
        Composer c(&s, nullptr);
        ChatDraft *d = s.composer();
        // The row that expects an empty line leaves reference and effort unset; the other rows
        // always have both.
        if (!line.isEmpty()) {
            d->setRef(QStringLiteral("ctx.md"));
            d->setEffort(QStringLiteral("low"));
        }
        d->setSkill(skill);
        d->setShared(shared);
        c.setDraft(d);
        c.setEdit(edit);
        QCOMPARE(c.contextLine(), line);
        // Its action removes the skill, else asks for the options sheet.
        QCOMPARE(c.contextAction(), skill.isEmpty());
        // The action returned true only if there was no skill to remove, which tells the caller to
        // open the options. In both cases no skill is left afterwards.
        QVERIFY(d->skill().isEmpty());
    }

    void returnKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("lineFeed");
        QTest::addColumn<QString>("skill");
        QTest::addColumn<bool>("sends");
        // An offered skill comes first, whatever the key setting: "/pla" is turned into its skill
        // and neither sent nor broken into a new line. With "mod" a plain Return belongs to the
        // text, even when it is empty. With "return" it sends, and blank text does nothing at all.
        QTest::newRow("matches choose a skill") << "/pla" << "mod" << false << "codex:plan" << false;
        QTest::newRow("mod inserts a line feed") << "hi" << "mod" << true << "" << false;
        QTest::newRow("mod on empty text") << "" << "mod" << true << "" << false;
        QTest::newRow("return sends") << "hi" << "return" << false << "" << true;
        QTest::newRow("nothing to send") << "  " << "return" << false << "" << false;
    }

    void returnKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(bool, lineFeed);
        QFETCH(QString, skill);
        QFETCH(bool, sends);
        Session s;
        place(s, document(), QStringLiteral("p1"), QString());
        s.setPrefs(Item(QJsonObject{{"key", key}}));
        Composer c(&s, nullptr);
        ChatDraft *d = s.composer();
        d->setText(text);
        c.setDraft(d);
        // Signed out, the request fails at once: the send shows as its start.
        QSignalSpy sending(d, &ChatDraft::sendingChanged);
        // submit() returns true when the caller has to insert the line feed itself, so the result
        // is compared with that column and not with whether a message was sent.
        QCOMPARE(c.submit(), lineFeed);
        QCOMPARE(d->skill(), skill);
        QCOMPARE(sending.count() > 0, sends);
    }

    void stopButton_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lastState");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QString>("author");   // of the last message
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("sendEnabled");
        // The stop button may be used by the owner, or by the member who wrote the last message,
        // here u1. Another member sees it but cannot press it. The fourth row covers the moment
        // when the thread is already done and its last message is still streaming: stop is gone,
        // but sending has to wait.
        QTest::newRow("running, owner") << "running" << "running" << true << "u2" << true << true << false;
        QTest::newRow("queued, the asking member") << "queued" << "queued" << false << "u1" << true << true << false;
        QTest::newRow("running, another member") << "running" << "running" << false << "u2" << true << false << false;
        QTest::newRow("done but still streaming: send shown, disabled")
            << "done" << "streaming" << true << "u1" << false << true << false;
        QTest::newRow("done") << "done" << "done" << false << "u2" << false << false << true;
    }

    void stopButton()
    {
        QFETCH(QString, status);
        QFETCH(QString, lastState);
        QFETCH(bool, owner);
        QFETCH(QString, author);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(bool, sendEnabled);
        QJsonObject doc = document();
        doc.insert("owner", owner);
        doc.insert("t", "t13c");
        setIn(doc, "threads", 0, "status", status);
        doc.insert("messages", QJsonArray{QJsonObject{{"id", "m1"}, {"u", author}, {"state", lastState}}});
        Session s;
        place(s, doc, QStringLiteral("p1"), QStringLiteral("t13c"));
        // With text in the draft, an unfinished reply is what keeps the send button disabled in
        // these rows.
        s.composer()->setText(QStringLiteral("next"));
        Composer c(&s, nullptr);
        c.setDraft(s.composer());
        QCOMPARE(c.stopShown(), shown);
        // A hidden button has no meaningful enabled state, so that column is not looked at when
        // `shown` is false.
        if (shown)
            QCOMPARE(c.stopEnabled(), enabled);
        QCOMPARE(c.enabled(), sendEnabled);
    }

    void shareOffered_data()
    {
        QTest::addColumn<bool>("personal");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<QString>("thread");
        QTest::addColumn<bool>("offered");
        // Sharing needs three things at once: a space that is not personal, a project that is not
        // temporary, and no chat open yet. Each later row takes away one of them.
        QTest::newRow("team, new chat") << false << false << "" << true;
        QTest::newRow("personal space") << true << false << "" << false;
        QTest::newRow("temporary project") << false << true << "" << false;
        QTest::newRow("chat open") << false << false << "t13c" << false;
    }

    void shareOffered()
    {
        QFETCH(bool, personal);
        QFETCH(bool, temporary);
        QFETCH(QString, thread);
        QFETCH(bool, offered);
        QJsonObject doc = document();
        setIn(doc, "spaces", 0, "personal", personal);
        setIn(doc, "projects", 0, "temporary", temporary);
        Session s;
        place(s, doc, QStringLiteral("p1"), thread);
        Composer c(&s, nullptr);
        c.setDraft(s.composer());
        QCOMPARE(c.shareOffered(), offered);
    }

    void sendBody()
    {
        QJsonObject doc = document();
        setIn(doc, "projects", 0, "temporary", true);
        Session s;
        place(s, doc, QStringLiteral("p1"), QString());
        Composer c(&s, nullptr);
        ChatDraft *d = s.composer();
        d->setText(QStringLiteral(" keep my blanks "));
        d->setShared(true);
        d->setEffort(QStringLiteral("high"));
        d->setFiles({record("text/plain")});
        c.setDraft(d);
        c.setEdit(true);
        const QJsonObject body = c.body();
        // The exact count makes the test fail when a field is added or lost, even one that is not
        // compared below.
        QCOMPARE(body.keys().size(), 12);
        QCOMPARE(body["q"].toString(), QStringLiteral(" keep my blanks "));
        QCOMPARE(body["shared"].toBool(), false); // never shared from a temporary project
        QCOMPARE(body["mode"].toString(), QStringLiteral("edit"));
        QCOMPARE(body["model"].toString(), QStringLiteral("m2"));
        const QJsonObject file = body["files"].toArray().first().toObject();
        // The record also has an id, a size and a character count, which must not be sent.
        // QJsonObject returns its keys sorted, hence the alphabetical order.
        QCOMPARE(file.keys(), (QStringList{"data", "name", "type"}));

        // Edit allowed by the user but not by the owner flag: no confirmation, read only.
        doc.insert("owner", false);
        // The composer's own edit choice is still on at this point. The body is worked out anew on
        // each call, so the changed owner flag alone turns "edit" into "read".
        s.setState(Item(doc));
        QCOMPARE(c.body()["mode"].toString(), QStringLiteral("read"));
        c.requestSend();
        QVERIFY(!c.confirm());
    }

    void sendOverHttp_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("success opens the answered chat") << "ok";
        QTest::newRow("success after moving opens nothing") << "moved";
        QTest::newRow("failure keeps the id for an unchanged retry") << "retry";
        QTest::newRow("an edited retry gets a new id") << "edited";
        QTest::newRow("draft dropped while sending") << "dropped";
        QTest::newRow("home page success opens the chat screen") << "home";
        QTest::newRow("home page, settings opened meanwhile") << "homeMoved";
        QTest::newRow("edits confirmed are sent as edit") << "confirm";
    }

    void sendOverHttp()
    {
        QFETCH(QString, script);
        ScriptedServer server;
        QVERIFY(server.listen());
        // The server comes first and the composer last, so the objects are destroyed from the
        // composer down to the server and none outlives what it uses.
        auto s = sessionAt(server.origin());
        QCOMPARE(scriptedSignIn(*s, server), QString());
        place(*s, document(), QStringLiteral("p1"), QString());
        // A successful send can lead to a fresh load of the state. The answer repeats the chat id
        // from the request, so the loaded state agrees with the chat the session asked for.
        server.fallback(QStringLiteral("state"), [](const ScriptedServer::Request &request) {
            QJsonObject doc = document();
            doc.insert("t", request.json().value("t"));
            return ScriptedServer::json(200, QJsonDocument(doc).toJson(QJsonDocument::Compact));
        });
        const bool fails = script == QLatin1String("retry") || script == QLatin1String("edited");
        const bool dropped = script == QLatin1String("dropped");
        // Three kinds of answer are prepared: an error for the two retry scripts, a delayed
        // success for the dropped draft, and an immediate success naming the chat t13c for the
        // rest. The delay of 300 leaves time to drop everything while the request is still open.
        server.answer(QStringLiteral("send"),
                      fails     ? ScriptedServer::json(500, R"({"error":"offline"})")
                      : dropped ? ScriptedServer::Response{ScriptedServer::json(200, R"({"t":"t13c"})").raw, 300}
                                : ScriptedServer::json(200, R"({"t":"t13c"})"));

        const bool home = script.startsWith(QLatin1String("home"));
        if (home)
            s->setScreen(QStringLiteral("library"));
        // The composer is on the heap so that one script can destroy it in the middle of a send.
        // The QPointer becomes null when the draft is deleted, which lets the test see that
        // without touching freed memory.
        auto composer = std::make_unique<Composer>(s.get(), nullptr);
        QPointer<ChatDraft> d = s->composer();
        d->setText(QStringLiteral("hello"));
        composer->setDraft(d);
        composer->setInline(home);
        if (script == QLatin1String("confirm")) {
            composer->setEdit(true);
            // With edit mode on, requestSend() only raises the question and nothing may be in
            // flight yet. Closing the question does not send either; the common send() below does,
            // as it does for the other scripts.
            composer->requestSend();   // the alert asks first
            QVERIFY(composer->confirm());
            QVERIFY(!d->sending());
            composer->setConfirm(false);   // "Allow"
        }
        composer->send();
        QVERIFY(d->sending());
        const QString firstID = d->requestID();
        // An id has 32 hexadecimal digits and 4 hyphens, 36 characters in all, without braces and
        // in upper case.
        QCOMPARE(firstID.size(), 36);
        QCOMPARE(firstID, firstID.toUpper());

        // The user moves on before the test starts waiting for the answer, so the answer meets a
        // different screen from the one the send began on. It must then still clean up the draft
        // but leave the screen alone.
        if (script == QLatin1String("moved") || script == QLatin1String("homeMoved"))
            s->setScreen(QStringLiteral("account"));
        if (dropped) {
            // Signing out drops every draft, and the composer goes with its view.
            composer.reset();
            s->clear();
            QTRY_VERIFY(!d);
            QTRY_COMPARE(server.count(QStringLiteral("send")), 1);
            // The wait of 450 is longer than the answer's delay of 300, so the answer comes in
            // while neither composer nor draft exists any more.
            QTest::qWait(450); // the late answer arrives, writes nothing and opens nothing
            QVERIFY(s->thread().isEmpty());
            return;
        }
        QTRY_VERIFY(!d->sending());
        if (!fails) {
            QVERIFY(d->text().isEmpty());
            QVERIFY(d->requestID().isEmpty());
            const bool opens = script == QLatin1String("ok") || script == QLatin1String("home")
                || script == QLatin1String("confirm");
            QCOMPARE(s->thread(), opens ? QStringLiteral("t13c") : QString());
            if (opens)
                QCOMPARE(s->screen(), QStringLiteral("chat"));
            QCOMPARE(server.requests(QStringLiteral("send")).first().json()["mode"].toString(),
                     script == QLatin1String("confirm") ? QStringLiteral("edit") : QStringLiteral("read"));
            // Edit mode holds for one message. After a success it is off again, so the next
            // message needs a new choice and a new confirmation.
            QVERIFY(!composer->edit());
            return;
        }
        QCOMPARE(d->text(), QStringLiteral("hello"));
        // The failed send must lose nothing: the text stays for another try, and the id stays with
        // it so that an unchanged retry can be recognised as the same message.
        QCOMPARE(d->requestID(), firstID);
        if (script == QLatin1String("edited")) {
            d->setText(QStringLiteral("hello, edited"));
        }
        // The second try gets a success. Comparing the ids from the two recorded requests shows
        // what was really sent: the same id for the same text, a new one once the text was edited.
        server.answer(QStringLiteral("send"), ScriptedServer::json(200, R"({"t":"t13c"})"));
        composer->send();
        QTRY_COMPARE(server.count(QStringLiteral("send")), 2);
        const QString secondID = server.requests(QStringLiteral("send")).last().json()["id"].toString();
        QCOMPARE(server.requests(QStringLiteral("send")).first().json()["id"].toString(), firstID);
        if (script == QLatin1String("edited"))
            QVERIFY(secondID != firstID);
        else
            QCOMPARE(secondID, firstID);
        QTRY_VERIFY(!d->sending());
    }

private:
    ScriptedServer m_loopback;
};

// The class is declared in this source file, so the output of Qt's moc has to be included after
// it; without that its signals, slots and test table would not link.
QTEST_MAIN(TestComposer)
#include "tst_composer.moc"
