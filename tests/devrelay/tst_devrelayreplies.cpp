// The fake relay's simulated replies on a clock the test holds: a sent message's reply moves
// queued → running → streaming (growing, the revision moving each time) → done, each phase
// long enough for a 0.35 s poll to see it; stopping ends it at once; a finished reply moves
// the usage and the quota a little. The store is driven directly: only time is at stake.
#include "../../devrelay/store.h"

#include <QJsonArray>
#include <QTest>

using devrelay::Store;

namespace {

// In milliseconds, the unit the store's clock takes. The quota windows below need seconds, so they
// divide it by 1000. Being fixed, it gives repeated runs the same times.
constexpr Store::Millis kStart = 1'767'190'000'000;

// A store with one user, an online device and a project in the user's personal space. Every test
// row builds its own, so no reply or quota carries over. send() must run before at(), because at()
// reads the chat id that send() leaves in t.
struct World
{
    Store store;
    QString user, space, project, t;

    World()
    {
        user = store.addUser(QStringLiteral("me@example.com"));
        space = store.user(user)->personal;
        devrelay::Agent codex;
        codex.id = QStringLiteral("codex");
        codex.enabled = true;
        codex.status = QStringLiteral("ready");
        codex.edit = true;
        codex.skills = {QStringLiteral("plan")};
        // The "image" input and the "high" effort are here because send() attaches a PNG and asks
        // for that effort.
        codex.models = {{QStringLiteral("m"), QStringLiteral("M"), {QStringLiteral("text"), QStringLiteral("image")},
                         {QStringLiteral("high")}, true, false}};
        // The second values lie 3600 s and 86400 s after kStart. The latest moment a test reaches
        // is 63.5 s after it (3500 ms plus 60 000 ms), so no window runs out while the quota is
        // compared.
        codex.windows = {{10.0, kStart / 1000 + 3600, 300}, {20.0, kStart / 1000 + 86400, 10080}};
        devrelay::Device mac;
        mac.space = space;
        mac.name = QStringLiteral("Mac");
        mac.online = true;
        mac.agents = {codex};
        // The device goes in first because the project below needs its id.
        const QString d = store.addDevice(mac);
        devrelay::Project p;
        p.space = space;
        p.name = QStringLiteral("site");
        p.d = d;
        p.edit = true;
        p.files = {QStringLiteral("src/main.ts")};
        project = store.addProject(p);
    }

    // Returns the store's error text, which is empty when the message was taken, and keeps the new
    // chat's id in t. The request id is built from the time, so sends at different times count as
    // different requests.
    QString send(Store::Millis at)
    {
        Store::Outgoing out;
        out.id = QStringLiteral("ID-%1").arg(at);
        out.p = project;
        out.agent = QStringLiteral("codex");
        out.model = QStringLiteral("m");
        out.q = QStringLiteral("Make the header sticky");
        out.mode = QStringLiteral("edit");
        out.effort = QStringLiteral("high");
        out.skill = QStringLiteral("codex:plan");
        out.ref = QStringLiteral("src/main.ts");
        out.files = {{QString(), QStringLiteral("header.png"), QStringLiteral("image/png"), QByteArray(10, 'p')}};
        QString error;
        t = store.send(user, space, out, at, &error);
        return error;
    }

    // Ticks before reading, so the document shows the replies as they stand at now. Without the
    // tick the phases would not follow the test's clock.
    QJsonObject at(Store::Millis now)
    {
        store.tick(now);
        return store.document(store.resolve(user, space, t), now);
    }
};

// A chat missing from the list gives an empty status, which fails the comparisons below instead of
// crashing.
QString chatStatus(const QJsonObject &doc, const QString &t)
{
    for (const QJsonValue &v : doc.value("threads").toArray())
        if (v.toObject().value("id").toString() == t)
            return v.toObject().value("status").toString();
    return {};
}

QJsonObject lastMessage(const QJsonObject &doc) { return doc.value("messages").toArray().last().toObject(); }

// Reads the first window of the first agent on the first device, the one World starts at 10.0. A
// missing step in the path gives 0.
double usedPercent(const QJsonObject &doc)
{
    return doc.value("devices").toArray().first().toObject().value("agents").toArray().first().toObject()
        .value("windows").toArray().first().toObject().value("usedPercent").toDouble();
}

// Sums the counts over the stats entries, so it doesn't matter which entry a finished reply lands
// in.
int runs(const QJsonObject &doc)
{
    int n = 0;
    for (const QJsonValue &v : doc.value("stats").toArray())
        n += v.toObject().value("n").toInt();
    return n;
}

} // namespace

class TestDevRelayReplies : public QObject
{
    Q_OBJECT

private slots:
    void phasesSeenByThePoll()
    {
        World w;
        QCOMPARE(w.send(kStart), QString());
        const QJsonObject sent = w.at(kStart);
        const double quotaBefore = usedPercent(sent);
        const int runsBefore = runs(sent);

        // Poll every 0.35 s and record what each poll sees.
        QStringList phases;
        QString reply, revision = sent.value("revision").toString();
        Store::Millis now = kStart;
        Store::Millis since = kStart;
        QMap<QString, Store::Millis> lasted;
        QString phase;
        int grew = 0;
        // The 30 s limit ends the loop if the reply hangs; "done" is then missing from phases and
        // the comparison after the loop fails.
        for (; now <= kStart + 30'000; now += 350) {
            const QJsonObject doc = w.at(now);
            const QString status = chatStatus(doc, w.t);
            const QJsonObject m = lastMessage(doc);
            // The chat's status does not tell streaming apart, so the last message's state is
            // asked too. A finished chat is tested first and wins over it.
            const QString seen = status == QLatin1String("done") ? QStringLiteral("done")
                : m.value("state").toString() == QLatin1String("streaming") ? QStringLiteral("streaming")
                                                                          : status;
            if (seen != phase) {
                // A phase's length runs from the first poll that saw it to the first poll that saw
                // the next. Seen first at 700 and replaced at 2100, it lasted 1400 ms. "done" gets
                // no length, as the loop stops there.
                if (!phase.isEmpty())
                    lasted[phase] = now - since;
                phases << seen;
                phase = seen;
                since = now;
            }
            const QString text = m.value("reply").toString();
            // Text is compared with the previous poll's, so pieces that arrive between two polls
            // count as one growth. The old text must be a prefix of the new: a reply may grow but
            // not be rewritten.
            if (seen == QLatin1String("streaming") && text != reply) {
                QVERIFY2(text.startsWith(reply), qPrintable(text));
                QVERIFY(doc.value("revision").toString() != revision);   // every piece moves it
                ++grew;
            }
            reply = text;
            revision = doc.value("revision").toString();
            if (seen == QLatin1String("done"))
                break;
        }
        // Comparing the whole list also catches a phase that is skipped, repeated or out of order.
        QCOMPARE(phases, (QStringList{"queued", "running", "streaming", "done"}));
        // Lengths are multiples of 350 ms, so the shortest that passes is 1050 ms, three polls. A
        // phase that was not recorded reads as 0 and fails.
        for (const char *p : {"queued", "running", "streaming"})
            QVERIFY2(lasted.value(QString::fromLatin1(p)) >= 1000, p);
        QVERIFY(grew >= 3);

        // The break left now at the poll that first saw "done", so this ticks the same moment a
        // second time. The run must still be counted once.
        const QJsonObject done = w.at(now);
        QCOMPARE(lastMessage(done).value("state").toString(), QStringLiteral("done"));
        // The options given in send() must come back in the reply text, which shows that they
        // reached the store.
        for (const char *named : {"edit", "high", "codex:plan", "src/main.ts", "header.png"})
            QVERIFY2(reply.contains(QString::fromLatin1(named)), named);
        QCOMPARE(runs(done), runsBefore + 1);
        QVERIFY(usedPercent(done) > quotaBefore);
        QVERIFY(usedPercent(done) < quotaBefore + 5);
    }

    void cancelStopsAtOnce_data()
    {
        QTest::addColumn<int>("after");   // ms after the send
        QTest::newRow("queued") << 300;
        QTest::newRow("running") << 1800;
        QTest::newRow("streaming") << 3500;
    }

    void cancelStopsAtOnce()
    {
        QFETCH(int, after);
        World w;
        QCOMPARE(w.send(kStart), QString());
        // Ticks to the very moment the cancel is given, so the text and quota kept here are what
        // the stop must freeze. The text may still be empty if nothing has streamed yet.
        const QJsonObject before = w.at(kStart + after);
        const double quota = usedPercent(before);
        const QString text = lastMessage(before).value("reply").toString();
        QVERIFY(w.store.cancel(w.user, w.space, w.t, kStart + after));
        // 0 checks the moment of the stop itself. 60 000 ms is twice the time the other test
        // allows a whole reply, so a reply that was still going would show up by then.
        for (Store::Millis later : {0, 500, 60'000}) {
            const QJsonObject doc = w.at(kStart + after + later);
            QCOMPARE(chatStatus(doc, w.t), QStringLiteral("cancelled"));
            QCOMPARE(lastMessage(doc).value("state").toString(), QStringLiteral("cancelled"));
            QCOMPARE(lastMessage(doc).value("reply").toString(), text);   // nothing more streams
            QCOMPARE(usedPercent(doc), quota);
        }
    }
};

QTEST_GUILESS_MAIN(TestDevRelayReplies)
#include "tst_devrelayreplies.moc"
