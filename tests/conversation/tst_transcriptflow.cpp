// The chat screen end to end against the fake relay: a reply streams in, a code block is
// copied, an attachment opens; and screenshots of the conversation in both themes and
// languages, with the reader and zoomed.
#include "../shell/workspaceview.h"
#include "devrelayprocess.h"
#include "pageview.h"
#include "sessiontesting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSettings>

// The relay and the session are made once in initTestCase and shared by both tests, so prefs,
// language and the relay's clock carry over from the first test to the second.
class TestTranscriptFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    std::unique_ptr<Session> s;

    // Gives the first chat with that title, or an empty Item, which openChat turns into a failure.
    Item chatNamed(const QString &title) const
    {
        for (const Item &chat : s->chats())
            if (chat[QStringLiteral("title")] == title)
                return chat;
        return {};
    }

    // A failed check in here marks the test as failed but returns from this helper alone, so the
    // calling test runs on. The chat counts as open once the state's "t" carries its id, which may
    // take several updates.
    void openChat(const QString &title)
    {
        const Item chat = chatNamed(title);
        QVERIFY(!chat.isEmpty());
        s->open(chat[QStringLiteral("p")], chat.id());
        QTRY_COMPARE_WITH_TIMEOUT(s->state()[QStringLiteral("t")], chat.id(), 10000);
    }

    // Searches depth first, an item before its children. An item under a hidden parent is not
    // visible either, so a match is one that is really shown.
    static QQuickItem *named(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name && root->isVisible())
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = named(child, name))
                return found;
        return nullptr;
    }

    // Can return null once the 10 seconds are over, so both tests check web(view) before they
    // probe the page through it.
    static QQuickItem *web(ShotWindow &view)
    {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] { return (item = named(view.window()->contentItem(), QStringLiteral("transcriptView"))); }, 10000))
            qWarning("no transcript web view");
        return item;
    }

    // Refreshes the way the poll does until `script` holds in the page.
    bool until(ShotWindow &view, const QString &script, int timeoutMs = 20000)
    {
        // Each try refreshes the session first and probes afterwards. A result that does not
        // convert to true keeps the wait going until the timeout.
        return QTest::qWaitFor([&] {
            waitDone(s->refresh());
            return probeWeb(web(view), script).toBool();
        }, timeoutMs);
    }

    // Moves the relay's clock on in steps a poll apart until the page shows `script`.
    bool advanceUntil(ShotWindow &view, const QString &script)
    {
        // The page is checked before the clock moves, so a phase it already shows is not run past.
        // Each step gives the page 800 ms and then adds 450 to the relay's clock, 60 × 450 = 27000
        // at most.
        for (int step = 0; step < 60; ++step) {
            if (until(view, script, 800))
                return true;
            relay->post(QStringLiteral("_test/clock"), {{"advance", 450}});
        }
        return false;
    }

    void look(const QString &theme, const QString &lang)
    {
        // Saved, so the next state document keeps it.
        if (s->prefs()[QStringLiteral("theme")] != theme)
            s->pref(QStringLiteral("theme"), theme);
        s->setLang(lang);
    }

private slots:
    void initTestCase()
    {
        // The names decide which store a default QSettings opens, so they must be set before the
        // clear() below, which would otherwise empty a different one.
        QCoreApplication::setOrganizationName(QStringLiteral("LumvarkTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_transcriptflow"));
        QSettings().clear();
        initQmlModules();
        // The relay's replies move only when the test moves its clock, so each phase is seen
        // however slow the machine.
        relay = std::make_unique<DevRelayProcess>(QStringList{QStringLiteral("--test-clock")});
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        s = sessionAt(relay->origin());
        // Set before a test builds its view; cleanupTestCase takes it back.
        Session::setInstance(s.get());
        QVERIFY(waitDone(s->begin()).done);
        const auto login = waitTask(s->api(QStringLiteral("login"), {{"email", relay->demoEmail()}, {"password", relay->demoPassword()}}));
        QVERIFY2(login.done && !login.error, qPrintable(errorName(login.error)));
        QVERIFY(!waitDone(s->refresh()).error);
        QVERIFY(s->signedIn());
    }

    void cleanupTestCase()
    {
        // The instance is a bare pointer into `s`, so it is cleared before the session goes. The
        // relay goes last, since the session was made on its origin.
        Session::setInstance(nullptr);
        s.reset();
        relay.reset();
    }

    void replyStreamsInAndCodeCopies()
    {
        openChat(QStringLiteral("Add a dark mode toggle"));
        ShotWindow view(QString::fromUtf8(rootView));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QVERIFY(web(view));
        // Either sign will do: the reply may still be pending, with the pulse, or already be
        // streaming, with the caret.
        QVERIFY(until(view, QStringLiteral("!!document.querySelector('.status .pulse') || !!document.querySelector('.reply.caret')")));
        view.grab(QStringLiteral("transcript-running-dark-en"), 300);
        QVERIFY(advanceUntil(view, QStringLiteral("!!document.querySelector('.reply.caret')")));
        view.grab(QStringLiteral("transcript-streaming-dark-en"), 200);
        // A missing caret alone would also describe a reply that has not begun to stream; together
        // with the artifact chip it means the reply has ended.
        QVERIFY(advanceUntil(view, QStringLiteral("!document.querySelector('.reply.caret') && !!document.querySelector('.chip.artifact')")));
        QCOMPARE(probeWeb(web(view), QStringLiteral("document.querySelector('.chip.artifact .name').textContent")).toString(),
                 QStringLiteral("theme-toggle.diff"));
        // Emptied first, so that text from before the click cannot satisfy the check below.
        QGuiApplication::clipboard()->clear();
        // click() yields undefined; the trailing 1 gives the script a plain value as its result.
        probeWeb(web(view), QStringLiteral("document.querySelector('.copy-code').click(); 1"));
        QTRY_VERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral(":root[data-theme=\"dark\"]")));
        // The artifact opens as text.
        probeWeb(web(view), QStringLiteral("document.querySelector('.chip.artifact').click(); 1"));
        QVERIFY(until(view, QStringLiteral("!document.querySelector('.overlay').hidden && document.querySelector('.overlay pre').textContent.includes('theme')")));
    }

    void attachmentOpensAndScreens()
    {
        openChat(QStringLiteral("Fix the flaky sign-in test"));
        ShotWindow view(QString::fromUtf8(rootView));
        QVERIFY2(view.ok(), qPrintable(view.errors()));
        QVERIFY(web(view));
        QVERIFY(until(view, QStringLiteral("document.querySelectorAll('.turn').length === 2 && !!document.querySelector('.chip.attachment img')")));
        for (const QString theme : {"dark", "light"})
            for (const QString lang : {"en", "zh"}) {
                look(theme, lang);
                // Both the language and the theme class must have reached the page, or the picture
                // would show the look before it. For "light" and "zh" the script asks for lang
                // 'zh' and a light class of true.
                QVERIFY(until(view, QStringLiteral("document.documentElement.lang === '%1' && document.body.classList.contains('light') === %2")
                                        .arg(lang, theme == QLatin1String("light") ? "true" : "false")));
                QVERIFY(!view.grab(QStringLiteral("transcript-chat-%1-%2").arg(theme, lang), 400).isEmpty());
            }
        look(QStringLiteral("dark"), QStringLiteral("en"));
        // The screenshot attachment opens inline, fetched through the bridge.
        probeWeb(web(view), QStringLiteral("document.querySelector('.chip.attachment').click(); 1"));
        // naturalWidth stays 0 until an image has loaded, so 96 shows that the picture itself
        // arrived and not just the empty overlay.
        QVERIFY(until(view, QStringLiteral("!document.querySelector('.overlay').hidden && document.querySelector('.overlay img').naturalWidth === 96")));
        view.grab(QStringLiteral("transcript-attachment-dark-en"), 300);
        probeWeb(web(view), QStringLiteral("document.querySelector('.close-file').click(); 1"));
        // The reader, then the zoomed look that hides the composer.
        s->setReaderOpen(true);
        QVERIFY(until(view, QStringLiteral("!document.querySelector('.reader').hidden")));
        for (const QString theme : {"dark", "light"}) {
            look(theme, QStringLiteral("zh"));
            QVERIFY(until(view, QStringLiteral("document.documentElement.lang === 'zh' && document.body.classList.contains('light') === %1")
                                    .arg(theme == QLatin1String("light") ? "true" : "false")));
            view.grab(QStringLiteral("transcript-reader-%1-zh").arg(theme), 400);
        }
        s->setReaderOpen(false);
        look(QStringLiteral("light"), QStringLiteral("en"));
        probeWeb(web(view), QStringLiteral("document.querySelector('.zoom-toggle').click(); 1"));
        // The composer is an item of the window and not part of the page, so its opacity shows
        // that a click inside the page reached the native side. The pointer is kept for the way
        // back to 1.
        QQuickItem *composer = named(view.window()->contentItem(), QStringLiteral("composerColumn"));
        QVERIFY(composer);
        QTRY_COMPARE(composer->opacity(), 0.0);
        view.grab(QStringLiteral("transcript-zoomed-light-en"), 400);
        probeWeb(web(view), QStringLiteral("document.querySelector('.zoom-toggle').click(); 1"));
        QTRY_COMPARE(composer->opacity(), 1.0);
    }
};

int main(int argc, char **argv)
{
    // Qt WebEngine has to be set up before the application object exists, which is why main() is
    // written out here instead of using a QTEST macro.
    TranscriptCoordinator::prepareWebEngine();
    QGuiApplication app(argc, argv);
    TestTranscriptFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transcriptflow.moc"
