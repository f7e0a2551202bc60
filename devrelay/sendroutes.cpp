// "send" and "cancel": the body's form is checked here, what it may do by the store.
#include "routes.h"

#include <QJsonArray>
#include <QStringDecoder>

#include <algorithm>

namespace devrelay {

namespace {
// Every type here other than text/plain is an image; Store::send relies on that when it asks for
// the model's image modality.
const QStringList kFileTypes{QStringLiteral("text/plain"), QStringLiteral("image/png"),
                             QStringLiteral("image/jpeg"), QStringLiteral("image/webp")};

// Turns the store's keys into HTTP statuses. "model", "file", "invalid" and any key not named here
// end as 400.
int statusOf(const QString &key)
{
    if (key == QLatin1String("busy") || key == QLatin1String("material"))
        return 409;
    if (key == QLatin1String("offline"))
        return 503;
    if (key == QLatin1String("denied"))
        return 403;
    return 400;
}

bool strings(const QJsonObject &body, std::initializer_list<const char *> keys)
{
    // A missing key yields an undefined value, which is not a string, so this tests presence too.
    // Empty strings pass.
    return std::all_of(keys.begin(), keys.end(), [&body](const char *key) {
        return body.value(QLatin1String(key)).isString();
    });
}

// Standard Base64 with padding and no line breaks; false for anything else.
bool decodeStrict(const QString &text, QByteArray *out)
{
    // toLatin1 cannot represent characters beyond Latin-1, so converting back and comparing finds
    // them. The length test demands the padding: "QQ==" passes and gives one byte, "QQ" does not.
    // An empty text passes and gives an empty file.
    const QByteArray ascii = text.toLatin1();
    if (ascii.size() % 4 != 0 || QString::fromLatin1(ascii) != text)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    *out = *decoded;
    return true;
}

// The files of a body. Wrong JSON types are "invalid"; anything the client itself refuses
// to send (type, name, encoding, text that is not UTF-8) is "file".
QString readFiles(const QJsonValue &value, QList<StoredFile> *files)
{
    // A body without files still has to carry an empty array; a missing value is refused too.
    if (!value.isArray())
        return QStringLiteral("invalid");
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonObject o = entry.toObject();
        if (!entry.isObject() || !strings(o, {"type", "name", "data"}))
            return QStringLiteral("invalid");
        StoredFile file;
        file.type = o.value(QStringLiteral("type")).toString();
        file.name = o.value(QStringLiteral("name")).toString();
        // Counted in code points, from 1 to 180.
        const qsizetype nameScalars = file.name.toUcs4().size();
        if (!kFileTypes.contains(file.type) || nameScalars == 0 || nameScalars > 180
            || !decodeStrict(o.value(QStringLiteral("data")).toString(), &file.data))
            return QStringLiteral("file");
        if (file.type == QLatin1String("text/plain")) {
            // In Qt the call by itself returns only a proxy; converting it to QString does the
            // decoding and sets the error flag. The text is then dropped, since the bytes are what
            // gets stored.
            QStringDecoder utf8(QStringDecoder::Utf8);
            (void)QString(utf8(file.data));
            if (utf8.hasError())
                return QStringLiteral("file");
        }
        // Files are appended as they pass, so after an error the list may hold the earlier ones
        // and must not be used.
        files->append(file);
    }
    // The empty string means success.
    return {};
}
} // namespace

void Routes::addSendRoutes()
{
    routes_.insert(QStringLiteral("send"), {true, &Routes::send});
    routes_.insert(QStringLiteral("cancel"), {true, &Routes::cancel});
}

// Checks types and form, then leaves rights, limits and offers to Store::send. The id of the chat
// comes back, which for a new chat is how the client learns it.
Reply Routes::send(const Call &call, Lock &)
{
    const QJsonObject &b = call.body;
    // The strings are required even where they do not apply: an empty "t" asks for a new chat, and
    // an empty effort, skill or ref means none was chosen.
    if (!strings(b, {"s", "id", "t", "p", "agent", "model", "q", "mode", "effort", "skill", "ref"})
        || !b.value(QStringLiteral("shared")).isBool())
        return Reply::error(400, QStringLiteral("invalid"));
    Store::Outgoing out;
    out.id = b.value(QStringLiteral("id")).toString();
    out.t = b.value(QStringLiteral("t")).toString();
    out.p = b.value(QStringLiteral("p")).toString();
    out.agent = b.value(QStringLiteral("agent")).toString();
    out.model = b.value(QStringLiteral("model")).toString();
    out.q = b.value(QStringLiteral("q")).toString();
    out.mode = b.value(QStringLiteral("mode")).toString();
    out.effort = b.value(QStringLiteral("effort")).toString();
    out.skill = b.value(QStringLiteral("skill")).toString();
    out.ref = b.value(QStringLiteral("ref")).toString();
    out.shared = b.value(QStringLiteral("shared")).toBool();
    // The id must not be empty because the store recognises repeated requests by it. A message of
    // nothing but white space is refused.
    if (out.id.isEmpty() || out.id.size() > 64 || out.p.isEmpty() || out.q.trimmed().isEmpty()
        || (out.mode != QLatin1String("read") && out.mode != QLatin1String("edit")))
        return Reply::error(400, QStringLiteral("invalid"));
    // Decoding the files is the costly part, so it waits until the plain fields have passed.
    if (const QString bad = readFiles(b.value(QStringLiteral("files")), &out.files); !bad.isEmpty())
        return Reply::error(400, bad);

    QString error;
    const QString t = store_.send(call.user, b.value(QStringLiteral("s")).toString(), out, call.now, &error);
    // The error is read only when no chat id came back; Store::send sets it on each of its
    // refusals.
    if (t.isEmpty())
        return Reply::error(statusOf(error), error);
    return Reply::ok({{QStringLiteral("t"), t}});
}

// An unknown chat and a missing right both end as 403, while a reply that has already ended gives
// a plain success.
Reply Routes::cancel(const Call &call, Lock &)
{
    const QJsonValue t = call.body.value(QStringLiteral("t"));
    if (!t.isString() || t.toString().isEmpty())
        return Reply::error(400, QStringLiteral("invalid"));
    if (!store_.cancel(call.user, call.body.value(QStringLiteral("s")).toString(), t.toString(), call.now))
        return Reply::error(403, QStringLiteral("denied"));
    return Reply::ok();
}

} // namespace devrelay
