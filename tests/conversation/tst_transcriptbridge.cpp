#include <QTest>
class TestTranscriptBridge : public QObject { Q_OBJECT private slots: void placeholder() { QVERIFY(true); } };
QTEST_MAIN(TestTranscriptBridge)
#include "tst_transcriptbridge.moc"
