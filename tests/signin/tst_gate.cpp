// The desktop sign-in screen in the root view: its geometry at several window sizes, Return
// on the landing step, the language toggle, the offline retry, the form's bindings, and
// screenshots of every step and mode in both themes and languages.
#include "sessiontesting.h"
#include "app/themefeed.h"
#include "core/session.h"
#include "design/motion.h"
#include "scriptedserver.h"
#include "shots.h"
#include "signin/signinform.h"
#include "steppedanimations.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QAccessible>
#include <QTest>

namespace {

// Loads the whole root view rather than the gate alone, so each test sees the sign-in screen
// placed and sized as it is in the window.
const char *rootScene = "import QtQuick\nimport Lumvark.App\nRoot {}";

// Gives the corner in scene coordinates, which count from the window's corner, so items with
// different parents can be compared with each other.
QPointF topLeft(QQuickItem *item)
{
    return item->mapToScene(QPointF(0, 0));
}

// Rounds to whole pixels because QTest::mouseClick takes a QPoint. The place is worked out at the
// moment of the call, so an item still sliding is hit where it is then.
QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Sends one key click per character to whatever has focus, so the field must be focused first.
// toLatin1() gives 0 for a character outside Latin-1, so the text must keep to that range.
void type(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// isVisible() takes the parents into account, but opacity() is the item's own. A child of a step
// that has faded out counts as hidden only once the step is invisible too. A null item counts as
// not shown.
bool shown(QQuickItem *item)
{
    return item && item->isVisible() && item->opacity() > 0;
}

} // namespace

// Each test function gets a fresh server and session from init() and builds its own window as a
// local, so the window is gone before cleanup() takes away the session it shows. The session must
// be set up before the window wherever the first picture matters.
class TestGate : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedServer> server;
    // Declared after the server whose origin it is given, so it is also destroyed before it.
    std::unique_ptr<Session> s;

    // Returns the object behind the screen, which holds the step, the mode and the typed values.
    // w.find("form") is something else: the item that displays it. The gate must be in the scene,
    // since the result of find() is used unchecked.
    SignInForm *formOf(ShotWindow &w)
    {
        return w.find("gate")->property("form").value<SignInForm *>();
    }

    // QVERIFY2 returns from this helper only, so after a failed lookup the calling test runs on
    // with the failure already recorded.
    void click(ShotWindow &w, const QString &name)
    {
        QQuickItem *item = w.find(name);
        QVERIFY2(item, qPrintable(name));
        QTest::mouseClick(w.window(), Qt::LeftButton, {}, centre(item));
    }

    // Waits for the step change to end: the slide, both fades and the mark's gap.
    void settle(ShotWindow &w)
    {
        QQuickItem *column = w.find("column");
        QQuickItem *landing = w.find("landing");
        QQuickItem *credentials = w.find("credentials");
        QQuickItem *mark = w.find("mark");
        // Both ends of each animation count as rest, so the same wait serves going to the form and
        // coming back. The gap is 40 on the landing step and 27 on the credentials step.
        const auto atRest = [](qreal value, qreal a, qreal b) { return value == a || value == b; };
        QTRY_VERIFY(column->property("slide").toReal() == 0.0 && atRest(landing->opacity(), 0, 1)
                    && atRest(credentials->opacity(), 0, 1) && atRest(mark->property("gap").toReal(), 27, 40));
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("LumvarkTest");
        QCoreApplication::setApplicationName("tst_gate");
        // Needs the two names above, which decide the settings that get emptied. Without this, a
        // language stored by an earlier run could still be there.
        QSettings().clear();
        // Still pictures: the band rests.
        Motion::instance()->setReduced(true);
        initQmlModules();
    }

    void init()
    {
        server = std::make_unique<ScriptedServer>();
        // The server listens before its origin is read for the session's options.
        QVERIFY(server->listen());
        s = std::make_unique<Session>(testOptions(server->origin()));
        // The instance is set before any window exists, since the scene is loaded inside the
        // tests.
        Session::setInstance(s.get());
        new ThemeFeed(s.get(), s.get());
        // The expected texts are in English unless a test switches, and a session that is not
        // ready shows the splash instead of the gate, as splash() checks.
        s->setLang("en");
        s->setReady(true);
    }

    void cleanup()
    {
        // The shared pointer to the session is cleared first, so it never points at a destroyed
        // object. The server goes last, so the session has its peer until the end.
        Session::setInstance(nullptr);
        s.reset();
        server.reset();
    }

    void geometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("landingTop");
        QTest::addColumn<double>("credentialsTop");
        QTest::addColumn<double>("band");
        // The rows follow the window's size. For 1360x872, x is 0.13 * 1360 = 176.8, the landing
        // top 0.195 * 872 = 170.04 and the band 0.92 * 872 = 802.24. The credentials top fits (872
        // - 488) / 2 = 192.
        QTest::newRow("1360x872") << QSize(1360, 872) << 176.8 << 375.0 << 170.04 << 192.0 << 802.24;
        // Here the width is a share of the window, 0.41 * 830 = 340.3. At 1000 the same share
        // would be 410, so the limit of 375 applies there.
        QTest::newRow("830x580") << QSize(830, 580) << 107.9 << 340.3 << 113.1 << 46.0 << 533.6;
        QTest::newRow("height 532") << QSize(1000, 532) << 130.0 << 375.0 << 103.74 << 22.0 << 489.44;
        // (500 - 488) / 2 would be 6, but the credentials step does not go above 22. At height 532
        // the formula reaches exactly that limit.
        QTest::newRow("height 500") << QSize(1000, 500) << 130.0 << 375.0 << 97.5 << 22.0 << 460.0;
    }
    void geometry()
    {
        QFETCH(QSize, size);
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, landingTop);
        QFETCH(double, credentialsTop);
        QFETCH(double, band);
        ShotWindow w(rootScene, size);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *column = w.find("column");
        QVERIFY(column);
        QCOMPARE(topLeft(column).x(), x);
        QCOMPARE(column->width(), width);
        QCOMPARE(topLeft(column).y(), landingTop);
        QCOMPARE(w.find("band")->height(), band);
        QCOMPARE(w.find("band")->width(), double(size.width()));

        // The landing step is measured first, because starting the form moves the column to its
        // other top.
        formOf(w)->start(false);
        settle(w);
        QCOMPARE(topLeft(column).y(), credentialsTop);
        QVERIFY(w.find("form")->width() <= 330);

        // The language toggle: 30 from the trailing edge, 26 from the top, 36 high.
        QQuickItem *language = w.find("language");
        QCOMPARE(topLeft(language).x() + language->width(), double(size.width() - 30));
        QCOMPARE(topLeft(language).y(), 26.0);
        QCOMPARE(language->height(), 36.0);
    }

    void resizingFollowsTheWindow()
    {
        ShotWindow w(rootScene, QSize(1360, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        // The step change has to be over before the resize, so that a slide other than 0
        // afterwards could only come from the resize itself.
        formOf(w)->start(true);
        settle(w);
        w.window()->resize(830, 580);
        // Fuzzy inside the retry loop: an exact compare of a computed width would only pass
        // at the loop's final fuzzy check, after its whole timeout.
        QTRY_VERIFY(qFuzzyCompare(w.find("column")->width(), 340.3));
        // (580 - 488) / 2 = 46, the value the geometry rows give for this size.
        QCOMPARE(topLeft(w.find("column")).y(), 46.0);
        QCOMPARE(w.find("column")->property("slide").toReal(), 0.0);   // no step animation
    }

    void returnOnTheLandingStepSignsIn()
    {
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        QVERIFY(!form->credentials());
        QVERIFY(shown(w.find("heading")));
        QVERIFY(!shown(w.find("form")));
        // The key goes to the window with nothing clicked before, so the landing step must take
        // Return without the user choosing a field.
        QTest::keyClick(w.window(), Qt::Key_Return);
        // The form's state changes within the key event itself; only the items need settle()
        // before they can be checked.
        QVERIFY(form->credentials());
        QVERIFY(!form->create());
        QVERIFY(!form->byCode());
        settle(w);
        QVERIFY(shown(w.find("form")));
        QVERIFY(shown(w.find("password")));
        // The session offers no code login here, so the form opens in password mode.
        QVERIFY(!shown(w.find("codeRow")));
        QVERIFY(!shown(w.find("heading")));
        QCOMPARE(w.find("formTitle")->property("text").toString(), QStringLiteral("Welcome back"));
    }

    void landingButtonsChooseTheMode()
    {
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        click(w, "createAccount");
        QVERIFY(form->credentials());
        QVERIFY(form->create());
        settle(w);
        QCOMPARE(w.find("formTitle")->property("text").toString(), QStringLiteral("Create account"));
        form->setEmail("ann@example.com");
        form->setPassword("secret");
        click(w, "back");
        // Going back drops the password but keeps the e-mail address, so a second try does not
        // start from nothing.
        QVERIFY(!form->credentials());
        QCOMPARE(form->password(), QString());
        QCOMPARE(form->email(), QStringLiteral("ann@example.com"));
        // The landing buttons are still fading in and moving after Back, and click() aims at where
        // the item is now, so the test waits for them to rest.
        settle(w);
        click(w, "signInWithEmail");
        QVERIFY(form->credentials());
        QVERIFY(!form->create());
    }

    // The step change: the column moves, the mark's gap narrows and the two steps cross-fade
    // together over 0.2 s; the step going takes no clicks while it fades.
    void stepChangeCrossFades()
    {
        ShotWindow w(rootScene, QSize(1360, 872));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        QQuickItem *landing = w.find("landing");
        QQuickItem *credentials = w.find("credentials");
        QQuickItem *mark = w.find("mark");
        QQuickItem *column = w.find("column");
        QVERIFY(shown(landing));
        QVERIFY(!shown(credentials));
        // On this window size the column travels from 170.04 to 192 while the gap goes from 40 to
        // 27; the limits in the loop below are these ends.
        QCOMPARE(mark->property("gap").toReal(), 40.0);

        // Frame by frame, on a clock of the test's own: a loaded machine would skip frames.
        auto animations = std::make_unique<SteppedAnimations>();
        // The stepped clock is in place before the click, so the animations that the click starts
        // run on it. They run although initTestCase() asked for reduced motion.
        click(w, "signInWithEmail");
        QVERIFY(form->credentials());
        // The step going is disabled at once and the step coming enabled at once, before a single
        // frame of the fade has run.
        QVERIFY(!w.find("createAccount")->isEnabled());
        QVERIFY(w.find("form")->isEnabled());
        // The first flag needs a frame with both steps partly visible, the second a frame with the
        // gap and the column both on their way. Each condition is tested within one frame, so two
        // animations running one after the other would not pass.
        bool both = false, between = false;
        qint64 fadedAt = -1;
        // Each pass looks first and then advances by 10, so at is the time already played when the
        // values are read. The 400 ms leave twice the length of the fade.
        for (qint64 at = 0; at <= 400; at += 10) {
            QCoreApplication::processEvents();   // animations start through queued calls
            const double gap = mark->property("gap").toReal();
            const double y = topLeft(column).y();
            if (landing->opacity() < 1 && credentials->opacity() > 0 && shown(landing) && shown(credentials))
                both = true;
            if (gap > 27 && gap < 40 && y > 170.04 && y < 192)
                between = true;
            if (fadedAt < 0 && landing->opacity() == 0)
                fadedAt = at;
            animations->step(10);
        }
        // The stepper goes before the second half, so that settle() below waits on animations that
        // run by themselves again.
        animations.reset();
        QVERIFY(both);
        QVERIFY(between);
        // A fade of 200 ms should reach 0 at about at = 200, and one frame more is accepted. The
        // lower limit catches a change that jumps instead of fading.
        QVERIFY2(fadedAt > 100 && fadedAt <= 210, qPrintable(QString::number(fadedAt)));   // over 0.2 s
        // Back: the form fades out and takes no clicks meanwhile.
        click(w, "back");
        QVERIFY(!form->credentials());
        QVERIFY(!w.find("form")->isEnabled());
        QVERIFY(w.find("signInWithEmail")->isEnabled());
        settle(w);
        QVERIFY(!shown(credentials));
        QVERIFY(shown(w.find("heading")));
        QCOMPARE(mark->property("gap").toReal(), 40.0);
        QCOMPARE(topLeft(column).y(), 170.04);
    }

    void languageToggleSwitchesEveryText()
    {
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *heading = w.find("heading");
        QCOMPARE(heading->property("text").toString(), QStringLiteral("Your workspace awaits"));
        QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 32);
        // The button names the language it leads to, not the one in use, and does so in that
        // language.
        QCOMPARE(w.find("language")->property("text").toString(), QStringLiteral("简体中文"));
        click(w, "language");
        QCOMPARE(s->lang(), QStringLiteral("zh"));
        // The choice is also written to the settings, under the names set in initTestCase().
        QCOMPARE(QSettings().value("language").toString(), QStringLiteral("zh"));
        // The heading was looked up before the click and is still the same item, so the text
        // changes in place without the scene being loaded again.
        QCOMPARE(heading->property("text").toString(), QStringLiteral("回到你的工作区"));
        // The heading has its own size in each language: 32 in English, 38 in Chinese.
        QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 38);
        QCOMPARE(w.find("subheading")->property("text").toString(), QStringLiteral("同一份上下文  从 Mac 到 iPhone"));
        QCOMPARE(w.find("language")->property("text").toString(), QStringLiteral("English"));
        click(w, "language");
        QCOMPARE(s->lang(), QStringLiteral("en"));
    }

    void longHeadingShrinksOnOneLine()
    {
        // This is the narrowest window of the geometry rows, with a column of 340.3, so the
        // heading has the least room here.
        ShotWindow w(rootScene, QSize(830, 580));
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QQuickItem *heading = w.find("heading");
        QTRY_COMPARE(heading->property("lineCount").toInt(), 1);
        // Half a pixel is allowed because the measured text width can be a fraction.
        QVERIFY(heading->property("contentWidth").toReal() <= heading->width() + 0.5);
        QCOMPARE(heading->property("minimumPixelSize").toInt(), 24);   // 0.75 of 32
    }

    void offlineRetryInBothSteps()
    {
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QVERIFY(!shown(w.find("retry")));
        // The retry button follows the session's flag at once, with no request needed to bring it
        // up.
        s->setOffline(true);
        QVERIFY(shown(w.find("retry")));
        QCOMPARE(w.find("retry")->property("text").toString(), QStringLiteral("Offline · Retry"));
        formOf(w)->start(false);
        settle(w);
        QVERIFY(shown(w.find("retry")));

        // The answer is set before the click, so the request finds it waiting. Its two flags end
        // up in the session: otp is checked directly, codeLogin through the login method switch
        // appearing.
        server->answer("info", ScriptedServer::json(200, R"({"otp":true,"codeLogin":true})"));
        click(w, "retry");
        QTRY_COMPARE(server->count("info"), 1);
        // Only the arriving reply clears the flag, so this polls, while the checks after it can be
        // immediate.
        QTRY_VERIFY(!s->offline());
        QVERIFY(!shown(w.find("retry")));
        QVERIFY(s->otp());
        QVERIFY(shown(w.find("loginMethod")));
    }

    void methodSwitchOnlyWithCodeLogin()
    {
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        form->start(false);
        settle(w);
        QQuickItem *account = w.find("switchLogin");
        QQuickItem *formView = w.find("form");
        QVERIFY(!shown(w.find("loginMethod")));
        // Alone, the account switch sits in the middle of the form.
        const double middle = topLeft(formView).x() + formView->width() / 2;
        // Less than one pixel of difference is accepted, as centring can leave a fraction.
        QVERIFY(qAbs(topLeft(account).x() + account->width() / 2 - middle) < 1);

        // With a second button the row is shared: the method switch takes the left edge of the
        // form and the account switch moves to the right edge. The layout may need a moment, hence
        // the polling for the new place.
        s->setCodeLogin(true);
        QVERIFY(shown(w.find("loginMethod")));
        QTRY_VERIFY(qAbs(topLeft(account).x() + account->width() - (topLeft(formView).x() + formView->width())) < 1);
        QCOMPARE(topLeft(w.find("loginMethod")).x(), topLeft(formView).x());
        click(w, "loginMethod");
        QVERIFY(form->byCode());
        QVERIFY(shown(w.find("codeRow")));
        QVERIFY(!shown(w.find("password")));

        // Code login withdrawn while in use: the code row stays until the account switch.
        s->setCodeLogin(false);
        QVERIFY(form->byCode());
        QVERIFY(shown(w.find("codeRow")));
        // One click changes two things: the form goes from signing in to creating, and from code
        // back to password.
        click(w, "switchLogin");
        QVERIFY(!form->byCode());
        QVERIFY(form->create());
    }

    void credentialsStepFocusesWhereTypingStarts()
    {
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        form->start(false);
        settle(w);
        // With no address yet, typing starts in the e-mail field. After Back the address is still
        // there, so the second visit starts in the password field.
        QTRY_VERIFY(w.find("email")->hasActiveFocus());
        type(w.window(), "ann@example.com");
        QCOMPARE(form->email(), QStringLiteral("ann@example.com"));
        form->back();
        settle(w);
        form->start(false);
        settle(w);
        QTRY_VERIFY(w.find("password")->hasActiveFocus());
    }

    void typedCodeIsFilteredAndEmailEditEmptiesIt()
    {
        s->setCodeLogin(true);
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        form->start(false);
        form->switchMethod();
        settle(w);
        QQuickItem *email = w.find("email");
        QQuickItem *code = w.find("emailCode");
        click(w, "email");
        type(w.window(), "ann@example.com");
        QCOMPARE(form->email(), QStringLiteral("ann@example.com"));
        click(w, "emailCode");
        QTRY_VERIFY(code->hasActiveFocus());
        type(w.window(), "12a3 4-5678");
        // Letters, spaces and dashes are dropped and the rest is cut to six digits: "12a3 4-5678"
        // leaves 12345678, of which 123456 stays.
        QCOMPARE(form->code(), QStringLiteral("123456"));
        // The field must show the filtered value and not what was typed, so both the form and the
        // item are checked.
        QCOMPARE(code->property("text").toString(), QStringLiteral("123456"));
        click(w, "email");
        QTest::keyClick(w.window(), Qt::Key_Backspace);
        // A code belongs to the address it was sent to, so editing the address empties both the
        // form's value and the field.
        QCOMPARE(form->code(), QString());
        QCOMPARE(code->property("text").toString(), QString());
        Q_UNUSED(email);
    }

    void sendingDisablesTheFormAndBack()
    {
        s->setCodeLogin(true);
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        form->start(false);
        form->switchMethod();
        form->setEmail("ann@example.com");
        settle(w);
        ScriptedServer::Response slow = ScriptedServer::json(200, "{}");
        // The delay keeps the request open while the checks below look at the sending state; an
        // immediate answer could end it too soon.
        slow.delayMs = 300;
        server->answer("code", slow);
        click(w, "sendCode");
        QVERIFY(form->sending());
        QVERIFY(!w.find("form")->isEnabled());
        QVERIFY(!w.find("back")->isEnabled());
        QCOMPARE(w.find("sendCode")->property("text").toString(), QStringLiteral("Sending…"));
        QTRY_VERIFY(!form->sending());
        QVERIFY(w.find("form")->isEnabled());
        QVERIFY(w.find("back")->isEnabled());
        // Focus moves into the code field, and the countdown starts.
        QTRY_VERIFY(w.find("emailCode")->hasActiveFocus());
        // The text is read right after the request ends, while the countdown still shows its first
        // value. The button stays disabled although the form around it is enabled again.
        QCOMPARE(w.find("sendCode")->property("text").toString(), QStringLiteral("Resend in 60s"));
        QVERIFY(!w.find("sendCode")->isEnabled());
        QCOMPARE(s->notice(), QStringLiteral("Check your inbox · Valid for 10 minutes"));
    }

    // While a sign-in runs, the fields and buttons say they are disabled to assistive
    // tools (not only to clicks), and the submit button shows its spinner.
    void busyFormReadsDisabled()
    {
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        form->start(false);
        form->setEmail("ann@example.com");
        form->setPassword("0123456789");
        settle(w);
        const QStringList controls{"email", "password", "submit", "switchLogin", "back"};
        // An item without an accessibility interface reads as not disabled. The first loop would
        // let it pass, but the second one, during the sign-in, would fail on it.
        const auto disabled = [&](const QString &id) {
            QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(w.find(id));
            return a11y && a11y->state().disabled;
        };
        // Checked before the click as well, so that the disabled state later is known to come from
        // the running sign-in.
        for (const QString &id : controls)
            QVERIFY2(!disabled(id), qPrintable(id));

        // No answer until the relay goes, so the picture shows the form busy however long it takes.
        ScriptedServer::Response never;
        never.hang = true;
        server->answer("login", never);
        click(w, "submit");
        QVERIFY(form->busy());
        for (const QString &id : controls)
            QVERIFY2(disabled(id), qPrintable(id));
        QQuickItem *spinner = w.find("submitSpinner");
        QVERIFY(spinner && spinner->isVisible());
        QVERIFY(spinner->property("running").toBool());
        QVERIFY(!w.grab("gate-busy").isEmpty());
        // Checked again after the picture is taken, which proves that the sign-in was still
        // running when it was.
        QVERIFY(form->busy());
        // Taking the server away ends the hanging request with an error, which must set the form
        // free again. cleanup() resets the same pointer later, which does nothing once it is
        // empty.
        server.reset();
        QTRY_VERIFY(!form->busy());
        for (const QString &id : controls)
            QVERIFY2(!disabled(id), qPrintable(id));
    }

    // Every field of the form has one height, whatever its placeholder's language.
    void fieldsShareOneHeight_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("zh") << "zh";
        QTest::newRow("en") << "en";
    }
    void fieldsShareOneHeight()
    {
        QFETCH(QString, lang);
        s->setLang(lang);
        s->setCodeLogin(true);
        // Must be set for the code field to take part in creating an account.
        s->setOtp(true);
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        formOf(w)->start(true); // creating, with a code: every field shows
        settle(w);
        // The fields are compared with each other first and then with 42, so a failure tells an
        // uneven field from a common change of height.
        const qreal email = w.find("email")->height();
        QCOMPARE(w.find("password")->height(), email);
        QCOMPARE(w.find("emailCode")->height(), email);
        QCOMPARE(email, 42.0);
    }

    void returnInTheFields()
    {
        s->setOtp(true);
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        SignInForm *form = formOf(w);
        form->start(true);
        settle(w);
        // Return in the e-mail field does nothing: no request, no notice, same step and mode.
        click(w, "email");
        type(w.window(), "ann@example.com");
        QTest::keyClick(w.window(), Qt::Key_Return);
        // Nothing is expected to happen, so there is nothing to poll for; the pause gives a wrong
        // notice the time to appear.
        QTest::qWait(50);
        QCOMPARE(s->notice(), QString());
        QVERIFY(form->credentials());
        QVERIFY(form->create());
        QVERIFY(w.find("email")->hasActiveFocus());
        click(w, "password");
        type(w.window(), "0123456789");
        QTest::keyClick(w.window(), Qt::Key_Return);
        QTRY_VERIFY(w.find("emailCode")->hasActiveFocus());     // on to the code
        // Return in the password field only moves on to the code, so nothing has been sent at this
        // point.
        QCOMPARE(server->requests().size(), 0);
        type(w.window(), "12345");
        QTest::keyClick(w.window(), Qt::Key_Return);
        // Five digits are turned down before any request: the text comes from the form's own check
        // and focus stays in the field.
        QCOMPARE(s->notice(), QStringLiteral("Enter the six-digit code"));
        QVERIFY(w.find("emailCode")->hasActiveFocus());
        server->answer("register", ScriptedServer::json(400, R"({"error":"code"})"));
        // The sixth digit joins the five already in the field, so this Return sends the
        // registration.
        type(w.window(), "6");
        QTest::keyClick(w.window(), Qt::Key_Return);
        QTRY_COMPARE(server->count("register"), 1);
        // The notice is the reading of the error "code" in the server's 400 answer, and replaces
        // the one about six digits.
        QTRY_COMPARE(s->notice(), QStringLiteral("Invalid or expired code"));
    }

    void accessibilityIds()
    {
        s->setCodeLogin(true);
        s->setOtp(true);
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        formOf(w)->start(false);
        formOf(w)->switchMethod();
        // No settle() is needed: the names are there whether or not an item is shown, and the
        // password field is hidden in code mode.
        for (const char *id : {"email", "password", "emailCode", "sendCode", "submit", "loginMethod", "switchLogin"}) {
            QQuickItem *item = w.find(id);
            QVERIFY2(item, id);
            // Accessible is an attached property, so reading it by name needs the item's own QML
            // context to resolve the type.
            QCOMPARE(QQmlProperty::read(item, "Accessible.name", qmlContext(item)).toString(), QString::fromLatin1(id));
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("dark");
        // Two languages and two themes make four rows, named like "zh dark".
        for (const char *lang : {"zh", "en"})
            for (bool dark : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(lang, dark ? "dark" : "light"))) << QString(lang) << dark;
    }
    void screenshots()
    {
        QFETCH(QString, lang);
        QFETCH(bool, dark);
        // The tag puts theme and language into each picture's name, as in "-dark-zh", so the rows
        // do not overwrite each other.
        const QString tag = QStringLiteral("-%1-%2").arg(dark ? "dark" : "light", lang);
        s->setLang(lang);
        s->setPrefs(Item(QJsonObject{{"theme", dark ? "dark" : "light"}}));
        s->setCodeLogin(true);
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QVERIFY(!w.grab("gate-landing" + tag, 300).isEmpty());

        SignInForm *form = formOf(w);
        struct Mode { const char *name; bool create; bool byCode; bool otp; };
        // Four modes and the landing step give five pictures a row. With the single offline one,
        // the four rows make 21.
        for (const Mode &mode : {Mode{"password", false, false, false}, Mode{"code", false, true, false},
                                 Mode{"create", true, false, false}, Mode{"create-otp", true, false, true}}) {
            s->setOtp(mode.otp);
            // Going back and starting again gives each mode a fresh start, so the code method
            // chosen for the second picture does not carry over into the third.
            form->back();
            form->start(mode.create);
            if (mode.byCode)
                form->switchMethod();
            form->setEmail("ann@example.com");
            settle(w);
            QVERIFY(!w.grab(QStringLiteral("gate-%1").arg(mode.name) + tag, 200).isEmpty());
        }
        // The loop ends in the create mode with a code, so this picture adds the retry button to
        // that state. One theme and language are enough for it.
        if (dark && lang == QLatin1String("en")) {
            s->setOffline(true);
            QVERIFY(!w.grab("gate-create-otp-offline" + tag, 200).isEmpty());
        }
    }

    void splash()
    {
        // Set before the window is built, so the first frame already shows the splash. formOf() is
        // not used here, as it counts on the gate being there.
        s->setReady(false);
        ShotWindow w(rootScene);
        QVERIFY2(w.ok(), qPrintable(w.errors()));
        QVERIFY(shown(w.find("splash")));
        QVERIFY(!w.grab("splash", 300).isEmpty());
    }
};

// Real windows, focus and pictures need a GUI application, so the guiless main would not do here.
QTEST_MAIN(TestGate)
#include "tst_gate.moc"
