// Stand-in for the app's host helper: "serve --owner PID" stays up beside the app; with no
// arguments it answers one JSON request read from standard input.
#include "commands.h"
#include "request.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    if (args.size() == 3 && args[0] == QLatin1String("serve") && args[1] == QLatin1String("--owner"))
        return serve(args[2]);
    if (!args.isEmpty()) {
        std::fputs("usage: LumvarkHost [serve --owner PID]\n", stderr);
        return 2;
    }

    QFile in;
    return answerRequest(in.open(stdin, QIODevice::ReadOnly) ? in.readAll() : QByteArray());
}
