// devrelay: a fake relay service on 127.0.0.1 for running and testing the desktop client.
#include "auth.h"
#include "console.h"
#include "demoseed.h"
#include "httpserver.h"
#include "options.h"
#include "routes.h"
#include "store.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Takes the relay from command line to exit: read the options, seed the store and accounts, put
// routes and server on top, bind the port, print the sign-in details and serve until the server
// stops. The exit code is 2 for unusable options, 1 when binding or serving fails, and 0 after the
// help text or a normal stop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devrelay"));

    devrelay::Options options;
    QString error;
    bool exitNow = false;
    if (!devrelay::parseOptions(QCoreApplication::arguments(), &options, &error, &exitNow)) {
        std::fprintf(stderr, "devrelay: %s\n", qPrintable(error));
        return 2;
    }
    if (exitNow)
        return 0;
    // parseOptions does not check the form of this address, so it is checked here, before an
    // account is seeded with it.
    if (!devrelay::isEmailAddress(options.demoEmail)) {
        std::fprintf(stderr, "devrelay: --demo-email is not an e-mail address\n");
        return 2;
    }

    devrelay::Store store;
    devrelay::Auth auth;
    devrelay::seedDemo(store, auth, options, QDateTime::currentMSecsSinceEpoch());
    devrelay::Routes routes(store, auth, options);
    devrelay::LimitedServer::Limits limits;
    // One option sets both limits; the body limit keeps its default.
    limits.headersMs = limits.idleMs = options.readLimitMs;
    // The server holds a reference to routes, so it is declared later and thus destroyed first.
    devrelay::HttpServer server(routes, limits);

    const int port = server.bind(options.port);
    if (port < 0) {
        if (errno == EADDRINUSE)
            std::fprintf(stderr, "devrelay: port %d on 127.0.0.1 is already in use\n", options.port);
        else
            std::fprintf(stderr, "devrelay: cannot listen on 127.0.0.1:%d: %s\n", options.port, std::strerror(errno));
        return 1;
    }
    devrelay::say(QStringLiteral("devrelay demo email: %1").arg(options.demoEmail));
    devrelay::say(QStringLiteral("devrelay demo password: %1").arg(options.demoPassword));
    devrelay::say(QStringLiteral("devrelay teammates (same password): %1, %2")
                      .arg(devrelay::demoMemberEmail(), devrelay::demoRequesterEmail()));
    devrelay::say(QStringLiteral("devrelay info: otp %1, codeLogin %2%3")
                      .arg(options.otp ? "on" : "off", options.codeLogin ? "on" : "off",
                           options.testHooks ? ", test hooks on" : ""));
    // Prints the bound port, not options.port, which is 0 when the system was left to pick one.
    devrelay::say(QStringLiteral("devrelay listening on http://127.0.0.1:%1").arg(port));
    return server.run() ? 0 : 1;
}
