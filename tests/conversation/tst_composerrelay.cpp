// The composer against the fake relay over real HTTP: a new chat sent from the home page
// opens on the chat screen with its reply under way, the reply is stopped, a second send
// from a window that has not seen the first is refused as busy, and a reply is followed
// through its states to "Reply ready". The relay's clock stands still unless a test moves
// it, so every phase lasts as long as a test needs, however slow the machine.
#include "../shell/workspaceview.h"
#include "conversation/composer.h"
#include "core/chatdraft.h"
#include "devrelayprocess.h"
#include "sessiontesting.h"
#include "shots.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QScopeGuard>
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
        relay = std::make_unique<DevRelayProcess>(QStringList{QStringLiteral("--test-clock")});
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
        // A stopped reply is no "Reply ready" (and no other reply moves on the held clock).
        QVERIFY2(!s->notice().startsWith(QStringLiteral("Reply ready")), qPrintable(s->notice()));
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

    void replyGoesThroughItsStates_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ready");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Explain the sync loop")
                            << QStringLiteral("Reply ready · Explain the sync loop");
        QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("解释一下同步循环")
                            << QStringLiteral("回复已完成 · 解释一下同步循环");
    }

    // Sent from the home page's composer, a reply is polled the way the app polls while it
    // runs, one busy pause of relay time per refresh, until it is done.
    void replyGoesThroughItsStates()
    {
        QFETCH(QString, lang);
        QFETCH(QString, title);
        QFETCH(QString, ready);
        // Whatever earlier tests left under way finishes first, so its notice is not this one's.
        QVERIFY(relay->advanceClock(60000));
        QVERIFY(refreshed());
        QVERIFY(s->prefs().yes(QStringLiteral("alerts")));
        s->setLang(lang);
        s->setNotice({});
        QStringList notices;
        const QMetaObject::Connection seen = connect(s.get(), &Session::noticeChanged, this, [&] {
            if (!s->notice().isEmpty())
                notices.append(s->notice());
        });
        const auto disconnectSeen = qScopeGuard([&] { disconnect(seen); });

        s->show(QStringLiteral("library"));
        ShotWindow w(QString::fromUtf8(rootView), QSize(1360, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *home = nullptr;
        QTRY_VERIFY((home = composer(w, true)));
        ChatDraft *draft = home->property("draft").value<ChatDraft *>();
        QVERIFY(draft);
        draft->setText(title);
        QQuickItem *send = nullptr;
        QTRY_VERIFY((send = visibleNamed(home, QStringLiteral("send"))) && send->isEnabled());
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centre(send));
        QTRY_COMPARE(s->screen(), QStringLiteral("chat"));
        QTRY_VERIFY(!s->thread().isEmpty());
        const QString t = s->thread();
        QTRY_COMPARE(chat(t)["title"], title);
        QQuickItem *screen = nullptr;
        QTRY_VERIFY((screen = composer(w, false)));

        QStringList chatStatuses, replyStates;
        QString text, revision;
        int growths = 0;
        const qint64 step = Timings().pollBusy.count();
        for (int i = 0; i < 60 && chat(t)["status"] != QLatin1String("done"); ++i) {
            if (i > 0)
                QVERIFY(relay->advanceClock(step));
            QVERIFY(refreshed());
            QCOMPARE(s->state()["t"], t);
            const QString status = chat(t)["status"];
            const Item last = s->messages().last();
            QCOMPARE(last["q"], title);
            if (chatStatuses.isEmpty() || chatStatuses.last() != status)
                chatStatuses.append(status);
            if (replyStates.isEmpty() || replyStates.last() != last["state"])
                replyStates.append(last["state"]);
            // The reply only grows, and every growth comes with a new revision.
            const QString reply = last[QStringLiteral("reply")];
            QVERIFY2(reply.startsWith(text), qPrintable(reply));
            if (reply != text) {
                QVERIFY(s->state()["revision"] != revision);
                ++growths;
            }
            text = reply;
            revision = s->state()["revision"];

            if (status == QLatin1String("done"))
                break;
            // Under way: stop in place of send, and no notice for it yet.
            QTRY_VERIFY(visibleNamed(screen, QStringLiteral("stop")));
            QVERIFY(!visibleNamed(screen, QStringLiteral("send")));
            QVERIFY2(notices.isEmpty(), qPrintable(notices.join(u'|')));
        }
        QCOMPARE(chatStatuses, (QStringList{"queued", "running", "done"}));
        QCOMPARE(replyStates, (QStringList{"queued", "running", "streaming", "done"}));
        QVERIFY2(growths >= 2, qPrintable(QString::number(growths)));
        QVERIFY2(text.startsWith(QStringLiteral("I am working read-only.")), qPrintable(text));

        // Done: send is back, and the notice names the chat once, in the language shown.
        QTRY_VERIFY(visibleNamed(screen, QStringLiteral("send")));
        QVERIFY(!visibleNamed(screen, QStringLiteral("stop")));
        QCOMPARE(notices, QStringList{ready});
        w.grab(QStringLiteral("composer-relay-ready-") + lang);
        s->setLang(QStringLiteral("en"));
    }
};

QTEST_MAIN(TestComposerRelay)
#include "tst_composerrelay.moc"
