// "team", "join", "invite", "request", "decide" and "grant". The forms post the same seven
// keys to each; every path reads its own and ignores the rest.
#include "routes.h"

namespace devrelay {

namespace {

const QString kInvalid = QStringLiteral("invalid");

// The text at `key`, trimmed, when it is a string of 1 to `limit` Unicode scalars.
bool textOf(const QJsonObject &body, const QString &key, qsizetype limit, QString *out)
{
    const QJsonValue value = body.value(key);
    if (!value.isString())
        return false;
    *out = value.toString().trimmed();
    // Counting UCS-4 units makes a character outside the BMP count once where QString's size says
    // two, so 48 single-scalar emoji fit a limit of 48. Trimming came first, so a text of spaces
    // has length 0 and fails.
    const qsizetype length = out->toUcs4().size();
    return length > 0 && length <= limit;
}

// Takes the string as sent, without trimming or a length limit, since scopes are later compared
// exactly. A missing key or a non-string leaves `out` empty and gives false.
bool stringOf(const QJsonObject &body, const QString &key, QString *out)
{
    const QJsonValue value = body.value(key);
    *out = value.toString();
    return value.isString() && !out->isEmpty();
}

Reply invalid()
{
    return Reply::error(400, kInvalid);
}

Reply denied()
{
    return Reply::error(403, QStringLiteral("denied"));
}

} // namespace

void Routes::addTeamRoutes()
{
    routes_.insert(QStringLiteral("team"), {true, &Routes::team});
    routes_.insert(QStringLiteral("join"), {true, &Routes::join});
    routes_.insert(QStringLiteral("invite"), {true, &Routes::invite});
    routes_.insert(QStringLiteral("request"), {true, &Routes::request});
    routes_.insert(QStringLiteral("decide"), {true, &Routes::decide});
    routes_.insert(QStringLiteral("grant"), {true, &Routes::grant});
}

Reply Routes::team(const Call &call, Lock &)
{
    QString name;
    if (!textOf(call.body, QStringLiteral("name"), 48, &name))
        return invalid();
    return Reply::ok({{QStringLiteral("s"), store_.addSpace(name, call.user)}});
}

Reply Routes::join(const Call &call, Lock &)
{
    QString code;
    if (!textOf(call.body, QStringLiteral("code"), 120, &code))
        return invalid();
    const QString s = store_.join(call.user, code, call.now);
    // The store answers an unknown, expired or someone else's code with the same empty string, so
    // the reply doesn't tell them apart.
    if (s.isEmpty())
        return Reply::error(400, QStringLiteral("invite"));
    return Reply::ok({{QStringLiteral("s"), s}});
}

Reply Routes::invite(const Call &call, Lock &)
{
    const QString s = call.body.value(QStringLiteral("s")).toString();
    // Ownership is settled before the other fields are read, so a caller who doesn't own the team
    // gets 403 whatever else the body holds.
    if (!store_.ownedTeam(call.user, s))
        return denied();
    QString email, scope;
    if (!textOf(call.body, QStringLiteral("email"), 200, &email) || !stringOf(call.body, QStringLiteral("scope"), &scope))
        return invalid();
    email = email.toLower();
    if (!isEmailAddress(email))
        return Reply::error(400, QStringLiteral("email"));
    // Store::invite keeps the scope as given, so one from outside this space has to be stopped
    // here.
    if (!store_.scopeFits(s, scope))
        return invalid();
    return Reply::ok({{QStringLiteral("code"), store_.invite(s, email, scope, call.now)}});
}

Reply Routes::request(const Call &call, Lock &)
{
    const QString s = call.body.value(QStringLiteral("s")).toString();
    // The requester is the cookie's user; the body's "email" is only the note again.
    if (!store_.joinedTeam(call.user, s))
        return denied();
    QString note;
    if (!textOf(call.body, QStringLiteral("note"), 300, &note))
        return invalid();
    store_.request(s, call.user, note);
    return Reply::ok();
}

Reply Routes::decide(const Call &call, Lock &lock)
{
    // Three cases: false goes to refuse before any check here, true goes on to approval, and
    // anything else, such as a missing key or the string "true", gets 403 for a non-owner and 400
    // for the owner.
    const QJsonValue allow = call.body.value(QStringLiteral("allow"));
    // A refusal carries no scope and is the devices and team pages' business.
    if (allow.isBool() && !allow.toBool())
        return refuse(call, lock);
    const QString s = call.body.value(QStringLiteral("s")).toString();
    if (!store_.ownedTeam(call.user, s))
        return denied();
    QString u, scope;
    if (!allow.isBool() || !stringOf(call.body, QStringLiteral("u"), &u)
        || !stringOf(call.body, QStringLiteral("scope"), &scope) || !store_.scopeFits(s, scope))
        return invalid();
    // False when `u` has no open request, for instance because it was already approved.
    if (!store_.approve(s, u, scope))
        return invalid();
    return Reply::ok();
}

Reply Routes::grant(const Call &call, Lock &)
{
    const QString s = call.body.value(QStringLiteral("s")).toString();
    if (!store_.ownedTeam(call.user, s))
        return denied();
    QString u, scope;
    if (!stringOf(call.body, QStringLiteral("u"), &u) || !stringOf(call.body, QStringLiteral("scope"), &scope)
        || !store_.scopeFits(s, scope))
        return invalid();
    // Only changes access that exists: for a `u` without a member row the answer is 400, not a new
    // member.
    if (!store_.grant(s, u, scope))
        return invalid();
    return Reply::ok();
}

} // namespace devrelay
