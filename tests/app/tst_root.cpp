/*
 * Loads QML in a test window with a Session installed as the shared instance, and checks how the
 * root view reacts to changes of user, space, theme and readiness, and how texts react to the
 * language. Each test installs its Session before the QML is loaded and resets the instance to
 * null at the end, since the Session does not outlive the test. Most tests set the Session's state
 * directly; the one that counts view builds signs in through a scripted server.
 */
#include "sessiontesting.h"
#include "app/themefeed.h"
#include "core/session.h"
#include "sessiontesting.h"
#include "shots.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {
// The smallest signed-in document used here: a user, and one personal space that is also the
// current one. A different revision with the same user and space stands for a plain refresh.
Item signedIn(const char *user, const char *space, const char *revision)
{
    return Item(QJsonObject{{"s", space}, {"revision", revision},
                            {"user", QJsonObject{{"id", user}, {"email", "ann@example.com"}}},
                            {"spaces", QJsonArray{QJsonObject{{"id", space}, {"personal", true}}}}});
}

// Gives the view that the root's loader holds at this moment, or null when the loader is not found
// or holds nothing. Call it afresh after a change, as the loader may have replaced the view.
QQuickItem *shown(ShotWindow &w)
{
    QQuickItem *loader = w.find("content");
    return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
}
} // namespace

// Each view the root's loader loads, with the space of the document at that moment.
class LoadRecorder : public QObject
{
    Q_OBJECT

public:
    // The string-based connect is needed because Loader's C++ class is not public in Qt, so its
    // signal cannot be named through a QQuickItem pointer. Views loaded before this point are not
    // recorded.
    LoadRecorder(QQuickItem *loader, Session *session) : m_loader(loader), m_session(session)
    {
        connect(loader, SIGNAL(loaded()), this, SLOT(loaded()));
    }
    // One entry per load: the view's object name, a blank, then the document's space. Without a
    // space the blank remains, hence "gate " after sign-out.
    QStringList record;

private slots:
    void loaded()
    {
        auto *item = m_loader->property("item").value<QQuickItem *>();
        // The space is read during the load itself, so a view built before the new document is in
        // place shows up with the old space.
        record << (item ? item->objectName() : QString()) + " " + m_session->state()["s"];
    }

private:
    // Neither pointer is owned; both objects have to outlive the recorder.
    QQuickItem *m_loader;
    Session *m_session;
};

// The root view: what it shows for each state, and when it rebuilds the workspace.
class TestRoot : public QObject
{
    Q_OBJECT

private slots:

    void workspaceRebuiltOnlyForNewUserOrSpace()
    {
        Session s(testOptions(QStringLiteral("http://127.0.0.1:19")));
        Session::setInstance(&s);
        new ThemeFeed(&s, &s);
        s.setReady(true);
        ShotWindow w("import Lumvark.App\nRoot {}");
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QCOMPARE(shown(w)->objectName(), QStringLiteral("gate"));

        s.setSpace("s1");
        s.setState(signedIn("u1", "s1", "r1"));
        QTRY_VERIFY(shown(w) && shown(w)->objectName() != QLatin1String("gate"));
        // A QPointer becomes null when the view is deleted, so the later checks never touch a dead
        // item or mistake a new one at the same address for it.
        QPointer<QQuickItem> first = shown(w);

        // A refresh of the same user and space keeps the workspace.
        s.setState(signedIn("u1", "s1", "r2"));
        // Lets the event loop run, so that a rebuild put off to a later turn would be noticed.
        QTest::qWait(20);
        QCOMPARE(shown(w), first.data());

        // Another space: a fresh workspace.
        s.setSpace("s2");
        s.setState(signedIn("u1", "s2", "r3"));
        // Either the old view is already gone or another one has taken its place; both mean a
        // rebuild.
        QTRY_VERIFY(first.isNull() || shown(w) != first.data());
        QVERIFY(shown(w) != nullptr);
        QVERIFY(shown(w)->objectName() != QLatin1String("gate"));

        // Signed out: the sign-in view.
        s.setState(Item());
        QTRY_COMPARE(shown(w)->objectName(), QStringLiteral("gate"));
        Session::setInstance(nullptr);
    }

    // Each operation that changes who is signed in or where builds at most one view, after
    // it has finished: the record is the loaded view and the document's space at each load.
    void oneBuildPerIdentity_data()
    {
        QTest::addColumn<QString>("transition");
        QTest::addColumn<QStringList>("loads");
        QTest::newRow("sign-out") << "sign-out" << QStringList{"gate "};
        QTest::newRow("refresh for another space") << "refresh s2" << QStringList{"workspace s2"};
        QTest::newRow("switchSpace") << "switch s2" << QStringList{"workspace s2"};
        // Only the revision differs here, so no view may be built and the record stays empty.
        QTest::newRow("refresh for the same space") << "refresh s1" << QStringList{};
    }
    void oneBuildPerIdentity()
    {
        QFETCH(QString, transition);
        QFETCH(QStringList, loads);
        ScriptedServer server;
        QVERIFY(server.listen());
        auto s = sessionAt(server.origin());
        // Both spaces are listed in every document, so moving between them changes just the
        // current space and the revision.
        const auto document = [](const char *space, const char *revision) {
            return QJsonObject{{"s", space}, {"revision", revision},
                               {"user", QJsonObject{{"id", "u1"}, {"email", "ann@example.com"}}},
                               {"spaces", QJsonArray{QJsonObject{{"id", "s1"}, {"personal", true}},
                                                     QJsonObject{{"id", "s2"}, {"title", "Team"}}}}};
        };
        // An empty text means success; comparing it puts the reason for a failure into the test
        // output.
        QCOMPARE(scriptedSignIn(*s, server, "tok", document("s1", "r1")), QString());
        s->setReady(true);
        Session::setInstance(s.get());
        {
            // The inner scope destroys the window and its QML while the Session is still installed
            // as the instance.
            ShotWindow w("import Lumvark.App\nRoot {}");
            QVERIFY2(w.ok(), qPrintable(w.errors()));
            QTRY_VERIFY(shown(w) && shown(w)->objectName() == QLatin1String("workspace"));
            QQuickItem *loader = w.find("content");
            // Attached once the workspace stands, so the build caused by signing in stays out of
            // the record.
            LoadRecorder recorder(loader, s.get());

            if (transition == "sign-out") {
                s->clear();
            } else if (transition.startsWith("refresh")) {
                // The part after the blank is the target space: "refresh s2" gives s2. The byte
                // array is a named variable because the document is built from its raw pointer.
                const QByteArray space = transition.section(' ', 1).toUtf8();
                QVERIFY(s->applyAnswer(Item(document(space.constData(), "r2")), s->epoch(), s->thread()));
            } else {
                // Has to be queued before the switch begins, so that the server has the s2
                // document ready when it is asked for the state.
                server.answer("state", ScriptedServer::json(200, QJsonDocument(document("s2", "r2")).toJson()));
                const auto done = waitDone(s->switchSpace("s2"));
                QVERIFY(done.done && !done.error);
            }
            // Leaves time for a surplus second build, which would add an entry and fail the
            // comparison.
            QTest::qWait(50);
            QCOMPARE(recorder.record, loads);
        }
        Session::setInstance(nullptr);
    }

    void noticeShowsAndPassesClicksThrough()
    {
        Session s(testOptions(QStringLiteral("http://127.0.0.1:19")));
        Session::setInstance(&s);
        new ThemeFeed(&s, &s);
        s.setReady(true);
        ShotWindow w("import Lumvark.App\nRoot {}");
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *notice = w.find("notice");
        QVERIFY(notice);
        QVERIFY(!notice->isVisible());
        // Without a text the notice takes up no height either, besides being hidden.
        QCOMPARE(notice->height(), 0.0);
        s.setNotice("A long notice that still lets clicks through to the controls under it");
        QTRY_VERIFY(notice->isVisible());
        QVERIFY(!notice->isEnabled()); // never takes pointer input
        w.grab("root-notice");
        Session::setInstance(nullptr);
    }

    void textsFollowTheLanguage()
    {
        Session s(testOptions(QStringLiteral("http://127.0.0.1:19")));
        Session::setInstance(&s);
        new ThemeFeed(&s, &s);
        s.setLang("en");
        // The three parts cover a plain text, a quantity of one and a quantity of two: English
        // adds an "s" for two, while the Chinese noun stays the same.
        ShotWindow w("import QtQuick\nimport Lumvark.Core\nText { objectName: \"t\"; "
                     "text: Session.l(\"中\", \"en\") + \"|\" + Session.quantity(1, \"台设备\", \"device\") "
                     "+ \"|\" + Session.quantity(2, \"台设备\", \"device\") }");
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QCOMPARE(w.root()->property("text").toString(), QStringLiteral("en|1 device|2 devices"));
        // The text is compared right after the call, so the bindings have to update within setLang
        // itself.
        s.setLang("zh");
        QCOMPARE(w.root()->property("text").toString(), QStringLiteral("中|1 台设备|2 台设备"));
        // A language with no texts of its own falls back to English, not to the Chinese used just
        // before.
        s.setLang("fr");
        QCOMPARE(w.root()->property("text").toString(), QStringLiteral("en|1 device|2 devices"));
        Session::setInstance(nullptr);
    }

    // "auto" follows the desktop's appearance as it changes; "light" and "dark" ignore it.
    void autoThemeFollowsTheSystem()
    {
        // The palette belongs to the whole application, so it is kept here and put back at the end
        // for the tests that follow.
        const QPalette original = QGuiApplication::palette();
        QPalette light = original;
        // The two palettes differ in their Window colour alone, so that colour has to be what
        // tells a light desktop from a dark one.
        light.setColor(QPalette::Window, QColor("#F0F0F0"));
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor("#202020"));
        QGuiApplication::setPalette(light);

        Session s(testOptions(QStringLiteral("http://127.0.0.1:19")));
        Session::setInstance(&s);
        new ThemeFeed(&s, &s);
        s.setReady(true);
        s.setPrefs(Item(QJsonObject{{"theme", "auto"}}));
        ShotWindow w("import Lumvark.App\nRoot {}");
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QCOMPARE(w.root()->property("dark").toBool(), false);
        QGuiApplication::setPalette(dark);
        // The desktop's change is waited for, whereas the preference changes further down are
        // expected to show at once.
        QTRY_COMPARE(w.root()->property("dark").toBool(), true);
        QGuiApplication::setPalette(light);
        QTRY_COMPARE(w.root()->property("dark").toBool(), false);

        s.setPrefs(Item(QJsonObject{{"theme", "dark"}}));
        QCOMPARE(w.root()->property("dark").toBool(), true);
        s.setPrefs(Item(QJsonObject{{"theme", "light"}}));
        QGuiApplication::setPalette(dark);
        // With "light" chosen, the dark desktop must have no effect; the pause gives an unwanted
        // update the chance to appear.
        QTest::qWait(20);
        QCOMPARE(w.root()->property("dark").toBool(), false);
        QGuiApplication::setPalette(original);
        Session::setInstance(nullptr);
    }

    void splashShowsUntilReady()
    {
        Session s(testOptions(QStringLiteral("http://127.0.0.1:19")));
        Session::setInstance(&s);
        new ThemeFeed(&s, &s);
        ShotWindow w("import Lumvark.App\nRoot {}");
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *splash = w.find("splash");
        QVERIFY(splash->isVisible());
        s.setReady(true);
        // Has to fall inside the fade: if the fade were shortened to less than this pause, the
        // opacity would already be 0 and the next check would fail.
        QTest::qWait(150);
        QVERIFY(splash->opacity() > 0.0 && splash->opacity() < 1.0); // fading, not gone at once
        QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), 2000);
        Session::setInstance(nullptr);
    }
};

QTEST_MAIN(TestRoot)
#include "tst_root.moc"
