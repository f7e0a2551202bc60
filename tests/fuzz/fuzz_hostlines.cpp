// The host line reader against a model of the framing rules: the bytes, fed in chunks of
// any size, must give exactly the objects of their complete lines, in order, and stop at
// the first line that is not JSON (HostParseError), JSON but not an object, or longer than
// the limit (Fault "host", even before its line feed arrives).
//
// Input: the first byte picks the chunk sizes; in the rest, "<MiB>" followed by a byte d
// stands for kMaxLine - 64 + d letters 'a' (at most twice), so lines right at the limit
// are cheap to reach (the marker is in the dictionary).
#include "core/fault.h"
#include "core/hostlinereader.h"
#include "core/hostrunner.h"

#include <QJsonDocument>

#include <cstdlib>

namespace {

void fail(const char *what)
{
    qWarning("fuzz_hostlines: %s", what);
    std::abort();
}

QByteArray expand(const QByteArray &input)
{
    static const QByteArray marker = "<MiB>";
    QByteArray out;
    qsizetype at = 0;
    for (int expansions = 0; expansions < 2; ++expansions) {
        const qsizetype found = input.indexOf(marker, at);
        if (found < 0 || found + marker.size() >= input.size())
            break;
        out += input.mid(at, found - at);
        out += QByteArray(HostLineReader::kMaxLine - 64 + uchar(input[found + marker.size()]), 'a');
        at = found + marker.size() + 1;
    }
    return out + input.mid(at);
}

// What the rules say the bytes give: the objects, then how reading ends.
struct Outcome {
    QList<QJsonObject> lines;
    QString end; // "" (no error), "parse" or "host"
    bool operator==(const Outcome &) const = default;
};

Outcome model(const QByteArray &bytes)
{
    Outcome o;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype length = (end < 0 ? bytes.size() : end) - start;
        if (length > HostLineReader::kMaxLine) {
            o.end = QStringLiteral("host");
            return o;
        }
        if (end < 0)
            return o;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes.mid(start, length), &error);
        if (error.error != QJsonParseError::NoError) {
            o.end = QStringLiteral("parse");
            return o;
        }
        if (!doc.isObject()) {
            o.end = QStringLiteral("host");
            return o;
        }
        o.lines.append(doc.object());
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = expand(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1));
    unsigned chunking = data[0];

    Outcome got;
    HostLineReader reader;
    try {
        qsizetype at = 0;
        while (at < bytes.size()) {
            // Chunks of 1 byte to a whole pipe's worth, as reads come.
            const qsizetype n = std::min<qsizetype>(bytes.size() - at, 1 + (chunking * 2654435761u) % 70000);
            chunking = chunking * 1103515245u + 12345u;
            reader.append(bytes.mid(at, n));
            at += n;
            while (const std::optional<QJsonObject> line = reader.next())
                got.lines.append(*line);
        }
    } catch (const HostParseError &) {
        got.end = QStringLiteral("parse");
    } catch (const Fault &f) {
        if (f.key != QLatin1String("host"))
            fail("a fault other than \"host\"");
        got.end = QStringLiteral("host");
    }

    const Outcome expected = model(bytes);
    if (got.lines != expected.lines)
        fail("the lines differ from the model's");
    if (got.end != expected.end)
        fail("reading ends differently from the model");
    if (got.end.isEmpty()) {
        const bool partial = !bytes.isEmpty() && !bytes.endsWith('\n');
        if (reader.hasPartialLine() != partial)
            fail("bytes after the last line feed are not reported");
    }
    return 0;
}
