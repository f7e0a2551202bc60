// The composer against the fake relay over real HTTP: a new chat sent from the home page
// opens on the chat screen with its reply under way, the reply is stopped, and a second send
// from a window that has not seen the first is refused as busy. Each step runs well within
// the relay's first phase (a reply stays queued for over a second).
#include "../shell/workspaceview.h"
#include "conversation/composer.h"
#include "core/chatdraft.h"
#include "devrelayprocess.h"
#include "sessiontesting.h"
#include "shots.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

namespace {

QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void type(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

class TestComposerRelay : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    std::unique_ptr<Session> s;

    bool refreshed()
    {
        const auto done = waitDone(s->refresh());
        return done.done && !done.error;
    }

    Item chat(const QString &id) const { return at(s->chats(), id); }

    // The composer on screen: the home page's (inline) or the chat screen's.
    QQuickItem *composer(ShotWindow &w, bool inlineHost)
    {
        QQuickItem *chat = visibleNamed(w.root(), QStringLiteral("composer"));
        return chat && chat->property("inline").toBool() == inlineHost ? chat : nullptr;
    }

    std::unique_ptr<Session> signedIn()
    {
        auto session = sessionAt(relay->origin());
        if (!waitDone(session->begin()).done)
            return nullptr;
        const auto login = waitTask(session->api(QStringLiteral("login"),
                                                 {{"email", relay->demoEmail()}, {"password", relay->demoPassword()}}));
        if (!login.done || login.error || !waitDone(session->refresh()).done)
            return nullptr;
        return session;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("LumvarkTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_composerrelay"));
        QSettings().clear();
        relay = std::make_unique<DevRelayProcess>();
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        s = signedIn();
        QVERIFY(s && s->signedIn());
        s->setLang(QStringLiteral("en"));
        Session::setInstance(s.get());
        initQmlModules();
    }

    void sendFromHomeOpensTheChat()
    {
        s->show(QStringLiteral("library"));
        QVERIFY(!s->project().isEmpty());   // the home project
        ShotWindow w(QString::fromUtf8(rootView), QSize(1360, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *home = nullptr;
        QTRY_VERIFY((home = composer(w, true)));
        QQuickItem *field = home->property("field").value<QQuickItem *>();
        QVERIFY(field);
        QVERIFY(!field->hasActiveFocus());   // the home page's composer waits to be clicked
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centre(field));
        QTRY_VERIFY(field->hasActiveFocus());
        type(w.window(), QStringLiteral("Hello relay"));
        QTest::keyClick(w.window(), Qt::Key_Return);

        // The answered chat opens on the chat screen, with the draft sent and emptied.
        QTRY_COMPARE(s->screen(), QStringLiteral("chat"));
        QTRY_VERIFY(!s->thread().isEmpty());
        const QString t = s->thread();
        QTRY_COMPARE(chat(t)["title"], QStringLiteral("Hello relay"));
        QCOMPARE(chat(t)["status"], QStringLiteral("queued"));
        QQuickItem *screen = nullptr;
        QTRY_VERIFY((screen = composer(w, false)));
        QTRY_VERIFY(visibleNamed(screen, QStringLiteral("stop")));
        QVERIFY(s->messages().last()["q"] == QStringLiteral("Hello relay"));
        QVERIFY(!screen->property("field").value<QQuickItem *>()->hasActiveFocus());

        QTRY_VERIFY(screen->property("draft").value<ChatDraft *>() == s->composer());
        QVERIFY(s->composer()->text().isEmpty());
        w.grab(QStringLiteral("composer-relay-sent"));
    }

    void stopTheReply()
    {
        QVERIFY(!s->thread().isEmpty());
        s->setNotice({});
        ShotWindow w(QString::fromUtf8(rootView), QSize(1360, 872));
        QVERIFY(w.ok());
        QQuickItem *screen = nullptr;
        QTRY_VERIFY((screen = composer(w, false)));
        // The reply of the chat just sent is still under way.
        const QString t = s->thread();
        QVERIFY(refreshed());
        QVERIFY(replying(chat(t)));

        QQuickItem *stop = nullptr;
        QTRY_VERIFY((stop = visibleNamed(screen, QStringLiteral("stop"))));
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centre(stop));
        QTRY_COMPARE(chat(t)["status"], QStringLiteral("cancelled"));
        QCOMPARE(s->messages().last()["state"], QStringLiteral("cancelled"));
        QTRY_VERIFY(visibleNamed(screen, QStringLiteral("send")));
        QVERIFY(refreshed());
        QCOMPARE(chat(t)["status"], QStringLiteral("cancelled"));
        // A stopped reply is no "Reply ready" (the demo's own replies may finish meanwhile).
        QVERIFY2(!s->notice().contains(chat(t)["title"]) || chat(t)["title"].isEmpty(), qPrintable(s->notice()));
    }

    void secondSendIsBusy()
    {
        // A second window of the same account still shows the chat idle when this one sends.
        auto other = signedIn();
        QVERIFY(other);
        const QString t = s->thread();
        other->open(s->project(), t);
        QTRY_COMPARE(other->state()["t"], t);

        QTRY_VERIFY(!replying(chat(t)));
        s->composer()->setText(QStringLiteral("First"));
        Composer mine(s.get(), nullptr);
        mine.setDraft(s->composer());
        QVERIFY(mine.enabled());
        mine.send();
        QTRY_COMPARE(chat(t)["status"], QStringLiteral("queued"));

        Composer theirs(other.get(), nullptr);
        theirs.setDraft(other->composer());
        other->composer()->setText(QStringLiteral("Second"));
        QVERIFY(theirs.enabled());   // its document is older than the send
        theirs.send();
        QTRY_VERIFY(!other->composer()->sending());
        QCOMPARE(other->notice(), QStringLiteral("Wait for the last reply"));
        QCOMPARE(other->composer()->text(), QStringLiteral("Second"));   // kept for a retry
    }
};

QTEST_MAIN(TestComposerRelay)
#include "tst_composerrelay.moc"
