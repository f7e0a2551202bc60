#include "core/draftstore.h"

#include <QPointer>
#include <QTest>

class TestDraftStore : public QObject
{
    Q_OBJECT

private slots:
    void oneDraftPerKey()
    {
        DraftStore store;
        ChatDraft *a = store.at("t/c1");
        a->setText("hello");
        QCOMPARE(store.at("t/c1"), a);
        QVERIFY(store.at("p/p1") != a);
        QCOMPARE(store.all().size(), 2);
    }

    void keepOnlyDropsTheRestLater()
    {
        DraftStore store;
        QPointer<ChatDraft> kept = store.at("t/c1");
        QPointer<ChatDraft> dropped = store.at("t/c2");
        store.keepOnly([](const QString &key) { return key == QLatin1String("t/c1"); });
        QCOMPARE(store.all().keys(), QStringList{"t/c1"});
        QVERIFY(dropped); // a view may still hold it until the event loop runs
        QTRY_VERIFY(!dropped);
        QVERIFY(kept);
        store.clear();
        QVERIFY(store.all().isEmpty());
        QVERIFY(store.at("t/c1") != nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDraftStore)
#include "tst_draftstore.moc"
