// Every screen of the app against devrelay, in the real window: sign-in, the home page, a
// chat with its transcript and composer, the directory, devices, team, usage, settings, and
// sign-out back to the sign-in view.
#include "app/lumvark.h"
#include "conversation/transcriptcoordinator.h"
#include "core/modules.h"
#include "core/session.h"
#include "devrelayprocess.h"
#include "sessiontesting.h"
#include "shots.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// The first item of that name that shows, found through the item tree (delegates and
// loaded pages have no QObject parent in the window).
QQuickItem *shownIn(QQuickItem *item, const QString &name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name && item->width() > 0)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = shownIn(child, name))
            return found;
    return nullptr;
}

QQuickItem *shown(QQuickWindow *window, const QString &name) { return shownIn(window->contentItem(), name); }

} // namespace

class TestTour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lumvark::importModules(); }

    void everyScreen()
    {
        DevRelayProcess relay;
        QVERIFY2(relay.start(), qPrintable(relay.errorString()));
        Lumvark app(testOptions(relay.origin()));
        QVERIFY(app.show());
        auto *window = qobject_cast<QQuickWindow *>(QGuiApplication::topLevelWindows().value(0));
        QVERIFY(window);
        Session *s = app.session();
        QTRY_VERIFY_WITH_TIMEOUT(s->ready(), 10000);
        QTRY_VERIFY(shown(window, "gate"));

        const auto login = waitTask(s->api("login", {{"email", relay.demoEmail()}, {"password", relay.demoPassword()}}));
        QVERIFY2(login.done && !login.error, qPrintable(errorName(login.error)));
        QVERIFY(!waitDone(s->refresh()).error);
        QTRY_VERIFY(s->signedIn());

        // The home page with its composer, work list and quota card.
        QTRY_VERIFY_WITH_TIMEOUT(shown(window, "home"), 10000);
        QVERIFY(shown(window, "greeting"));
        QVERIFY(shown(window, "composer"));
        QVERIFY(shown(window, "quotaCard"));

        // A chat: the transcript and the composer.
        Item chat;
        for (const Item &c : s->chats())
            if (chat.isEmpty() && !at(s->projects(), c["p"]).isEmpty())
                chat = c;
        QVERIFY(!chat.isEmpty());
        s->open(chat["p"], chat.id());
        QTRY_VERIFY_WITH_TIMEOUT(shown(window, "chatScreen"), 10000);
        QTRY_VERIFY(shown(window, "transcript"));
        QVERIFY(shown(window, "composer"));
        QTRY_COMPARE_WITH_TIMEOUT(s->state()["t"], chat.id(), 10000);

        // The directory and the inspector pages; the account screen is the settings page.
        const QList<QPair<QString, QString>> screens{{"projects", "directory"}, {"devices", "deviceCards"},
                                                     {"team", "teamHeader"}, {"usage", "desktopUsage"},
                                                     {"account", "preferences"}};
        for (const auto &[screen, root] : screens) {
            s->show(screen);
            QTRY_VERIFY2_WITH_TIMEOUT(shown(window, root), qPrintable(screen), 10000);
            QVERIFY(!window->grabWindow().isNull());
        }

        // Sign-out from the settings page: straight back to the sign-in view.
        QQuickItem *signOut = shown(window, "signOut");
        QVERIFY(signOut);
        QMetaObject::invokeMethod(signOut, "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(!s->signedIn(), 10000);
        QTRY_VERIFY(shown(window, "gate"));
    }
};

int main(int argc, char **argv)
{
    TranscriptCoordinator::prepareWebEngine();
    QGuiApplication app(argc, argv);
    TestTour test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tour.moc"
