#include "core/agentscan.h"
#include "core/hostrunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The scan unit alone: which sheets run it, and that closing it ends its host.
class TestAgentScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // A host that reports one line and then keeps running.
        const QString path = m_dir.filePath("host.sh");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nread request\necho '{\"agents\":[{\"id\":\"codex\",\"status\":\"checking\"}]}'\n"
                   "exec sleep 5\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setHostExecutable(path);
    }
    void cleanupTestCase() { setHostExecutable(QString()); }

    void followsTheSheet_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("runs");
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("bind") << "bind" << true;
        QTest::newRow("bind with a device") << "bind:d1" << true;
        QTest::newRow("binding, not bind") << "binding" << false;
        QTest::newRow("other sheet") << "rename" << false;
        QTest::newRow("no sheet") << "" << false;
    }
    void followsTheSheet()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, runs);
        AgentScan scan;
        scan.followSheet(sheet);
        QCOMPARE(scan.running(), runs);
        if (runs) {
            QTRY_VERIFY(!scan.scan().isEmpty());
            scan.followSheet("rename"); // any other sheet stops it and clears what it found
            QVERIFY(!scan.running());
            QVERIFY(scan.scan().isEmpty());
            QVERIFY(!scan.failed());
        }
    }

    void closedScanStartsNothing()
    {
        AgentScan scan;
        scan.close();
        scan.followSheet("bind");
        QVERIFY(!scan.running());
        QTest::qWait(100);
        QVERIFY(scan.scan().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAgentScan)
#include "tst_agentscan.moc"
