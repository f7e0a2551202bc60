// The usage page's figures: sums, the trend, the cards with their quota, caps and shares,
// and the by-model rows, computed by UsageModel from one state document.
#include "fixture.h"
#include "pages/usagemodel.h"

#include <QJsonArray>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>

using pagesfixture::json;
using pagesfixture::load;

namespace {
constexpr double kNow = 1'800'000'000;

// Takes an absolute reset in whole seconds, which resetPassesWhileVisible() needs for a time it
// also sets on the clock. The default of 300 minutes is what the cards label "5h".
QByteArray windowAt(double used, double resetsAt, int minutes = 300)
{
    return "{\"usedPercent\":" + QByteArray::number(used, 'g', 17) + ",\"resetsAt\":"
        + QByteArray::number(resetsAt, 'f', 0) + ",\"windowDurationMins\":" + QByteArray::number(minutes) + "}";
}

// The same with the reset given in seconds from kNow.
QByteArray window(double used, double in, int minutes = 300)
{
    return windowAt(used, kNow + in, minutes);
}

// One device "mac" with the given agents, the stats and daily rows given.
QJsonObject document(const QByteArray &agents, const QByteArray &stats = "[]", const QByteArray &daily = "[]",
                     const QByteArray &devices = {})
{
    // The arguments are spliced in as raw JSON. A non-empty devices replaces the whole device
    // array, and agents is then ignored, which is why sections() passes an empty one.
    return json(R"({"s":"s1","owner":true,"user":{"id":"u1","email":"me@example.com"},
        "spaces":[{"id":"s1","name":"Studio"}],
        "devices":)" + (devices.isEmpty() ? "[{\"id\":\"mac\",\"name\":\"Mac\",\"agents\":" + agents + "}]" : devices) + R"(,
        "projects":[{"id":"p1","name":"Blog","d":"mac"}],
        "threads":[],"stats":)" + stats + R"(,"daily":)" + daily + "}");
}

// Stands in for the desktop's browser.
class Browser : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot taking a QUrl, because QDesktopServices calls its handler by name.
    void open(const QUrl &url) { opened.append(url); }
};

// A session and a model reading it, with language, number format and time fixed. The model holds a
// pointer to the session, so the session is declared first and destroyed last. The clock captures
// this, so a Fixture must stay where it was made.
struct Fixture
{
    Session s;
    UsageModel model{&s, nullptr};
    double now = kNow;
    Fixture()
    {
        s.setLang("en");
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // Reads the member at each call, so a test moves time by assigning to now. That alone
        // recomputes nothing.
        model.setClock([this] { return now; });
    }
    // Looks the card up afresh on each call, so it shows the state after the latest load or
    // setting. An agent without a card gives an empty Item.
    Item card(const QString &agent, const QString &device = "mac")
    {
        ItemListModel *cards = model.cardsOf(device);
        const int row = cards->indexOf(agent);
        return row < 0 ? Item() : cards->get(row);
    }
    // One field of the columns, in their order. The height is a number and is turned into text
    // here, in the same way as the expected value of the "saturated periods" row.
    QStringList trend(const char *key)
    {
        QStringList out;
        for (const Item &column : model.trend()->items())
            out.append(QString(key) == "height" ? QString::number(column.real("height")) : column[key]);
        return out;
    }
};
} // namespace

// Each test builds its own Fixture, so no state passes between them. Apart from the timer test,
// figures are read directly after load(), which therefore has to leave the model up to date.
class TestUsageModel : public QObject
{
    Q_OBJECT

private slots:
    void totals_data()
    {
        QTest::addColumn<QByteArray>("stats");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("none") << QByteArray("[]") << "0" << "0" << "—";
        // Today's count is printed bare, while runs and tokens take the locale's grouping: 1234 +
        // 1 is "1235" in the one and "1,235" in the other.
        QTest::newRow("grouping only where the format has it")
            << QByteArray(R"([{"n":1234,"tokens":5000,"today":1234},{"n":1,"tokens":7345,"today":1}])")
            << "1235" << "1,235" << "12,345";
        // A token sum that is not above zero shows as a dash, whereas no runs show as 0.
        QTest::newRow("negative tokens") << QByteArray(R"([{"n":2,"tokens":-5}])") << "0" << "2" << "—";
        // 9e300 is far beyond 64 bits and becomes the largest whole number; adding 5 to it, or to
        // the runs, must stay there and not wrap to a negative.
        QTest::newRow("sums saturate")
            << QByteArray(R"([{"n":9223372036854775807,"tokens":9e300},{"n":5,"tokens":5}])")
            << "0" << "9,223,372,036,854,775,807" << "9,223,372,036,854,775,807";
        QTest::newRow("strings read 0") << QByteArray(R"([{"n":"7","tokens":"9"}])") << "0" << "0" << "—";
    }

    void totals()
    {
        QFETCH(QByteArray, stats);
        QFETCH(QString, today);
        QFETCH(QString, runs);
        QFETCH(QString, tokens);
        Fixture f;
        load(f.s, document("[]", stats));
        QCOMPARE(f.model.today(), today);
        QCOMPARE(f.model.runs(), runs);
        QCOMPARE(f.model.tokens(), tokens);
        // Depends on there being rows, not on their sums: the row of strings has stats although
        // its figures are all zero.
        QCOMPARE(f.model.hasStats(), stats != "[]");
    }

    // Seven columns, oldest first, so age 6 comes first and age 0 last. A height is 84 * count /
    // highest count, and the trend is empty when no count is above zero.
    void trend_data()
    {
        QTest::addColumn<QByteArray>("daily");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QStringList>("heights");
        QTest::addColumn<bool>("empty");
        const QStringList zeros{"0", "0", "0", "0", "0", "0", "0"};
        QTest::newRow("none") << QByteArray("[]") << zeros << zeros << true;
        QTest::newRow("all zero") << QByteArray(R"([{"age":0,"n":0},{"age":3,"n":0}])") << zeros << zeros << true;
        // Rows of one age add up: 3 + 4 = 7, half of the highest 14, so 42 high. The 99 is left
        // out of the scale too, or the other bars would shrink.
        QTest::newRow("two rows of one age, age 7 ignored")
            << QByteArray(R"([{"age":0,"n":3},{"age":0,"n":4},{"age":7,"n":99},{"age":6,"n":14}])")
            << QStringList{"14", "0", "0", "0", "0", "0", "7"} << QStringList{"84", "0", "0", "0", "0", "0", "42"} << false;
        QTest::newRow("0, 5, 10")
            << QByteArray(R"([{"age":2,"n":0},{"age":1,"n":5},{"age":0,"n":10}])")
            << QStringList{"0", "0", "0", "0", "0", "5", "10"} << QStringList{"0", "0", "0", "0", "0", "42", "84"} << false;
        // The count is shown as it is, but its bar is held at 0, since a height cannot be
        // negative.
        QTest::newRow("negative period clamped")
            << QByteArray(R"([{"age":1,"n":-40},{"age":0,"n":10}])")
            << QStringList{"0", "0", "0", "0", "0", "-40", "10"} << QStringList{"0", "0", "0", "0", "0", "0", "84"} << false;
        // With no count above zero there is nothing to scale by, so the heights stay 0 and the
        // trend counts as empty.
        QTest::newRow("only negative") << QByteArray(R"([{"age":1,"n":-4}])")
            << QStringList{"0", "0", "0", "0", "0", "-4", "0"} << zeros << true;
        // The two largest numbers add up to the largest, not to a negative. Beside it a count of 1
        // gets a height near 9e-18, tiny but not zero.
        QTest::newRow("saturated periods")
            << QByteArray(R"([{"age":0,"n":9223372036854775807},{"age":0,"n":9223372036854775807},{"age":1,"n":1}])")
            << QStringList{"0", "0", "0", "0", "0", "1", "9,223,372,036,854,775,807"}
            << QStringList{"0", "0", "0", "0", "0", QString::number(84.0 / 9223372036854775807.0), "84"} << false;
        // An age of 0.5 is cut to 0, but an age given as a string drops its row: the last column
        // is 2, not 5, and the one before stays 0.
        QTest::newRow("fractional and string ages")
            << QByteArray(R"([{"age":0.5,"n":2},{"age":"1","n":3}])")
            << QStringList{"0", "0", "0", "0", "0", "0", "2"} << QStringList{"0", "0", "0", "0", "0", "0", "84"} << false;
    }

    void trend()
    {
        QFETCH(QByteArray, daily);
        QFETCH(QStringList, counts);
        QFETCH(QStringList, heights);
        QFETCH(bool, empty);
        Fixture f;
        load(f.s, document("[]", "[]", daily));
        QCOMPARE(f.trend("count"), counts);
        QCOMPARE(f.trend("height"), heights);
        QCOMPARE(f.model.trendEmpty(), empty);
        // The labels do not depend on the data. They use the true minus sign, a different
        // character from the hyphen in a count such as -40.
        QCOMPARE(f.trend("label"), (QStringList{"−6d", "−5d", "−4d", "−3d", "−2d", "−1d", "24h"}));
    }

    // A share is an agent's cap divided by the sum of the device's caps. The resets are an hour
    // away, which counts as a full day, so each cap equals what is left: 5 and 15 give 25% and
    // 75%.
    void shares_data()
    {
        QTest::addColumn<QByteArray>("agents");
        QTest::addColumn<QStringList>("caps");    // per agent, "" when none
        QTest::addColumn<QStringList>("shares");  // per agent, "" when no row
        const QByteArray day = QByteArray::number(86400 * 2);
        QTest::newRow("5 and 15")
            << QByteArray("[{\"id\":\"codex\",\"enabled\":true,\"windows\":[" + window(95, 3600) + "]},"
                          "{\"id\":\"opencode\",\"enabled\":true,\"windows\":[" + window(85, 3600) + "]}]")
            << QStringList{"5.0%", "15.0%"} << QStringList{"25%", "75%"};
        // A share needs something to compare with: a single cap gives none, whether the other
        // agent has no windows or, as in the next row, there is no other agent.
        QTest::newRow("one cap only")
            << QByteArray("[{\"id\":\"codex\",\"enabled\":true,\"windows\":[" + window(95, 3600) + "]},"
                          "{\"id\":\"opencode\",\"enabled\":true}]")
            << QStringList{"5.0%", ""} << QStringList{"", ""};
        QTest::newRow("one agent") << QByteArray("[{\"id\":\"codex\",\"enabled\":true,\"windows\":[" + window(95, 3600) + "]}]")
                                   << QStringList{"5.0%"} << QStringList{""};
        // The caps exist, so their text is shown, but their sum is 0 and cannot be divided by.
        QTest::newRow("caps 0 and 0")
            << QByteArray("[{\"id\":\"codex\",\"enabled\":true,\"windows\":[" + window(100, 3600) + "]},"
                          "{\"id\":\"opencode\",\"enabled\":true,\"windows\":[" + window(120, 3600) + "]}]")
            << QStringList{"0.0%", "0.0%"} << QStringList{"", ""};
        // Both are exact ties and go to the even digit, one down and one up, so the shares still
        // add up to 100.
        QTest::newRow("62.5 and 37.5 round to even")
            << QByteArray("[{\"id\":\"codex\",\"enabled\":true,\"windows\":[" + window(37.5, 3600) + "]},"
                          "{\"id\":\"opencode\",\"enabled\":true,\"windows\":[" + window(62.5, 3600) + "]}]")
            << QStringList{"62.5%", "37.5%"} << QStringList{"62%", "38%"};
    }

    void shares()
    {
        QFETCH(QByteArray, agents);
        QFETCH(QStringList, caps);
        QFETCH(QStringList, shares);
        Fixture f;
        load(f.s, document(agents));
        const Items cards = f.model.cardsOf("mac")->items();
        // Compared first, so that the indexes below stay within the expected lists.
        QCOMPARE(cards.size(), caps.size());
        for (qsizetype i = 0; i < cards.size(); ++i) {
            // A separate flag tells a cap of 0, which is shown, from no cap at all.
            QCOMPARE(cards[i].yes("cap"), !caps[i].isEmpty());
            QCOMPARE(cards[i]["capText"], caps[i]);
            QCOMPARE(cards[i]["share"], shares[i]);
        }
    }

    void cards()
    {
        Fixture f;
        // One agent per case: codex with a normal window, one without reset and duration, and an
        // absurd one; codebuddy without windows; opencode switched off; aider enabled by the
        // number 1 and with a reset out of range.
        const QByteArray agents = "[{\"id\":\"codex\",\"enabled\":true,\"windows\":["
            + window(12.5, 7200) + ",{\"usedPercent\":40}," + window(1e300, 7200) + "]},"
            + "{\"id\":\"codebuddy\",\"enabled\":true,\"status\":\"needs_login\"},"
            + "{\"id\":\"opencode\",\"enabled\":false,\"windows\":[" + window(5, 7200) + "]},"
            + "{\"id\":\"aider\",\"enabled\":1,\"windows\":[{\"usedPercent\":10,\"resetsAt\":9000000000000000000}]}]";
        const QByteArray stats = R"([{"agent":"codebuddy","d":"mac","tokens":1200},
            {"agent":"codebuddy","d":"other","tokens":50000},{"agent":"codebuddy","d":"mac","tokens":34}])";
        load(f.s, document(agents, stats));

        // The cards keep the order of the document. The disabled agent has none, and enabled: 1 is
        // taken as true.
        QCOMPARE(f.model.cardsOf("mac")->keys(), (QStringList{"codex", "codebuddy", "aider"}));
        const Item codex = f.card("codex");
        QVERIFY(codex.yes("quota"));
        QCOMPARE(codex["left"], QStringLiteral("0%")); // the absurd window leaves nothing
        QCOMPARE(codex["color"], QStringLiteral("#619dff"));
        const Items lines = codex.list("windows");
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0]["label"], QStringLiteral("5h · Used 12.5%"));
        QVERIFY(lines[0]["reset"].startsWith("Resets "));
        // Without a duration the label's first part is empty, and the separator stays.
        QCOMPARE(lines[1]["label"], QStringLiteral(" · Used 40.0%"));
        QCOMPARE(lines[1]["reset"], QString()); // no reset time
        // The share is too large to print, so a dash stands in its place, though the window still
        // counts towards what is left.
        QCOMPARE(lines[2]["label"], QStringLiteral("5h · Used —"));
        QVERIFY(!codex.yes("credits"));

        const Item buddy = f.card("codebuddy");
        QVERIFY(!buddy.yes("quota"));
        // Offered although the agent has no quota and is not logged in, and before the test has
        // set a page.
        QVERIFY(buddy.yes("credits"));
        QVERIFY(!buddy.yes("cap"));
        // 1200 + 34; the 50000 belong to another device.
        QCOMPARE(buddy["tokens"], QStringLiteral("1,234")); // this device's rows only

        // A reset too far ahead to be a date: the window counts, its line has no reset text.
        const Item aider = f.card("aider");
        // 100 - 10, so the out-of-range reset does not void the window.
        QCOMPARE(aider["left"], QStringLiteral("90%"));
        QCOMPARE(aider.list("windows").value(0)["reset"], QString());
        QVERIFY(!aider.yes("credits"));

        // The offer depends on the page as well as on the agent. An address that may not be opened
        // takes it off the card at once, without a new load.
        f.model.setCreditsPage(QUrl("javascript:alert(1)"));
        QVERIFY(!f.card("codebuddy").yes("credits"));
        // Even an https address is refused when it carries a user name.
        f.model.setCreditsPage(QUrl("https://user@example.com/credits"));
        QVERIFY(!f.card("codebuddy").yes("credits"));
    }

    void sections()
    {
        Fixture f;
        load(f.s, document("", "[]", "[]", R"([{"id":"a","name":"Alpha","agents":[{"id":"codex","enabled":true}]},
            {"id":"b","agents":[{"id":"codex","enabled":false}]}, {"id":"c","agents":"none"}])"));
        const Items rows = f.model.sections()->items();
        QCOMPARE(rows.size(), 3);
        // With several devices each section needs its title; a single device, further down, goes
        // without.
        QVERIFY(rows[0].yes("showTitle"));
        // A device without a name is titled by its id.
        QCOMPARE(rows[1]["title"], QStringLiteral("b"));
        QVERIFY(!rows[0].yes("empty"));
        // The device has an agent, but a disabled one gets no card, so the section is empty.
        QVERIFY(rows[1].yes("empty"));
        // An agents value that is not an array reads as no agents, and the device keeps its
        // section.
        QVERIFY(rows[2].yes("empty"));
        QVERIFY(!f.model.noDevices());

        load(f.s, document("", "[]", "[]", R"([{"id":"a","agents":[]}])"));
        QVERIFY(!f.model.sections()->items().value(0).yes("showTitle"));
        // No devices at all is a state of its own, apart from a device whose section is empty.
        load(f.s, document("", "[]", "[]", "[]"));
        QVERIFY(f.model.noDevices());
        QCOMPARE(f.model.sections()->count(), 0);
    }

    void byModel()
    {
        Fixture f;
        load(f.s, document("[]", R"([{"agent":"codex","model":"gpt-5","p":"p1","n":1,"tokens":0},
            {"agent":"opencode","model":"kimi","p":"elsewhere","n":12,"tokens":4500}])"));
        const Items rows = f.model.byModel()->items();
        QCOMPARE(rows.size(), 2);
        // Rows stay in document order, not sorted by runs, and the project id is resolved to its
        // name.
        QCOMPARE(rows[0]["project"], QStringLiteral("Blog"));
        QCOMPARE(rows[0]["runs"], QStringLiteral("1 runs"));
        QCOMPARE(rows[0]["tokens"], QStringLiteral("—"));
        // An id that is not among the projects gives an empty name; the row itself stays.
        QCOMPARE(rows[1]["project"], QString());
        QCOMPARE(rows[1]["tokens"], QStringLiteral("4,500 tokens"));
        f.s.setLang("zh");
        // The language change must rebuild the rows by itself, as no document is loaded in
        // between.
        QCOMPARE(f.model.byModel()->items()[1]["runs"], QStringLiteral("12 轮"));
    }

    // A repeated document must cause no signals, since each would make the views bound to the
    // model update for nothing.
    void sameDocumentChangesNothing()
    {
        Fixture f;
        const QJsonObject doc = document("[{\"id\":\"codex\",\"enabled\":true,\"windows\":[" + window(10, 7200) + "]}]",
                                         R"([{"agent":"codex","n":3,"tokens":10}])", R"([{"age":0,"n":3}])");
        load(f.s, doc);
        // Asked for once before the spies exist, so that whatever the first request sets off is
        // not counted.
        f.model.cardsOf("mac");
        QSignalSpy changed(&f.model, &UsageModel::changed);
        QSignalSpy cards(f.model.cardsOf("mac"), &QAbstractItemModel::dataChanged);
        QSignalSpy bars(f.model.trend(), &QAbstractItemModel::dataChanged);
        QJsonObject again = doc;
        // Makes the two documents differ in a key that none of the figures use, so the model has
        // to compare its results.
        again.insert("revision", "r2");
        load(f.s, again);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(cards.count(), 0);
        QCOMPARE(bars.count(), 0);
    }

    // The scheme must be http or https, and the address may have no user part.
    void creditsOpenOnlyWebPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.com/credits" << true;
        QTest::newRow("http") << "http://example.com/credits" << true;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // The user name is empty, but the @ is there, and that alone is enough to be refused.
        QTest::newRow("empty user") << "https://@example.com/" << false;
        QTest::newRow("empty") << "" << false;
    }

    void creditsOpenOnlyWebPages()
    {
        QFETCH(QString, page);
        QFETCH(bool, opened);
        Browser browser;
        // The refused schemes get the handler too: a page let through by mistake would then be
        // recorded and fail the test, not reach the desktop.
        for (const char *scheme : {"http", "https", "javascript", "file"})
            QDesktopServices::setUrlHandler(scheme, &browser, "open");
        Fixture f;
        f.model.setCreditsPage(QUrl(page));
        f.model.openCredits();
        // Done before the comparison, because a failing QCOMPARE returns at once and would leave
        // the handlers pointing to a destroyed Browser.
        for (const char *scheme : {"http", "https", "javascript", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        // For an accepted page, exactly one opening of the unchanged address.
        QCOMPARE(browser.opened, opened ? QList<QUrl>{QUrl(page)} : QList<QUrl>{});
    }

    // A window ends by time alone, with no new document. While shown, the model has to notice by a
    // timer; while hidden it may stay stale, provided it catches up when shown again.
    void resetPassesWhileVisible()
    {
        Fixture f;
        load(f.s, document("[{\"id\":\"codex\",\"enabled\":true,\"windows\":[" + window(10, 1) + "]}]"));
        QVERIFY(f.card("codex").yes("quota"));
        f.now = kNow + 1; // the reset passed; nothing recomputes while hidden
        QTest::qWait(300);
        QVERIFY(f.card("codex").yes("quota"));
        // The clock stands exactly at the reset, which already counts as passed.
        f.model.setActive(true); // shown again: recomputed at once
        QVERIFY(!f.card("codex").yes("quota"));

        // A tenth of a second before the next reset, so the timer armed by the load below has
        // little to wait.
        f.now = kNow + 1.9;
        load(f.s, document("[{\"id\":\"codex\",\"enabled\":true,\"windows\":[" + windowAt(10, kNow + 2) + "]}]"));
        QVERIFY(f.card("codex").yes("quota"));
        // Moved before the event loop runs again. The timer runs on real time but the model asks
        // this clock; left at 1.9, it would still find the window counting.
        f.now = kNow + 2; // the timer, armed for the reset, recomputes
        QTRY_VERIFY_WITH_TIMEOUT(!f.card("codex").yes("quota"), 5000);
        f.model.setActive(false);
    }
};

// QDesktopServices belongs to Qt GUI, so this test needs a GUI application though it opens no
// window.
QTEST_MAIN(TestUsageModel)
#include "tst_usagemodel.moc"
