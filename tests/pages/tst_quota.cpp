// The quota arithmetic and the number formats of the pages, with an injected clock.
#include "pages/figures.h"
#include "pages/quota.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>
#include <cmath>
#include <limits>

namespace {
// Handed to the quota functions as the current time, so the results do not depend on the day of
// the run. The literal reset 1900000000 in some rows lies about 1157 days after it.
constexpr double kNow = 1'800'000'000; // a fixed "now", seconds
constexpr double kDay = 86400;

// The text is spliced in unparsed, so a row can pass null or an object where an array belongs. It
// must still be valid JSON, or the whole agent would come out empty.
Item agent(const char *windows)
{
    return Item(QJsonDocument::fromJson(QByteArray("{\"id\":\"codex\",\"windows\":") + windows + "}").object());
}

// A window JSON with its reset `in` seconds after kNow.
QByteArray window(double used, double in)
{
    // 17 significant digits carry a double through text without loss. Three decimals keep the 0.9
    // second that one row needs.
    return "{\"usedPercent\":" + QByteArray::number(used, 'g', 17) + ",\"resetsAt\":"
        + QByteArray::number(kNow + in, 'f', 3) + "}";
}
} // namespace

class TestQuota : public QObject
{
    Q_OBJECT

private slots:
    // What is left is 100 minus the used share, held to 0..100, the lowest window deciding. The
    // cap is the lowest of (100 - used) / days until the reset, with less than a day counted as
    // one day and nothing below 0.
    void model_data()
    {
        QTest::addColumn<QByteArray>("windows");
        QTest::addColumn<int>("counting");
        QTest::addColumn<double>("left");     // -1: none
        QTest::addColumn<double>("cap");      // -1: none

        QTest::newRow("no windows key") << QByteArray("null") << 0 << -1.0 << -1.0;
        QTest::newRow("windows not an array") << QByteArray("{\"usedPercent\":5}") << 0 << -1.0 << -1.0;
        // One bad element voids the whole array, even though the window before it would count by
        // itself.
        QTest::newRow("one non-object element") << QByteArray("[" + window(10, kDay) + ",3]") << 0 << -1.0 << -1.0;
        QTest::newRow("empty window") << QByteArray("[{}]") << 0 << -1.0 << -1.0;
        QTest::newRow("used share a string") << QByteArray("[{\"usedPercent\":\"40\",\"resetsAt\":1900000000}]") << 0 << -1.0 << -1.0;
        // Without a reset the window still limits what is left, but there are no days to divide
        // by, hence no cap.
        QTest::newRow("no reset: counts, no cap") << QByteArray("[{\"usedPercent\":40}]") << 1 << 60.0 << -1.0;
        // The comparison is strict: a window ends at its reset, not after it.
        QTest::newRow("reset equal to now") << QByteArray("[" + window(40, 0) + "]") << 0 << -1.0 << -1.0;
        QTest::newRow("reset passed") << QByteArray("[" + window(40, -60) + "]") << 0 << -1.0 << -1.0;
        // A reset of the wrong type is treated as missing, while a used share of the wrong type,
        // as in the string row above, discards the window.
        QTest::newRow("reset a string of digits") << QByteArray("[{\"usedPercent\":40,\"resetsAt\":\"1900000000\"}]") << 1 << 60.0 << -1.0;
        // kNow + 0.9 is cut to kNow, which is then equal to now and therefore over.
        QTest::newRow("fraction of the reset cut") << QByteArray("[" + window(40, 0.9) + "]") << 0 << -1.0 << -1.0;
        QTest::newRow("40 % used, 3.5 days") << QByteArray("[" + window(40, 3.5 * kDay) + "]") << 1 << 60.0 << 60 / 3.5;
        // The caps are 60 / 3.5 = 17.14 and 5, the second undivided because five hours count as a
        // day.
        QTest::newRow("two windows, lowest wins")
            << QByteArray("[" + window(40, 3.5 * kDay) + "," + window(95, 5 * 3600) + "]") << 2 << 5.0 << 5.0;
        // The two results can come from different windows: 50 is left in the second, while the
        // first gives the lower cap, 90 / 10 = 9.
        QTest::newRow("10 % in 10 days, 50 % in 12 hours")
            << QByteArray("[" + window(10, 10 * kDay) + "," + window(50, 12 * 3600) + "]") << 2 << 50.0 << 9.0;
        QTest::newRow("130 % used") << QByteArray("[" + window(130, 2 * kDay) + "]") << 1 << 0.0 << 0.0;
        // What is left is held to 100, but the cap uses the unclamped 120: 120 / 2 = 60.
        QTest::newRow("-20 % used") << QByteArray("[" + window(-20, 2 * kDay) + "]") << 1 << 100.0 << 60.0;
        QTest::newRow("-20 % used, reset within a day") << QByteArray("[" + window(-20, 3600) + "]") << 1 << 100.0 << 120.0;
        QTest::newRow("reset exactly a day away") << QByteArray("[" + window(30, kDay) + "]") << 1 << 70.0 << 70.0;
        // Dividing by the real 23/24 of a day would give about 73; the one-day floor keeps 70.
        QTest::newRow("reset 23 hours away") << QByteArray("[" + window(30, 23 * 3600) + "]") << 1 << 70.0 << 70.0;
        // true reads as the number 1, unlike a string.
        QTest::newRow("used share true") << QByteArray("[{\"usedPercent\":true}]") << 1 << 99.0 << -1.0;
    }

    // Runs three functions on one agent and one clock, so the count of windows, what is left and
    // the cap are seen to agree.
    void model()
    {
        QFETCH(QByteArray, windows);
        QFETCH(int, counting);
        QFETCH(double, left);
        QFETCH(double, cap);
        const Item a = agent(windows);
        QCOMPARE(quota::quotaWindows(a, kNow).size(), counting);
        const auto available = quota::availableQuota(a, kNow);
        const auto allowance = quota::allowance(a, kNow);
        // A negative expectation stands for "no value". Zero is a real result, as with 130 % used,
        // and must not be taken for absence.
        QCOMPARE(available.has_value(), left >= 0);
        QCOMPARE(allowance.has_value(), cap >= 0);
        // An absolute tolerance, because QCOMPARE's is relative and of no use where 0 is expected.
        if (available)
            QVERIFY2(std::abs(*available - left) < 1e-9, qPrintable(QString::number(*available)));
        if (allowance)
            QVERIFY2(std::abs(*allowance - cap) < 1e-6, qPrintable(QString::number(*allowance, 'f', 9)));
    }

    void capOfThreeAndAHalfDays()
    {
        const auto cap = quota::allowance(agent("[" + window(40, 3.5 * kDay) + "]"), kNow);
        QVERIFY(cap);
        // Shows that the cap itself is not rounded: 60 / 3.5 keeps its decimals until it is
        // formatted.
        QCOMPARE(figures::printfFixed(*cap, 6), QStringLiteral("17.142857"));
    }

    void windowStopsCountingAsTimePasses()
    {
        // The agent stays the same and the clock alone moves, so no new document is needed for a
        // window to end.
        const Item a = agent("[" + window(40, 100) + "]");
        QCOMPARE(quota::availableQuota(a, kNow + 99).value_or(-1), 60.0);
        QVERIFY(!quota::availableQuota(a, kNow + 100));
    }

    // Minutes that make whole days are shown in days, others in hours with up to six significant
    // digits: 1500 is no multiple of 1440, so it gives 25h, and 2000 / 60 gives 33.3333h. The
    // languages differ in the day form alone.
    void labels_data()
    {
        QTest::addColumn<QByteArray>("window");
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("en");
        QTest::newRow("missing") << QByteArray("{}") << "" << "";
        QTest::newRow("zero") << QByteArray("{\"windowDurationMins\":0}") << "" << "";
        QTest::newRow("60") << QByteArray("{\"windowDurationMins\":60}") << "1h" << "1h";
        QTest::newRow("90") << QByteArray("{\"windowDurationMins\":90}") << "1.5h" << "1.5h";
        QTest::newRow("300") << QByteArray("{\"windowDurationMins\":300}") << "5h" << "5h";
        QTest::newRow("1500") << QByteArray("{\"windowDurationMins\":1500}") << "25h" << "25h";
        QTest::newRow("2000") << QByteArray("{\"windowDurationMins\":2000}") << "33.3333h" << "33.3333h";
        QTest::newRow("1440") << QByteArray("{\"windowDurationMins\":1440}") << "1 天" << "1d";
        QTest::newRow("10080") << QByteArray("{\"windowDurationMins\":10080}") << "7 天" << "7d";
    }

    void labels()
    {
        QFETCH(QByteArray, window);
        QFETCH(QString, zh);
        QFETCH(QString, en);
        const Item w(QJsonDocument::fromJson(window).object());
        QCOMPARE(quota::windowLabel(w, true), zh);
        QCOMPARE(quota::windowLabel(w, false), en);
    }

    // Ids are matched exactly, letter case included. An id without a match takes the same colour
    // as opencode.
    void brandColours_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("colour");
        QTest::newRow("codex") << "codex" << "#619dff";
        QTest::newRow("codebuddy") << "codebuddy" << "#a58dff";
        QTest::newRow("opencode") << "opencode" << "#55c3a0";
        QTest::newRow("letter case differs") << "Codex" << "#55c3a0";
        QTest::newRow("empty") << "" << "#55c3a0";
    }

    void brandColours()
    {
        QFETCH(QString, id);
        QFETCH(QString, colour);
        QCOMPARE(quota::brandColor(Item(QJsonObject{{"id", id}})).name(), colour);
    }

    // Rounding works on the stored binary value, and exact ties go to the even digit: 62.5 becomes
    // 62, but 63.5 becomes 64.
    void printf_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("62.5 ties to even") << 62.5 << 0 << "62%";
        QTest::newRow("63.5 ties to even") << 63.5 << 0 << "64%";
        QTest::newRow("25") << 25.0 << 0 << "25%";
        QTest::newRow("12.5 one digit") << 12.5 << 1 << "12.5%";
        // 0.25 is exact in binary, so this is a true tie and goes to the even 2.
        QTest::newRow("0.25 binary tie") << 0.25 << 1 << "0.2%";
        QTest::newRow("0.35 above the tie") << 0.35 << 1 << "0.3%"; // 0.34999999999999997779
        QTest::newRow("negative") << -3.25 << 1 << "-3.2%";
        QTest::newRow("not a number") << std::nan("") << 1 << "—";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1 << "—";
        // Finite, yet too large to be shown as a figure, so it gets the same dash as the values
        // that are not finite.
        QTest::newRow("absurd") << 1e300 << 1 << "—";
    }

    void printf()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(figures::percent(value, decimals), text);
    }

    void pointWhateverTheLocale()
    {
        const QLocale before;
        // Both the Qt default and the C library's locale are switched, since number formatting may
        // consult either.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        setlocale(LC_ALL, "de_DE.UTF-8");
        QCOMPARE(figures::percent(1.5, 1), QStringLiteral("1.5%"));
        QCOMPARE(figures::printfGeneral(1.5), QStringLiteral("1.5"));
        // Both settings belong to the whole process, so they are put back for the tests that
        // follow.
        setlocale(LC_ALL, "C");
        QLocale::setDefault(before);
    }

    void localeFormats()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(figures::integer(12345, us), QStringLiteral("12,345"));
        QCOMPARE(figures::decimal(42.5, us), QStringLiteral("42.5"));
        QCOMPARE(figures::decimal(100, us), QStringLiteral("100"));
        QCOMPARE(figures::decimal(7.3, us), QStringLiteral("7.3"));
        // One decimal at most, and a zero there is dropped: 59.04 rounds to 59.0 and is shown as
        // 59.
        QCOMPARE(figures::decimal(59.04, us), QStringLiteral("59"));
        const QLocale de(QLocale::German, QLocale::Germany);
        QCOMPARE(figures::integer(12345, de), QStringLiteral("12.345"));
        QCOMPARE(figures::decimal(42.5, de), QStringLiteral("42,5"));
    }

    void resetTimes_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Built from local time, so the expected 2:30 PM holds in whatever zone the machine runs.
        const qint64 march = QDateTime(QDate(2026, 3, 15), QTime(14, 30)).toSecsSinceEpoch();
        QTest::newRow("afternoon") << march << "03/15, 2:30 PM";
        // A date past year 9999 gives an empty text, which the page can leave out.
        QTest::newRow("year ten thousand") << QDateTime(QDate(10000, 1, 1), QTime(0, 0)).toSecsSinceEpoch() << "";
        // Qt counts time in milliseconds, and this many seconds times 1000 does not fit into 64
        // bits; the result must be empty, not a wrapped date.
        QTest::newRow("largest whole number") << std::numeric_limits<qint64>::max() << "";
        QTest::newRow("smallest whole number") << std::numeric_limits<qint64>::min() << "";
    }

    void resetTimes()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // Newer locale data puts a narrow no-break space before PM and older data a plain one;
        // replacing it lets one expectation serve both.
        QCOMPARE(figures::resetTime(seconds, QLocale(QLocale::English, QLocale::UnitedStates)).replace(QChar(0x202F), ' '), text);
    }

    void saturatingSums_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("sum");
        constexpr qint64 top = std::numeric_limits<qint64>::max();
        constexpr qint64 bottom = std::numeric_limits<qint64>::min();
        QTest::newRow("plain") << qint64(2) << qint64(3) << qint64(5);
        QTest::newRow("negative") << qint64(2) << qint64(-7) << qint64(-5);
        QTest::newRow("over the top") << top << qint64(1) << top;
        QTest::newRow("under the bottom") << bottom << qint64(-1) << bottom;
        // Operands of opposite sign cannot overflow, so the exact sum must come out, not a limit.
        QTest::newRow("top and bottom") << top << bottom << qint64(-1);
    }

    void saturatingSums()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, sum);
        QCOMPARE(figures::saturatingAdd(a, b), sum);
    }
};

// Nothing here opens a window, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestQuota)
#include "tst_quota.moc"
