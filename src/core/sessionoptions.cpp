#include "sessionoptions.h"

#include "heap.h"

#include <QRegularExpression>

namespace {
// The built-in service origin: the one place it is set.
const char *const builtInOrigin = "https://relay.lumvark.app";
} // namespace

QUrl SessionOptions::originFrom(const QByteArray &environmentValue)
{
    static const QRegularExpression loopback(QStringLiteral("^http://127\\.0\\.0\\.1:\\d{2,5}$"));
    const QString value = QString::fromUtf8(environmentValue);
    // "$" would also match before a trailing newline: the match must be the whole value.
    const QRegularExpressionMatch match = loopback.match(value);
    if (match.hasMatch() && match.capturedLength() == value.size())
        return QUrl(value);
    return QUrl(QString::fromLatin1(builtInOrigin));
}

SessionOptions SessionOptions::fromEnvironment()
{
    SessionOptions options;
    options.origin = originFrom(qgetenv("LUMVARK_ORIGIN"));
    return options;
}

QThreadPool *SessionOptions::documentWorkers() const { return workers ? workers : heap::documentThread(); }
