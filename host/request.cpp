/*
 * Parses one request, runs the command it names and passes on that command's exit status.
 */
#include "request.h"

#include "commands.h"
#include "lines.h"

int answerRequest(const QByteArray &input)
{
    const std::optional<QJsonObject> request = parseObject(input);
    if (!request) {
        writeRefusal(QStringLiteral("malformed request"));
        return 1;
    }
    // A missing or non-string cmd becomes an empty string and ends as an unknown command.
    const QString cmd = request->value(QLatin1String("cmd")).toString();
    if (cmd == QLatin1String("scan"))
        return scan(*request);
    if (cmd == QLatin1String("configure"))
        return configure(*request);
    writeRefusal(QStringLiteral("unknown command"));
    return 1;
}
