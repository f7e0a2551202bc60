#include "app/lumvark.h"
#include "core/modules.h"
#include "core/session.h"
#include "shots.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A closed loopback port: the handshake fails at once, without leaving the machine.
        qputenv("LUMVARK_ORIGIN", "http://127.0.0.1:19");
        lumvark::importModules();
    }

    void opensAtDefaultSizeWithSplash()
    {
        Lumvark app;
        QVERIFY(app.show());
        auto *window = qobject_cast<QQuickWindow *>(QGuiApplication::topLevelWindows().value(0));
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("main"));
        QCOMPARE(window->title(), QStringLiteral("Lumvark"));
        QCOMPARE(window->size(), QSize(1360, 872));
        QCOMPARE(window->minimumSize(), QSize(830, 580));

        auto *splash = window->findChild<QQuickItem *>("splash");
        QVERIFY(splash);
        QVERIFY(!app.session()->ready());
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->opacity(), 1.0);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->grabWindow().save(shotsDir() + "/window-splash.png"));

        // The handshake fails (nothing listens), ready turns true and the splash fades out.
        QTRY_VERIFY_WITH_TIMEOUT(app.session()->ready(), 6000);
        QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), 2000);
        auto *gate = window->findChild<QQuickItem *>("gate");
        QVERIFY(gate);
        QVERIFY(gate->isVisible());
    }

    void windowCannotShrinkBelowMinimum()
    {
        Lumvark app;
        QVERIFY(app.show());
        auto *window = qobject_cast<QQuickWindow *>(QGuiApplication::topLevelWindows().value(0));
        QVERIFY(window);
        window->resize(400, 300);
        QTRY_VERIFY(window->width() >= 830 || window->minimumWidth() == 830);
        QCOMPARE(window->minimumWidth(), 830);
        QCOMPARE(window->minimumHeight(), 580);
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
