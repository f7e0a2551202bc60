// The sign-in form's rules against a scripted HTTP server on 127.0.0.1: modes and request
// bodies on the wire, the code filter, the per-address cooldown with a test clock, the
// notices, and busy and sending keeping each other out.
#include "sessiontesting.h"
#include "core/session.h"
#include "scriptedserver.h"
#include "signin/signinform.h"

#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using Response = ScriptedServer::Response;

namespace {

// The answer modes() gives to the "state" request that follows a successful sign-in. It names a
// user, and the space "sp1" is both the value of s and the one entry in spaces.
const QByteArray signedInState = R"({"s":"sp1","revision":"r1","user":{"id":"u1","email":"ann@example.com"},
    "spaces":[{"id":"sp1","personal":true}],"projects":[],"threads":[],"devices":[]})";

// The body is taken by value, so the caller's object stays whole. Removing "s" leaves what the
// form itself supplied, which can then be compared for exact equality; a body without the key
// passes through unchanged.
QJsonObject withoutSpace(QJsonObject body)
{
    body.remove("s");
    return body;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each one
// has its own server and session. Forms are locals of the test functions and are therefore gone,
// even after a failed check, before cleanup() drops the session they point to.
class TestSignInForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<Session> s;
    // Milliseconds, moved only by the tests. init() does not reset it, so a later test starts
    // where an earlier one left it; only differences matter.
    qint64 clock = 1'700'000'000'000;

    // The form gets a raw session pointer and must not outlive s. The lambda reads the member at
    // each call, so `clock += 1000` reaches forms that already exist.
    std::unique_ptr<SignInForm> form()
    {
        return std::make_unique<SignInForm>(s.get(), [this] { return clock; });
    }

    static Response ok() { return ScriptedServer::json(200, "{}"); }
    // The answer to "login" or "register" when the sign-in is to succeed: unlike ok(), it also
    // sets a cookie.
    static Response signedIn() { return ScriptedServer::json(200, "{}", {{"Set-Cookie", "lv=tok1; Path=/; HttpOnly"}}); }

private slots:
    // A default-constructed QSettings takes its location from the two names, so they must be set
    // before it is used. This keeps the test's language value out of other programs' settings.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_signinform");
        QSettings().setValue("language", "en");
    }

    // The server has to listen before the session is built, because the session is given its
    // origin. English is fixed because the tests compare notices and labels word for word.
    void init()
    {
        server = std::make_unique<ScriptedServer>();
        QVERIFY(server->listen());
        s = std::make_unique<Session>(testOptions(server->origin()));
        s->setLang("en");
    }

    // The reverse of init(): the session goes while the server it talks to still exists.
    void cleanup()
    {
        s.reset();
        server.reset();
    }

    // The filter keeps the digits 0 to 9 and then cuts to the first six: "12 3-45 6" loses its
    // separators and becomes "123456", while "98765432" becomes "987654".
    void codeFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "123456" << "123456";
        QTest::newRow("spaces and dashes") << "12 3-45 6" << "123456";
        QTest::newRow("more than six") << "98765432" << "987654";
        QTest::newRow("letters") << "a1b2c3" << "123";
        // QChar::isDigit() accepts digits of other scripts too, so this row and the next pin the
        // filter to ASCII. In the next one the 4 and the 6 stay and the two Arabic-Indic digits
        // go, giving "46".
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３４５６") << "";
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("٣4٥6") << "46";
        QTest::newRow("empty") << "" << "";
    }
    void codeFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto f = form();
        QSignalSpy changed(f.get(), &SignInForm::codeChanged);
        // Only the "empty" row expects no signal. In the full-width row the code goes from empty
        // to empty, yet one signal is due: without it an input field would go on showing
        // characters the form has refused.
        f->setCode(typed);
        QCOMPARE(f->code(), kept);
        // The field is told to show the filtered text whenever it differs from the typing.
        QCOMPARE(changed.count(), kept != typed || !kept.isEmpty() ? 1 : 0);
    }

    // Any edit of the address drops the code, here the loss of one letter. Tests that need both
    // must therefore call setEmail() before setCode().
    void editingTheEmailEmptiesTheCode()
    {
        auto f = form();
        f->setEmail("ann@example.com");
        f->setCode("123456");
        f->setEmail("ann@example.co");
        QCOMPARE(f->code(), QString());
        QCOMPARE(f->email(), QStringLiteral("ann@example.co"));
    }

    // Each mode, reached through the screen's own buttons, and what it sends.
    void modes_data()
    {
        // create and byCode choose the buttons pressed and otp is the session's setting; the other
        // columns are what the form must make of them.
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<bool>("otp");
        QTest::addColumn<bool>("needsCode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("password") << false << false << false << false << "login" << "login"
                                  << QByteArray(R"({"email":"ann@example.com","password":"  secret  "})");
        // The otp setting alone changes nothing for a password sign-in: the body is the same as in
        // the row above and no code is needed.
        QTest::newRow("password, otp on") << false << false << true << false << "login" << "login"
                                          << QByteArray(R"({"email":"ann@example.com","password":"  secret  "})");
        // Signing in by code sends "method" and leaves the password out, whereas creating with
        // otp, in the last row, sends password and code together without "method".
        QTest::newRow("code") << false << true << false << true << "login" << "login"
                              << QByteArray(R"({"email":"ann@example.com","code":"123456","method":"code"})");
        QTest::newRow("create") << true << false << false << false << "register" << "register"
                                << QByteArray(R"({"email":"ann@example.com","password":"  secret  "})");
        QTest::newRow("create with otp") << true << false << true << true << "register" << "register"
                                         << QByteArray(R"({"email":"ann@example.com","password":"  secret  ","code":"123456"})");
    }
    void modes()
    {
        QFETCH(bool, create);
        QFETCH(bool, byCode);
        QFETCH(bool, otp);
        QFETCH(bool, needsCode);
        QFETCH(QString, path);
        QFETCH(QString, purpose);
        QFETCH(QByteArray, body);
        s->setOtp(otp);
        s->setCodeLogin(true);
        auto f = form();
        f->start(create);
        if (byCode)
            f->switchMethod();
        QCOMPARE(f->create(), create);
        QCOMPARE(f->byCode(), byCode);
        QCOMPARE(f->needsCode(), needsCode);
        QCOMPARE(f->enterPath(), path);

        // The address is padded and in mixed case to show that the bodies carry it trimmed and in
        // lower case. The password's blanks are part of the secret and must arrive untouched.
        f->setEmail("  Ann@Example.COM \n");
        f->setPassword("  secret  ");
        // Password and code are both filled in for every mode, so the comparisons also prove that
        // a mode leaves out the one it does not use.
        f->setCode("123456");
        // The purpose follows create alone; signing in by password and by code both give "login".
        QCOMPARE(f->codeBody(), (QJsonObject{{"email", "ann@example.com"}, {"purpose", purpose}}));
        const QJsonObject expected = QJsonDocument::fromJson(body).object();
        // QJsonObject equality ignores the order of keys, so the order in the table's text does
        // not matter.
        QCOMPARE(f->enterBody(), expected);

        // On the wire, the envelope adds only the space.
        server->answer(path, signedIn());
        // Both answers are queued before enter(), because a successful login is followed by a
        // "state" request without further action from the test.
        server->answer("state", ScriptedServer::json(200, signedInState));
        f->enter();
        QVERIFY(f->busy());
        // Waiting for the "state" request first makes sure the refresh was reached; busy() then
        // has to end after it.
        QTRY_COMPARE(server->count("state"), 1);
        QTRY_VERIFY(!f->busy());
        QCOMPARE(server->count(path), 1);
        QCOMPARE(withoutSpace(server->requests(path).first().json()), expected);
        QVERIFY(server->requests(path).first().json().contains("s"));
        // After a successful request the secrets are gone and the e-mail stays as typed.
        QCOMPARE(f->password(), QString());
        QCOMPARE(f->code(), QString());
        QCOMPARE(f->email(), QStringLiteral("  Ann@Example.COM \n"));
        QVERIFY(s->signedIn());
    }

    void sendCodeBodyOnTheWire_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("purpose");
        QTest::newRow("sign in") << false << "login";
        QTest::newRow("create") << true << "register";
    }
    // The "sign in" row stays in password mode, so it also shows that sendCode() does not depend
    // on the form having been switched to codes.
    void sendCodeBodyOnTheWire()
    {
        QFETCH(bool, create);
        QFETCH(QString, purpose);
        s->setOtp(true);
        auto f = form();
        f->start(create);
        f->setEmail(" Bob@Example.com");
        server->answer("code", ok());
        f->sendCode();
        QTRY_VERIFY(!f->sending());
        QCOMPARE(server->count("code"), 1);
        QCOMPARE(withoutSpace(server->requests("code").first().json()),
                 (QJsonObject{{"email", "bob@example.com"}, {"purpose", purpose}}));
    }

    // Since only the test moves the clock, the labels are exact however long the HTTP round trips
    // take. The first send starts 60 seconds, and the steps of 30'000, 29'001 and 999 ms add up to
    // exactly 60'000.
    void cooldownPerAddress()
    {
        s->setCodeLogin(true);
        auto f = form();
        f->start(false);
        f->switchMethod();
        QCOMPARE(f->sendLabel(), QStringLiteral("Send code"));
        QVERIFY(!f->sendEnabled());             // no address yet
        QVERIFY(!f->sendReady());
        f->setEmail("ann@example.com");
        QVERIFY(f->sendEnabled());
        QVERIFY(f->sendReady());

        // A partial code is put in only so that the emptying after the send can be seen.
        f->setCode("999");
        server->answer("code", ok());
        f->sendCode();
        QVERIFY(f->sending());
        QCOMPARE(f->sendLabel(), QStringLiteral("Sending…"));
        QTRY_VERIFY(!f->sending());
        QCOMPARE(f->code(), QString());          // a successful send empties the code
        QVERIFY(f->codeFocused());
        QCOMPARE(s->notice(), QStringLiteral("Check your inbox · Valid for 10 minutes"));
        QCOMPARE(f->remaining(), 60);
        QCOMPARE(f->sendLabel(), QStringLiteral("Resend in 60s"));
        QVERIFY(!f->sendEnabled());
        QVERIFY(!f->sendReady());

        // Within the cooldown nothing is sent.
        clock += 30'000;
        // Half of the 60'000 ms has passed, so the call returns without starting a request and the
        // label shows the other half.
        f->sendCode();
        QVERIFY(!f->sending());
        QCOMPARE(f->sendLabel(), QStringLiteral("Resend in 30s"));

        // Another address may send at once; the first keeps its countdown.
        f->setEmail("bob@example.com");
        QCOMPARE(f->sendLabel(), QStringLiteral("Send code"));
        QVERIFY(f->sendEnabled());
        f->setEmail("  ANN@example.com ");
        QCOMPARE(f->sendLabel(), QStringLiteral("Resend in 30s"));

        // Now 59'001 ms have passed and 999 remain, which is shown as 1s because part of a second
        // rounds up. After 999 more the full 60'000 are reached, and at exactly that point sending
        // is allowed again.
        clock += 29'001;
        QCOMPARE(f->sendLabel(), QStringLiteral("Resend in 1s"));
        clock += 999;
        QCOMPARE(f->sendLabel(), QStringLiteral("Send code"));
        QVERIFY(f->sendEnabled());
        // Still one request, so neither the call within the cooldown nor the changes of address
        // sent anything.
        QCOMPARE(server->count("code"), 1);
        server->answer("code", ok());
        f->sendCode();
        QTRY_COMPARE(server->count("code"), 2);

        // The language changes while the second send is in flight, and the label read afterwards
        // is in the new one. Its 60 shows that the countdown started afresh.
        s->setLang("zh");
        QTRY_VERIFY(!f->sending());
        QCOMPARE(f->sendLabel(), QStringLiteral("60 秒后重发"));
    }

    void theTickNotifiesTheCountdown()
    {
        auto f = form();
        f->setEmail("ann@example.com");
        server->answer("code", ok());
        f->sendCode();
        QTRY_VERIFY(!f->sending());
        // The spy is created after the send has finished, so signals raised by the send itself are
        // not counted.
        QSignalSpy ticks(f.get(), &SignInForm::countdownChanged);
        // The timer runs on real time but the countdown on the test clock, so the clock is moved
        // by hand: 60 less 1 gives the 59s below. The wait of 1500 ms leaves half a second beyond
        // the timer's period.
        clock += 1000;
        QVERIFY(ticks.wait(1500));               // the one-second timer re-reads the clock
        QCOMPARE(f->sendLabel(), QStringLiteral("Resend in 59s"));
    }

    // A failed send must leave no trace except its notice: the typed "12" stays, the focus does
    // not move and no cooldown starts. The second send goes out with the clock unmoved.
    void failedSendAllowsAnImmediateRetry()
    {
        auto f = form();
        f->setEmail("ann@example.com");
        f->setCode("12");
        server->answer("code", ScriptedServer::json(503, R"({"error":"mail"})"));
        f->sendCode();
        QTRY_VERIFY(!f->sending());
        QCOMPARE(s->notice(), QStringLiteral("Email service unavailable"));
        QCOMPARE(f->sendLabel(), QStringLiteral("Send code"));
        QVERIFY(f->sendEnabled());
        QCOMPARE(f->code(), QStringLiteral("12"));
        QVERIFY(!f->codeFocused());
        server->answer("code", ok());
        f->sendCode();
        QTRY_COMPARE(server->count("code"), 2);
    }

    // An address of blanks counts as none. Unlike enter(), sendCode() then gives up silently,
    // without a notice.
    void sendNeedsAnAddress()
    {
        auto f = form();
        f->setEmail("   ");
        f->sendCode();
        QVERIFY(!f->sending());
        // Lets the event loop run so that a request sent by mistake would have time to reach the
        // server and be counted.
        QTest::qWait(50);
        QCOMPARE(server->count("code"), 0);
        QCOMPARE(s->notice(), QString());
    }

    void enterChecksTheDetails_data()
    {
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("focusesCode");
        // A blank address is treated like an empty one. The focus moves to the code field only
        // when the code is what is missing, as in the last two rows.
        QTest::newRow("no e-mail") << false << " " << "secret" << "" << "Enter your details" << false;
        QTest::newRow("no password") << false << "a@b.c" << "" << "" << "Enter your details" << false;
        QTest::newRow("code, no e-mail") << true << "" << "" << "123456" << "Enter your details" << false;
        QTest::newRow("code, five digits") << true << "a@b.c" << "" << "12345" << "Enter the six-digit code" << true;
        QTest::newRow("code, none") << true << "a@b.c" << "" << "" << "Enter the six-digit code" << true;
    }
    void enterChecksTheDetails()
    {
        QFETCH(bool, byCode);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, notice);
        QFETCH(bool, focusesCode);
        auto f = form();
        if (byCode)
            f->switchMethod();
        f->setEmail(email);
        f->setPassword(password);
        f->setCode(code);
        // Both the focusCode signal and the codeFocused() state are checked, since either could go
        // wrong alone.
        QSignalSpy focus(f.get(), &SignInForm::focusCode);
        f->enter();
        QVERIFY(!f->busy());
        QCOMPARE(s->notice(), notice);
        QCOMPARE(focus.count(), focusesCode ? 1 : 0);
        QCOMPARE(f->codeFocused(), focusesCode);
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), 0);
    }

    void createWithOtpNeedsTheCode()
    {
        s->setOtp(true);
        auto f = form();
        f->start(true);
        f->setEmail("a@b.c");
        f->setPassword("0123456789");
        QSignalSpy focus(f.get(), &SignInForm::focusCode);
        // While a code is needed, Return only asks for the code field to be focused. It must not
        // call for the six digits yet, hence the empty notice; enter() does that two lines on.
        f->passwordReturn();                    // Return in the password field moves on
        QCOMPARE(focus.count(), 1);
        QCOMPARE(s->notice(), QString());
        f->enter();
        QCOMPARE(s->notice(), QStringLiteral("Enter the six-digit code"));
        QCOMPARE(server->requests().size(), 0);

        // needsCode() follows the session's current setting, so the form that is already open
        // changes its behaviour.
        s->setOtp(false);                       // without otp, Return submits at once
        QVERIFY(!f->needsCode());
        // The refusal is only there to let busy() end; what counts is that Return sent exactly one
        // "register" request.
        server->answer("register", ScriptedServer::json(400, R"({"error":"beta"})"));
        f->passwordReturn();
        QVERIFY(f->busy());
        QTRY_VERIFY(!f->busy());
        QCOMPARE(server->count("register"), 1);
    }

    // After a refusal the password stays so that it can be corrected, and no "state" request
    // follows because nobody was signed in.
    void failedSignInKeepsTheFields()
    {
        auto f = form();
        f->setEmail("ann@example.com");
        f->setPassword("wrong-password");
        server->answer("login", ScriptedServer::json(400, R"({"error":"credentials"})"));
        f->enter();
        QTRY_VERIFY(!f->busy());
        QCOMPARE(s->notice(), QStringLiteral("Check your credentials or sign in instead"));
        QCOMPARE(f->password(), QStringLiteral("wrong-password"));
        QCOMPARE(server->count("state"), 0);
        QVERIFY(!s->signedIn());
    }

    // The login succeeds but the refresh after it does not. The password goes as soon as the login
    // is accepted, whatever the refresh does, and busy() must still end or the form would stay
    // locked.
    void failedRefreshAfterSignIn()
    {
        auto f = form();
        f->setEmail("ann@example.com");
        f->setPassword("right-password");
        server->answer("login", signedIn());
        server->answer("state", ScriptedServer::json(500, R"({"error":"server"})"));
        f->enter();
        QTRY_VERIFY(!f->busy());
        QCOMPARE(server->count("state"), 1);
        QCOMPARE(f->password(), QString());
        QCOMPARE(s->notice(), QStringLiteral("Please try again"));
    }

    void busyAndSendingKeepEachOtherOut()
    {
        s->setCodeLogin(true);
        auto f = form();
        f->switchMethod();
        f->setEmail("ann@example.com");
        f->setCode("123456");

        // With no answer coming, the request stays open and sending() holds for as long as the
        // test needs it.
        Response hang;
        hang.hang = true;
        server->answer("code", hang);
        f->sendCode();
        // Waiting until the first request has arrived gives a firm count of 1, against which the
        // two refused calls can be checked.
        QTRY_COMPARE(server->count("code"), 1);
        QVERIFY(f->sending());
        f->sendCode();
        f->enter();
        QVERIFY(!f->busy());
        QTest::qWait(50);
        QCOMPARE(server->count("code"), 1);
        QCOMPARE(server->count("login"), 0);
        QCOMPARE(f->sendLabel(), QStringLiteral("Sending…"));

        // A second form on a second session: a sign-in in flight keeps the send out.
        auto g = form();
        // g uses the same session s, and f is still sending at this point. That g can sign in
        // nevertheless shows that the exclusion is kept in each form, not in the session.
        g->switchMethod();
        g->setEmail("bob@example.com");
        g->setCode("654321");
        server->answer("login", hang);
        g->enter();
        QTRY_COMPARE(server->count("login"), 1);
        QVERIFY(g->busy());
        g->enter();
        g->sendCode();
        QVERIFY(!g->sending());
        QTest::qWait(50);
        QCOMPARE(server->count("login"), 1);
        // The one "code" request is the one f made; g added none.
        QCOMPARE(server->count("code"), 1);
    }

    // Every switch between ways of signing in empties password and code, so that a secret typed
    // for one mode is not carried into another. The address, set once at the top, survives them
    // all.
    void switchesAndSteps()
    {
        s->setCodeLogin(true);
        auto f = form();
        f->setEmail("ann@example.com");
        f->start(false);
        QVERIFY(f->credentials());
        QVERIFY(!f->create());

        f->setPassword("pw");
        f->switchMethod();
        QVERIFY(f->byCode());
        QCOMPARE(f->password(), QString());
        f->setCode("123456");
        f->switchMethod();
        QVERIFY(!f->byCode());
        QCOMPARE(f->code(), QString());

        f->switchMethod();
        // Password and code are both set, whatever the mode uses, to show that switchAccount()
        // clears both and also returns to the password method.
        f->setPassword("pw");
        f->setCode("123456");
        f->switchAccount();
        QVERIFY(f->create());
        QVERIFY(!f->byCode());
        QCOMPARE(f->password(), QString());
        QCOMPARE(f->code(), QString());

        f->switchMethod();
        f->setPassword("pw");
        f->setCode("1");
        // back() leaves the credentials step and drops the method and the secrets, but not create.
        // start() then overrides that with its argument, as the last lines check in both
        // directions.
        f->back();
        QVERIFY(!f->credentials());
        QVERIFY(!f->byCode());
        QVERIFY(f->create());                   // kept for the next entry
        QCOMPARE(f->password(), QString());
        QCOMPARE(f->code(), QString());
        QCOMPARE(f->email(), QStringLiteral("ann@example.com"));

        f->start(false);
        QVERIFY(!f->create());
        f->back();
        f->start(true);
        QVERIFY(f->create());
    }

    void formGoneWhileRequestRuns()
    {
        auto f = form();
        f->setEmail("ann@example.com");
        f->setPassword("pw-pw-pw-pw");
        Response slow = ScriptedServer::json(400, R"({"error":"credentials"})");
        // The delay makes sure the form is destroyed between the arrival of the request and its
        // answer.
        slow.delayMs = 100;
        server->answer("login", slow);
        f->enter();
        QTRY_COMPARE(server->count("login"), 1);
        f.reset();
        // The notice belongs to the session, so it still appears, and handling the answer must not
        // touch the destroyed form.
        QTRY_COMPARE(s->notice(), QStringLiteral("Check your credentials or sign in instead"));
    }
};

// The moc file is included below because a class with Q_OBJECT is defined in this source file
// rather than in a header.
QTEST_MAIN(TestSignInForm)
#include "tst_signinform.moc"
