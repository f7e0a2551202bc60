/*
 * Declares the command-line options, parses the arguments and copies the values into Options,
 * checking ranges on the way. Problems come back as a message for the caller to print, and the
 * first one found ends the parsing.
 */
#include "options.h"

#include <QCommandLineParser>

#include <cstdio>

namespace devrelay {

// The values already in *options serve as the defaults. Fields are filled in one by one, so after
// a failure *options may hold a mix of new and old values and should not be used.
bool parseOptions(const QStringList &arguments, Options *options, QString *error, bool *exitNow)
{
    *exitNow = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fake relay service for the Lumvark desktop client (loopback only, in memory)."));
    parser.addHelpOption();
    // The default is passed as text, so an absent option goes through the same conversion and
    // range check below as one that was given.
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port on 127.0.0.1 (default 8787; 0 picks a free one)."),
                                  QStringLiteral("N"), QString::number(options->port));
    const QCommandLineOption email(QStringLiteral("demo-email"),
                                   QStringLiteral("E-mail address of the seeded demo account."),
                                   QStringLiteral("address"), options->demoEmail);
    const QCommandLineOption password(QStringLiteral("demo-password"),
                                      QStringLiteral("Password of the seeded accounts (10 to 256 characters)."),
                                      QStringLiteral("text"), options->demoPassword);
    const QCommandLineOption otp(QStringLiteral("otp"),
                                 QStringLiteral("Creating an account needs an e-mailed code."));
    const QCommandLineOption noCodeLogin(QStringLiteral("no-code-login"),
                                         QStringLiteral("Do not offer sign-in by e-mailed code."));
    const QCommandLineOption hooks(QStringLiteral("test-hooks"),
                                   QStringLiteral("Serve the test-only paths under /api/_test/."));
    const QCommandLineOption seedMessages(QStringLiteral("seed-messages"),
                                          QStringLiteral("Add the chat \"Long conversation\" with N turns."),
                                          QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption clock(QStringLiteral("test-clock"),
                                   QStringLiteral("Time stands still except through /api/_test/clock (needs --test-hooks)."));
    const QCommandLineOption readLimit(QStringLiteral("read-limit-ms"),
                                       QStringLiteral("Time a client has to send a request's headers (default 2000)."),
                                       QStringLiteral("ms"), QString::number(options->readLimitMs));
    parser.addOptions({port, email, password, otp, noCodeLogin, hooks, seedMessages, clock, readLimit});

    // parse() reports errors by its return value, whereas process() would print them and exit the
    // program itself.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // Help is handled before any value is checked, so --help together with a bad port still prints
    // the text and succeeds.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        *exitNow = true;
        return true;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return false;
    }

    bool ok = false;
    // ok is shared by the three number conversions, and each overwrites it, so it must be tested
    // before the next one.
    const int n = parser.value(port).toInt(&ok);
    // The client accepts only origins with a port of two to five digits.
    if (!ok || (n != 0 && (n < 10 || n > 65535))) {
        *error = QStringLiteral("--port must be 0 or 10..65535");
        return false;
    }
    options->port = n;
    options->demoEmail = parser.value(email).trimmed().toLower();
    options->demoPassword = parser.value(password);
    // Counts code points, not UTF-16 units: ten emoji that take two units each have a QString size
    // of 20 but count as 10 here.
    const qsizetype length = options->demoPassword.toUcs4().size();
    if (length < 10 || length > 256) {
        *error = QStringLiteral("--demo-password must have 10 to 256 characters");
        return false;
    }
    options->otp = parser.isSet(otp);
    // The switch is negative and the field positive, so leaving the switch out keeps sign-in by
    // code on offer.
    options->codeLogin = !parser.isSet(noCodeLogin);
    options->testHooks = parser.isSet(hooks);
    const int turns = parser.value(seedMessages).toInt(&ok);
    if (!ok || turns < 0 || turns > 100000) {
        *error = QStringLiteral("--seed-messages must be 0..100000");
        return false;
    }
    options->seedMessages = turns;
    options->testClock = parser.isSet(clock);
    // Relies on testHooks having been set above. Without the hooks there would be no path to move
    // the stopped clock.
    if (options->testClock && !options->testHooks) {
        *error = QStringLiteral("--test-clock needs --test-hooks");
        return false;
    }
    const int limit = parser.value(readLimit).toInt(&ok);
    if (!ok || limit < 50 || limit > 60000) {
        *error = QStringLiteral("--read-limit-ms must be 50..60000");
        return false;
    }
    options->readLimitMs = limit;
    return true;
}

} // namespace devrelay
