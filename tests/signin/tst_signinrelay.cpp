// Signing in and creating accounts through the sign-in form against the fake relay over
// real HTTP: with and without e-mailed codes for new accounts, by password and by code,
// a wrong password, an unknown address, and a code asked for twice within a minute.
#include "sessiontesting.h"
#include "core/session.h"
#include "devrelayprocess.h"
#include "signin/signinform.h"
#include "taskwait.h"

#include <QDateTime>
#include <QSettings>
#include <QTest>

// There is no init() here: each test calls start() itself, since the flags for the relay differ.
// Each test and data row thus has its own relay process and session, which cleanup() takes down.
class TestSignInRelay : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevRelayProcess> relay;
    std::unique_ptr<Session> s;
    // Set to the real time by start() and from then on moved only by the tests, so it can run
    // ahead of the relay's own time.
    qint64 clock = 0;

    // The relay must be up before the session is built with its origin. begin() is awaited because
    // settings such as otp() are read by the tests right afterwards: false without flags, true
    // with "--otp".
    void start(const QStringList &flags = {})
    {
        relay = std::make_unique<DevRelayProcess>(flags);
        QVERIFY2(relay->start(), qPrintable(relay->errorString()));
        s = std::make_unique<Session>(testOptions(relay->origin()));
        s->setLang("en");
        QVERIFY(waitDone(s->begin()).done);
        QVERIFY(s->ready());
        QVERIFY(!s->offline());
        clock = QDateTime::currentMSecsSinceEpoch();
    }

    std::unique_ptr<SignInForm> form()
    {
        return std::make_unique<SignInForm>(s.get(), [this] { return clock; });
    }

    // For sends that really go out: sending() has to be true at once, so a send the form holds
    // back must be tested by calling the form directly. The outcome is left to the caller, as the
    // relay may refuse.
    void sendCode(SignInForm &f)
    {
        f.sendCode();
        QVERIFY(f.sending());
        QTRY_VERIFY_WITH_TIMEOUT(!f.sending(), 10000);
    }

    // Like sendCode(), this expects a request to start and says nothing of its success. The limit
    // is longer because busy() also covers the refresh after an accepted sign-in.
    void enter(SignInForm &f)
    {
        f.enter();
        QVERIFY(f.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 15000);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_signinrelay");
        // Removes what an earlier run may have stored. The names must be set first, so that only
        // this test's own settings are cleared.
        QSettings().clear();
    }

    void cleanup()
    {
        s.reset();
        relay.reset();
    }

    void createAccountWithoutCode()
    {
        start();
        QVERIFY(!s->otp());
        auto f = form();
        f->start(true);
        QVERIFY(!f->needsCode());
        // The blanks and capitals are gone from the address the session reports after signing up.
        f->setEmail("  New.Person@Example.COM ");
        f->setPassword("a long enough password");
        enter(*f);
        // The notice is printed on failure because it holds the reason the sign-in was refused.
        QVERIFY2(s->signedIn(), qPrintable(s->notice()));
        QCOMPARE(s->user().str("email"), QStringLiteral("new.person@example.com"));
        QCOMPARE(f->password(), QString());
    }

    void createAccountWithCode()
    {
        start({"--otp"});
        QVERIFY(s->otp());
        auto f = form();
        f->start(true);
        QVERIFY(f->needsCode());
        f->setEmail("fresh@example.com");
        f->setPassword("0123456789");
        f->enter();                                     // no code yet: nothing is sent
        QCOMPARE(s->notice(), QStringLiteral("Enter the six-digit code"));
        QVERIFY(!f->busy());
        sendCode(*f);
        QCOMPARE(s->notice(), QStringLiteral("Check your inbox · Valid for 10 minutes"));
        // Stands in for reading the e-mail: the relay process hands over the last code it issued
        // for the address. The code is entered only after the send, because a successful send
        // empties the field.
        const QString code = relay->lastCode("fresh@example.com");
        QCOMPARE(code.size(), 6);
        f->setCode(code);
        enter(*f);
        QVERIFY2(s->signedIn(), qPrintable(s->notice()));
        QCOMPARE(s->user().str("email"), QStringLiteral("fresh@example.com"));
    }

    void createAccountWithAWrongCode()
    {
        start({"--otp"});
        auto f = form();
        f->start(true);
        f->setEmail("fresh@example.com");
        f->setPassword("0123456789");
        sendCode(*f);
        const QString code = relay->lastCode("fresh@example.com");
        // Picks a code certain to be wrong: "000000", or "111111" if the real one happens to be
        // "000000". Both have six digits, so the form lets them through and it is the relay that
        // refuses.
        f->setCode(code == "000000" ? "111111" : "000000");
        enter(*f);
        QVERIFY(!s->signedIn());
        QCOMPARE(s->notice(), QStringLiteral("Invalid or expired code"));
        QCOMPARE(f->password(), QStringLiteral("0123456789"));
    }

    void signInWithPassword()
    {
        start();
        auto f = form();
        f->start(false);
        // The form lowers the case before sending, so the capitals must not keep the account from
        // being found.
        f->setEmail(relay->demoEmail().toUpper());
        f->setPassword(relay->demoPassword());
        enter(*f);
        QVERIFY2(s->signedIn(), qPrintable(s->notice()));
        QCOMPARE(s->user().str("email"), relay->demoEmail());
    }

    void signInWithCode()
    {
        start();
        QVERIFY(s->codeLogin());
        auto f = form();
        f->start(false);
        f->switchMethod();
        f->setEmail(relay->demoEmail());
        sendCode(*f);
        // The test clock has not moved since the send, so the full 60 seconds show however long
        // the relay took.
        QCOMPARE(f->sendLabel(), QStringLiteral("Resend in 60s"));
        f->setCode(relay->lastCode(relay->demoEmail()));
        enter(*f);
        QVERIFY2(s->signedIn(), qPrintable(s->notice()));
        QCOMPARE(s->user().str("email"), relay->demoEmail());
    }

    void wrongPassword()
    {
        start();
        auto f = form();
        f->start(false);
        f->setEmail(relay->demoEmail());
        f->setPassword("not the password");
        enter(*f);
        QVERIFY(!s->signedIn());
        QCOMPARE(s->notice(), QStringLiteral("Check your credentials or sign in instead"));
        QCOMPARE(f->password(), QStringLiteral("not the password"));
    }

    void unknownEmail_data()
    {
        QTest::addColumn<bool>("byCode");
        QTest::newRow("password") << false;
        QTest::newRow("code") << true;
    }
    // Both ways must end in the same notice as a wrong password, so that the reply does not reveal
    // whether an address has an account.
    void unknownEmail()
    {
        QFETCH(bool, byCode);
        start();
        auto f = form();
        f->start(false);
        f->setEmail("nobody@example.com");
        if (byCode) {
            f->switchMethod();
            sendCode(*f);                               // the relay does not tell who exists
            // The relay has to issue a code even for this address: enter() below expects a request
            // to start, and the form sends none without six digits.
            f->setCode(relay->lastCode("nobody@example.com"));
        } else {
            // The demo account's real password, so that the address is the only thing wrong.
            f->setPassword(relay->demoPassword());
        }
        enter(*f);
        QVERIFY(!s->signedIn());
        QCOMPARE(s->notice(), QStringLiteral("Check your credentials or sign in instead"));
    }

    void codeTwiceWithinAMinute()
    {
        start();
        auto f = form();
        f->start(false);
        f->switchMethod();
        f->setEmail(relay->demoEmail());
        sendCode(*f);
        const QString first = relay->lastCode(relay->demoEmail());

        // The form holds the second request back itself.
        clock += 30'000;
        // Called directly, because the helper would fail when no request starts.
        f->sendCode();
        QVERIFY(!f->sending());
        QCOMPARE(f->sendLabel(), QStringLiteral("Resend in 30s"));

        // A fresh form (the screen shown anew) asks, and the relay refuses.
        auto g = form();
        // The new form shows no countdown although it has the same session and address: the
        // cooldown lives in the form.
        g->start(false);
        g->switchMethod();
        g->setEmail(relay->demoEmail());
        // Only the form's clock was moved by 30 seconds; for the relay hardly any time has passed
        // since the first code.
        sendCode(*g);
        QCOMPARE(s->notice(), QStringLiteral("Try again in a moment"));
        QCOMPARE(g->sendLabel(), QStringLiteral("Send code"));  // a failure starts no countdown
        // The refused request must leave the earlier code in force, which the sign-in below
        // confirms.
        QCOMPARE(relay->lastCode(relay->demoEmail()), first);

        // The first code still signs in.
        g->setCode(first);
        enter(*g);
        QVERIFY2(s->signedIn(), qPrintable(s->notice()));
    }
};

QTEST_MAIN(TestSignInRelay)
#include "tst_signinrelay.moc"
