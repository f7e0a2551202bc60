// The owner's requests of the inspector pages. Each takes the space "s" and one string id
// and answers {} once applied; an id that is already gone changes nothing.
#include "routes.h"

namespace devrelay {

namespace {
// The string at `key`, or null when missing or not a string.
QString idAt(const QJsonObject &body, const char *key)
{
    const QJsonValue v = body.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

QString spaceOf(const QJsonObject &body)
{
    return body.value(QStringLiteral("s")).toString();
}

Reply judged(bool allowed)
{
    return allowed ? Reply::ok() : Reply::error(403, QStringLiteral("denied"));
}
} // namespace

void Routes::addSpaceRoutes()
{
    routes_.insert(QStringLiteral("refresh"), {true, &Routes::refresh});
    routes_.insert(QStringLiteral("unbind"), {true, &Routes::unbind});
    routes_.insert(QStringLiteral("revoke"), {true, &Routes::revoke});
    routes_.insert(QStringLiteral("withdraw"), {true, &Routes::withdraw});
    routes_.insert(QStringLiteral("dismiss"), {true, &Routes::dismiss});
    // Only the refusal: approving, which grants a scope, belongs to the team forms' routes.
    routes_.insert(QStringLiteral("decide"), {true, &Routes::refuse});
}

Reply Routes::refresh(const Call &call, Lock &)
{
    const QString d = idAt(call.body, "d");
    if (d.isEmpty())
        return Reply::error(400, QStringLiteral("invalid"));
    return judged(store_.refreshDevice(call.user, spaceOf(call.body), d, call.now / 1000));
}

Reply Routes::unbind(const Call &call, Lock &)
{
    const QString d = idAt(call.body, "d");
    if (d.isEmpty())
        return Reply::error(400, QStringLiteral("invalid"));
    return judged(store_.unbindDevice(call.user, spaceOf(call.body), d));
}

Reply Routes::revoke(const Call &call, Lock &)
{
    const QString u = idAt(call.body, "u");
    if (u.isEmpty())
        return Reply::error(400, QStringLiteral("invalid"));
    return judged(store_.revokeMember(call.user, spaceOf(call.body), u));
}

Reply Routes::withdraw(const Call &call, Lock &)
{
    const QString id = idAt(call.body, "id");
    if (id.isEmpty())
        return Reply::error(400, QStringLiteral("invalid"));
    return judged(store_.withdrawInvite(call.user, spaceOf(call.body), id));
}

Reply Routes::dismiss(const Call &call, Lock &)
{
    const QString id = idAt(call.body, "id");
    if (id.isEmpty())
        return Reply::error(400, QStringLiteral("invalid"));
    return judged(store_.dismissAlert(call.user, spaceOf(call.body), id));
}

Reply Routes::refuse(const Call &call, Lock &)
{
    const QString u = idAt(call.body, "u");
    const QJsonValue allow = call.body.value(QStringLiteral("allow"));
    if (u.isEmpty() || !allow.isBool())
        return Reply::error(400, QStringLiteral("invalid"));
    if (allow.toBool())
        return Reply::error(400, QStringLiteral("invalid"));
    return judged(store_.refuseRequest(call.user, spaceOf(call.body), u));
}

} // namespace devrelay
