/*
 * Checks how a notice appears, is replaced and goes away, on a Notices object built with a life
 * short enough to wait out. Text is read back after timed waits, and a spy on the changed signal
 * counts the announcements. A table-driven part then turns one exception per row into the text
 * shown for it, in English or Chinese.
 */
#include "core/fault.h"
#include "core/neterror.h"
#include "core/notices.h"

#include <QSignalSpy>
#include <QTest>

// The notice unit alone, with a short life.
class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void flashLivesItsLifeAndTheNewestRestartsIt()
    {
        Notices notices(std::chrono::milliseconds(200));
        QSignalSpy changed(&notices, &Notices::changed);
        notices.flash("one");
        QCOMPARE(notices.text(), QStringLiteral("one"));
        QTest::qWait(120);
        notices.flash("two");
        // This wait ends about 240 ms after the first flash, past its 200 ms, but only 120 ms into
        // the second.
        QTest::qWait(120); // past the first one's life
        QCOMPARE(notices.text(), QStringLiteral("two"));
        QTRY_COMPARE(notices.text(), QString());
        // One change each for "one", "two" and the clearing at the end.
        QCOMPARE(changed.count(), 3);
    }

    void settingTextEndsThePendingLife()
    {
        Notices notices(std::chrono::milliseconds(100));
        notices.flash("brief");
        notices.setText("kept");
        // Twice the flash's 100 ms, so a timer left running would have cleared the text by now.
        QTest::qWait(200);
        QCOMPARE(notices.text(), QStringLiteral("kept"));
    }

    void problemByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("zh");
        QTest::addColumn<QString>("text");
        QTest::newRow("cancelled") << 0 << false << "";
        QTest::newRow("known fault") << 1 << false << "Mac offline";
        QTest::newRow("known fault zh") << 1 << true << "设备离线";
        QTest::newRow("unknown fault") << 2 << false << "Please try again";
        QTest::newRow("transport") << 3 << true << "暂时无法连接";
    }
    void problemByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, zh);
        QFETCH(QString, text);
        std::exception_ptr error;
        switch (kind) {
        case 0: error = std::make_exception_ptr(Cancelled()); break;
        case 1: error = std::make_exception_ptr(Fault("offline")); break;
        case 2: error = std::make_exception_ptr(Fault("whatever")); break;
        default: error = std::make_exception_ptr(TransportError(QNetworkReply::HostNotFoundError, false)); break;
        }
        Notices notices(std::chrono::milliseconds(1000));
        QSignalSpy changed(&notices, &Notices::changed);
        notices.problem(error, zh);
        QCOMPARE(notices.text(), text);
        // A cancelled task gives no text and sends no signal.
        QCOMPARE(changed.count(), text.isEmpty() ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
