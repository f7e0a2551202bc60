// "attachment" and "artifact": one file of a message of a chat the user can see.
#include "routes.h"

namespace devrelay {

Reply Routes::attachment(const Call &call, Lock &)
{
    return storedFile(QStringLiteral("attachment"), call);
}

Reply Routes::artifact(const Call &call, Lock &)
{
    return storedFile(QStringLiteral("artifact"), call);
}

Reply Routes::storedFile(const QString &kind, const Call &call)
{
    const QJsonValue s = call.body.value(QStringLiteral("s"));
    const QJsonValue t = call.body.value(QStringLiteral("t"));
    const QJsonValue id = call.body.value(QStringLiteral("id"));
    if (!t.isString() || !id.isString() || (!s.isUndefined() && !s.isString()))
        return Reply::error(400, QStringLiteral("invalid"));
    const StoredFile *file = store_.file(call.user, s.toString(), kind, t.toString(), id.toString());
    if (!file)
        return Reply::error(403, QStringLiteral("denied"));
    return Reply::ok(file->toJson());
}

const StoredFile *Store::file(const QString &user, const QString &s, const QString &kind, const QString &t,
                              const QString &id) const
{
    // Only a chat the state document would show for this space.
    if (t.isEmpty() || resolve(user, s, t).t != t)
        return nullptr;
    const bool artifact = kind == QLatin1String("artifact");
    for (const Message &m : messages_) {
        if (m.t != t)
            continue;
        for (const StoredFile &f : artifact ? m.artifacts : m.files)
            if (f.id == id)
                return &f;
    }
    return nullptr;
}

} // namespace devrelay
