#include "core/item.h"

#include <QJsonDocument>
#include <QTest>
#include <limits>

namespace {
Item parse(const char *json)
{
    return Item(QJsonDocument::fromJson(json).object());
}
} // namespace

class TestItem : public QObject
{
    Q_OBJECT

private slots:
    void strings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");

        QTest::newRow("numeric id") << QByteArray(R"({"id":7})") << "" << "" << "";
        QTest::newRow("empty name falls back to id") << QByteArray(R"({"id":"p1","name":""})") << "p1" << "p1" << "";
        QTest::newRow("name without id") << QByteArray(R"({"name":"Docs"})") << "" << "Docs" << "";
        QTest::newRow("empty record") << QByteArray("{}") << "" << "" << "";
        QTest::newRow("null values") << QByteArray(R"({"id":null,"name":null,"status":null})") << "" << "" << "";
        QTest::newRow("name not a string") << QByteArray(R"({"id":"d","name":5})") << "d" << "d" << "";
        QTest::newRow("status as string") << QByteArray(R"({"status":"ready"})") << "" << "" << "ready";
        QTest::newRow("status as array") << QByteArray(R"({"status":["ready"]})") << "" << "" << "";
    }
    void strings()
    {
        QFETCH(QByteArray, json);
        const Item item = parse(json.constData());
        QTEST(item.id(), "id");
        QTEST(item.title(), "title");
        QTEST(item["status"], "status");
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("num");
        QTest::addColumn<bool>("yes");

        QTest::newRow("fraction cut") << QByteArray(R"({"v":2.9})") << qint64(2) << true;
        QTest::newRow("negative fraction cut") << QByteArray(R"({"v":-2.9})") << qint64(-2) << true;
        QTest::newRow("half is still true") << QByteArray(R"({"v":0.5})") << qint64(0) << true;
        QTest::newRow("numeric string") << QByteArray(R"({"v":"2"})") << qint64(0) << false;
        QTest::newRow("string true") << QByteArray(R"({"v":"true"})") << qint64(0) << false;
        QTest::newRow("json true") << QByteArray(R"({"v":true})") << qint64(1) << true;
        QTest::newRow("json false") << QByteArray(R"({"v":false})") << qint64(0) << false;
        QTest::newRow("two") << QByteArray(R"({"v":2})") << qint64(2) << true;
        QTest::newRow("zero") << QByteArray(R"({"v":0})") << qint64(0) << false;
        QTest::newRow("null") << QByteArray(R"({"v":null})") << qint64(0) << false;
        QTest::newRow("missing") << QByteArray(R"({})") << qint64(0) << false;
        QTest::newRow("object") << QByteArray(R"({"v":{}})") << qint64(0) << false;
        QTest::newRow("huge saturates") << QByteArray(R"({"v":1e300})") << std::numeric_limits<qint64>::max() << true;
        QTest::newRow("huge negative saturates") << QByteArray(R"({"v":-1e300})") << std::numeric_limits<qint64>::min() << true;
        QTest::newRow("2^63 saturates") << QByteArray(R"({"v":9223372036854775808})") << std::numeric_limits<qint64>::max() << true;
        QTest::newRow("large exact integer") << QByteArray(R"({"v":9007199254740993})") << qint64(9007199254740993) << true; // integers stay exact
        QTest::newRow("unix seconds") << QByteArray(R"({"v":1765900000})") << qint64(1765900000) << true;
    }
    void numbers()
    {
        QFETCH(QByteArray, json);
        const Item item = parse(json.constData());
        QTEST(item.num("v"), "num");
        QTEST(item.yes("v"), "yes");
    }

    void nonFiniteNumbers()
    {
        // JSON cannot carry these, but native values can reach an Item.
        const double inf = std::numeric_limits<double>::infinity();
        QCOMPARE(Item::wholeNumber(QJsonValue(inf)), std::numeric_limits<qint64>::max());
        QCOMPARE(Item::wholeNumber(QJsonValue(-inf)), std::numeric_limits<qint64>::min());
        QCOMPARE(Item::wholeNumber(QJsonValue(std::nan(""))), qint64(0));
        QJsonObject o;
        o.insert("v", std::nan(""));
        QCOMPARE(Item(o).yes("v"), false);
    }

    void listsAreAllOrNothing()
    {
        const Item item = parse(R"({"projects":[{"id":"a"},3],"skills":["x",1],"empty":[],
                                  "single":{"id":"o"},"ok":[{"id":"a"},{"id":"b"}],"tags":["a","b"]})");
        QVERIFY(item.list("projects").isEmpty());
        QVERIFY(item.labels("skills").isEmpty());
        QVERIFY(item.list("empty").isEmpty());
        QVERIFY(item.list("single").isEmpty());
        QCOMPARE(item.obj("single").id(), QStringLiteral("o"));
        QCOMPARE(item.list("ok").size(), 2);
        QCOMPARE(item.list("ok").at(1).id(), QStringLiteral("b"));
        QCOMPARE(item.labels("tags"), QStringList({"a", "b"}));
        QVERIFY(item.obj("ok").isEmpty());
        QVERIFY(item.labels("ok").isEmpty());
    }

    void enabledAndActive_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("active");
        QTest::newRow("catalog ready with a model") << QByteArray(R"({"enabled":true,"status":"catalog_ready","models":[{"id":"m"}]})") << true << false;
        QTest::newRow("ready") << QByteArray(R"({"enabled":1,"status":"ready","models":[{"id":"m"}]})") << true << false;
        QTest::newRow("needs login") << QByteArray(R"({"enabled":true,"status":"needs_login","models":[{"id":"m"}]})") << false << false;
        QTest::newRow("no models") << QByteArray(R"({"enabled":true,"status":"ready","models":[]})") << false << false;
        QTest::newRow("not enabled") << QByteArray(R"({"enabled":false,"status":"ready","models":[{"id":"m"}]})") << false << false;
        QTest::newRow("running") << QByteArray(R"({"state":"running"})") << false << true;
        QTest::newRow("queued") << QByteArray(R"({"state":"queued"})") << false << true;
        QTest::newRow("streaming") << QByteArray(R"({"state":"streaming"})") << false << true;
        QTest::newRow("done") << QByteArray(R"({"state":"done"})") << false << false;
        QTest::newRow("Running capitalised") << QByteArray(R"({"state":"Running"})") << false << false;
    }
    void enabledAndActive()
    {
        QFETCH(QByteArray, json);
        const Item item = parse(json.constData());
        QTEST(item.enabled(), "enabled");
        QTEST(item.active(), "active");
    }

    void atFindsFirst()
    {
        const Items items = parse(R"({"l":[{"id":"a","n":1},{"id":"b"},{"id":"a","n":2},{"name":"x"}]})").list("l");
        QCOMPARE(at(items, "a").num("n"), 1);
        QVERIFY(at(items, "zz").isEmpty());
        QCOMPARE(at(items, "").title(), QStringLiteral("x"));
        QVERIFY(at(Items(), "a").isEmpty());
    }

    void ordered_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("duplicates ignored") << QStringList{"a", "c", "b", "d"} << QStringList{"b", "a", "b"} << QStringList{"b", "a", "c", "d"};
        QTest::newRow("empty order keeps order") << QStringList{"c", "a", "b"} << QStringList{} << QStringList{"c", "a", "b"};
        QTest::newRow("unknown ids ignored") << QStringList{"a", "b"} << QStringList{"x", "b"} << QStringList{"b", "a"};
        QTest::newRow("unlisted keep relative order") << QStringList{"d", "c", "a", "b"} << QStringList{"a"} << QStringList{"a", "d", "c", "b"};
        QTest::newRow("same id stays stable") << QStringList{"a", "b", "a"} << QStringList{"b"} << QStringList{"b", "a", "a"};
    }
    void ordered()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, order);
        Items items;
        for (int i = 0; i < ids.size(); ++i)
            items.append(Item(QJsonObject{{"id", ids[i]}, {"n", i}}));
        const Items out = ::ordered(items, order);
        QStringList got;
        for (const Item &item : out)
            got.append(item.id());
        QTEST(got, "expected");
        if (ids == QStringList{"a", "b", "a"})
            QCOMPARE(out.at(1).num("n"), 0); // the first "a" stays first
    }
};

QTEST_GUILESS_MAIN(TestItem)
#include "tst_item.moc"
