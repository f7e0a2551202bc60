#include <QTest>
class TestTranscriptInfo : public QObject { Q_OBJECT private slots: void placeholder() { QVERIFY(true); } };
QTEST_MAIN(TestTranscriptInfo)
#include "tst_transcriptinfo.moc"
