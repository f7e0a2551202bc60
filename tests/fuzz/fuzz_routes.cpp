// devrelay's route handling, request after request, with its oracles:
// - every answer is 200 with an object, or an error status with exactly {"error": key};
// - every state document reads back through a JSON parser as it was sent;
// - the same revision always means the same document;
// - prefs that were taken come back unchanged in the next state document.
//
// Input: one request per line, "<who><path> <JSON body>", where <who> is 0 (the demo
// account), 1 (a team member) or anything else (no cookie, or the one the last sign-in
// set). "register" and password sign-in are skipped: their hashing is slow by design.
#include "demoseed.h"
#include "routes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>

#include <cstdlib>

using namespace devrelay;

namespace {

struct Seeded {
    Options options;
    Store store;
    Auth auth;
    QString tokens[2];
};

Seeded *seeded = nullptr;

void fail(const char *what, const QString &path, const QByteArray &body)
{
    qWarning("fuzz_routes: %s (path %s, body %s)", what, qPrintable(path), body.left(300).constData());
    std::abort();
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    seeded = new Seeded;
    seeded->options.testHooks = true;
    seeded->options.testClock = true;
    seedDemo(seeded->store, seeded->auth, seeded->options, QDateTime::currentMSecsSinceEpoch());
    Routes routes(seeded->store, seeded->auth, seeded->options);
    const QString emails[2] = {seeded->options.demoEmail, demoMemberEmail()};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject login{{QStringLiteral("email"), emails[i]}, {QStringLiteral("password"), seeded->options.demoPassword}};
        seeded->tokens[i] = routes.handle(QStringLiteral("login"), compact(login), {}).cookie;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Store store = seeded->store;
    Auth auth = seeded->auth;
    Routes routes(store, auth, seeded->options);
    QString signedIn; // the cookie the last sign-in in this input set
    QHash<QString, QByteArray> documents; // revision -> document

    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const qsizetype space = line.indexOf(' ');
        const QString path = QString::fromUtf8(line.mid(1, space < 0 ? -1 : space - 1));
        const QByteArray body = space < 0 ? QByteArray() : line.mid(space + 1);
        const QJsonObject parsed = QJsonDocument::fromJson(body).object();
        if (path == QLatin1String("register")
            || (path == QLatin1String("login") && parsed.value(QStringLiteral("method")).toString() != QLatin1String("code")))
            continue;
        const QString token = line[0] == '0' ? seeded->tokens[0] : line[0] == '1' ? seeded->tokens[1] : signedIn;

        const Reply reply = routes.handle(path, body, token);
        if (!reply.cookie.isEmpty())
            signedIn = reply.cookie;

        // The error shape.
        if (reply.status == 200) {
            if (reply.body.contains(QStringLiteral("error")))
                fail("a 200 answer carries an error", path, body);
        } else {
            if (reply.status < 400 || reply.status > 599)
                fail("an error answer without an error status", path, body);
            if (reply.body.size() != 1 || !reply.body.value(QStringLiteral("error")).isString()
                || reply.body.value(QStringLiteral("error")).toString().isEmpty())
                fail("an error answer that is not {\"error\": key}", path, body);
            if (!reply.cookie.isEmpty())
                fail("an error answer signs in", path, body);
        }

        // State documents: readable as sent, and one document per revision.
        if (path == QLatin1String("state") && reply.status == 200 && !reply.body.contains(QStringLiteral("unchanged"))) {
            const QByteArray bytes = compact(reply.body);
            QJsonParseError error;
            const QJsonDocument back = QJsonDocument::fromJson(bytes, &error);
            if (error.error != QJsonParseError::NoError || back.object() != reply.body)
                fail("a state document does not read back", path, body);
            const QString revision = reply.body.value(QStringLiteral("revision")).toString();
            if (revision.isEmpty())
                fail("a state document without a revision", path, body);
            const auto known = documents.constFind(revision);
            if (known != documents.cend() && *known != bytes)
                fail("one revision for two different documents", path, body);
            documents.insert(revision, bytes);
        }

        // Prefs: what was taken comes back as it was.
        if (path == QLatin1String("prefs") && reply.status == 200) {
            const Reply state = routes.handle(QStringLiteral("state"), "{\"s\":\"\"}", token);
            const QJsonValue prefs = state.body.value(QStringLiteral("user")).toObject().value(QStringLiteral("prefs"));
            if (prefs != parsed.value(QStringLiteral("prefs")))
                fail("prefs do not come back as they were taken", path, body);
        }
    }
    return 0;
}
