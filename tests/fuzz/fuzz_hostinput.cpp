// The stand-in host's standard input: any bytes as the one request of a run. "scan" is
// left out (it starts the login shell and paces its lines). Oracles:
// - the run prints exactly one line, a JSON object whose "ok" is a boolean;
// - a token in the request never shows in the output;
// - the settings file, when there is one, is a JSON object only its owner can read, and
//   holds the device after {"ok": true}.
#include "lines.h"
#include "request.h"
#include "store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int output = -1; // the read end of the pipe that standard output now writes into

void fail(const char *what, const QByteArray &input)
{
    qWarning("fuzz_hostinput: %s (input %s)", what, input.left(300).constData());
    std::abort();
}

QByteArray printed()
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(output, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    int fds[2];
    if (::pipe(fds) != 0 || ::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0 || ::dup2(fds[1], STDOUT_FILENO) < 0)
        std::abort();
    output = fds[0];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonObject> request = parseObject(input);
    if (request && request->value(QStringLiteral("cmd")).toString() == QLatin1String("scan"))
        return 0;
    QFile::remove(store::filePath());
    printed();

    answerRequest(input);

    const QByteArray out = printed();
    if (!out.endsWith('\n') || out.count('\n') != 1)
        fail("not exactly one line", input);
    const QJsonObject line = QJsonDocument::fromJson(out).object();
    if (!line.value(QStringLiteral("ok")).isBool())
        fail("the line has no boolean \"ok\"", input);
    const QString token = request ? request->value(QStringLiteral("token")).toString() : QString();
    if (token.size() >= 6 && QString::fromUtf8(out).contains(token))
        fail("the token shows in the output", input);

    if (QFile::exists(store::filePath())) {
        struct stat st;
        if (::stat(QFile::encodeName(store::filePath()).constData(), &st) != 0 || (st.st_mode & 07777) != 0600)
            fail("the settings file is not owner-only", input);
        const std::optional<QJsonObject> settings = store::load();
        if (!settings)
            fail("the settings file is not a JSON object", input);
        if (line.value(QStringLiteral("ok")).toBool()) {
            const QString id = request->value(QStringLiteral("id")).toString();
            if (!settings->value(QStringLiteral("devices")).toObject().contains(id))
                fail("a configured device is missing from the settings", input);
        }
    } else if (line.value(QStringLiteral("ok")).toBool()) {
        fail("{\"ok\": true} without a settings file", input);
    }
    return 0;
}
