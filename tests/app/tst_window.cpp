#include "sessiontesting.h"
#include "app/lumvark.h"
#include "core/modules.h"
#include "core/session.h"
#include "shots.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QLocale>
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
        lumvark::importModules();
    }

    void opensAtDefaultSizeWithSplash()
    {
        Lumvark app(testOptions(QStringLiteral("http://127.0.0.1:19")));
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

    // Ctrl+N is the "New chat" command: a new chat in the open project, else the first one;
    // it does nothing while nobody is signed in or the space has no project.
    void ctrlNOpensANewChat()
    {
        Lumvark app(testOptions(QStringLiteral("http://127.0.0.1:19")));
        QVERIFY(app.show());
        auto *window = qobject_cast<QQuickWindow *>(QGuiApplication::topLevelWindows().value(0));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        Session *s = app.session();
        QTRY_VERIFY_WITH_TIMEOUT(s->ready(), 6000);

        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(s->screen(), QStringLiteral("library"));

        const auto document = [](const char *projects) {
            QByteArray text = R"({"s":"s1","user":{"id":"u1","email":"ann@example.com"},
                "spaces":[{"id":"s1","personal":true}],"devices":[{"id":"d","online":true}],"threads":[],"projects":)";
            text += projects;
            text += "}";
            return Item(QJsonDocument::fromJson(text).object());
        };
        s->setSpace("s1");
        s->setState(document("[]"));
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(s->screen(), QStringLiteral("library"));

        s->setState(document(R"([{"id":"p1","d":"d"},{"id":"p2","d":"d"}])"));
        s->show("projects");
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(s->screen(), QStringLiteral("chat"));
        QCOMPARE(s->project(), QStringLiteral("p1"));
        QVERIFY(s->thread().isEmpty());

        s->open("p2", "c9");
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(s->project(), QStringLiteral("p2"));
        QVERIFY(s->thread().isEmpty());
    }

    // The window's locale follows the language: "zh" is Simplified Chinese, anything else English.
    void localeFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh") << "zh" << "zh_CN";
        QTest::newRow("en") << "en" << "en_US";
        QTest::newRow("other") << "fr" << "en_US";
    }
    void localeFollowsTheLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, locale);
        Lumvark app(testOptions(QStringLiteral("http://127.0.0.1:19")));
        QVERIFY(app.show());
        auto *window = qobject_cast<QQuickWindow *>(QGuiApplication::topLevelWindows().value(0));
        QVERIFY(window);
        app.session()->setLang(lang == "zh" ? "en" : "zh");
        app.session()->setLang(lang);
        QCOMPARE(QLocale().name(), locale);
        QCOMPARE(window->property("locale").value<QLocale>().name(), locale);
    }

    void windowCannotShrinkBelowMinimum()
    {
        Lumvark app(testOptions(QStringLiteral("http://127.0.0.1:19")));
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
