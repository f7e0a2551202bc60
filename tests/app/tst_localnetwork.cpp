/*
 * Checks which URLs the app's QML engine may load, first as a plain decision on a URL and an
 * application folder, then end to end with an engine, a window and a local HTTP server. The
 * end-to-end test runs once with the restriction installed and once without it. The second run
 * proves that the markup really does send requests, which gives the zero count of the first run
 * its meaning.
 */
#include "app/localnetwork.h"
#include "scriptedserver.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class TestLocalNetwork : public QObject
{
    Q_OBJECT

private slots:
    void allowed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("qrc") << "qrc:/qt/qml/Lumvark/App/Main.qml" << true;
        QTest::newRow("image provider") << "image://lvicon/bell" << true;
        QTest::newRow("file in the app") << "file:///opt/lumvark/bin/icons/a.png" << true;
        QTest::newRow("the app folder") << "file:///opt/lumvark/bin" << true;
        // Shares the leading text /opt/lumvark/bin with the allowed folder, so a bare prefix
        // comparison would accept it; the match has to end at a folder boundary.
        QTest::newRow("file beside the app") << "file:///opt/lumvark/binary/a.png" << false;
        // The three ".." steps undo bin, lumvark and opt, which leaves /etc/passwd. The path has
        // to be resolved before it is compared with the folder.
        QTest::newRow("climbing out") << "file:///opt/lumvark/bin/../../../etc/passwd" << false;
        QTest::newRow("file elsewhere") << "file:///etc/passwd" << false;
        // The path lies in the folder, but the URL names a host, so it does not mean the local
        // file.
        QTest::newRow("file on a host") << "file://server/opt/lumvark/bin/a.png" << false;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/a.png" << false;
        QTest::newRow("https") << "https://example.com/a.png" << false;
        QTest::newRow("ftp") << "ftp://example.com/a.png" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
    }
    void allowed()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(LocalNetwork::allowed(QUrl(url), QStringLiteral("/opt/lumvark/bin")), allowed);
    }

    // Markup that loads remote images, in a Text forced to rich text and in an Image: with
    // the app's network nothing reaches the server; without it (the control row) it does.
    void remoteLoadsNeverLeave_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("app network") << true;
        QTest::newRow("default network") << false;
    }
    void remoteLoadsNeverLeave()
    {
        QFETCH(bool, installed);
        ScriptedServer server;
        QVERIFY(server.listen());
        const QString leak = server.origin() + QStringLiteral("/leak");

        QQmlEngine engine;
        // Comes before the component is created, because creating it starts the image loads.
        if (installed)
            LocalNetwork::install(&engine);
        QQmlComponent component(&engine);
        const QString qml = QStringLiteral(
            "import QtQuick\n"
            "Item {\n"
            "    width: 300; height: 200\n"
            "    readonly property bool failed: picture.status === Image.Error\n"
            "    Text { textFormat: Text.RichText; text: '<img src=\"%1/text.png\">' }\n"
            "    Image { id: picture; source: '%1/image.png' }\n"
            "}\n").arg(leak);
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/leak.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QQuickWindow window;
        // Sets the visual parent only: the unique_ptr still owns the item, and the window,
        // declared later, is destroyed first.
        qobject_cast<QQuickItem *>(object.get())->setParentItem(window.contentItem());
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The image fails either way (refused, or the server's 404); then the server's
        // record tells whether anything left.
        QTRY_VERIFY(object->property("failed").toBool());
        if (installed) {
            // The Image has failed by now, but nothing reports on the Text's load, so leave time
            // for a late request before counting.
            QTest::qWait(50);
            QCOMPARE(server.requests().size(), 0);
        } else {
            QTRY_VERIFY(server.requests().size() >= 1);
        }
    }
};

QTEST_MAIN(TestLocalNetwork)
#include "tst_localnetwork.moc"
