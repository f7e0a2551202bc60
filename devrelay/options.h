#pragma once

#include <QString>
#include <QStringList>

namespace devrelay {

// Command-line settings of one devrelay run.
struct Options {
    int port = 8787;                  // 0 lets the system pick a free port
    QString demoEmail = QStringLiteral("demo@lumvark.dev");
    QString demoPassword = QStringLiteral("lumvark-demo-2024");
    bool otp = false;                 // "info": creating an account needs an e-mailed code
    bool codeLogin = true;            // "info": sign-in by e-mailed code is offered
    bool testHooks = false;           // serves /api/_test/* (tests only)
    int seedMessages = 0;             // > 0: a chat of that many turns, for benchmarks and demos
    bool testClock = false;           // time moves only through /api/_test/clock (tests only)
    int readLimitMs = 2000;           // for a request's headers, and between kept-alive requests
};

// Parses the arguments (argv[0] first). On failure returns false with a message in *error;
// *exitNow is set for --help, whose text has then been printed.
bool parseOptions(const QStringList &arguments, Options *options, QString *error, bool *exitNow);

} // namespace devrelay
