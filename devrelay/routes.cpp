/*
 * Dispatches a request by path and answers those for sign-in, state, preferences and chat changes.
 * The constructor fills one table of handlers; handle looks up the path, parses the body, takes
 * the lock, brings the store up to the present and, where the route asks for it, finds the user
 * before calling the handler. Login and registration both end in signIn, which opens the session
 * and starts the user's waiting replies. Because those two release the lock while hashing, nothing
 * they read from the store before may be relied on afterwards without a copy or a new check.
 */
#include "routes.h"

#include "console.h"
#include "prefslimits.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace devrelay {

namespace {
// A code is issued and consumed under one of these purposes, so both sides must use the same
// constant.
const QString kRegister = QStringLiteral("register");
const QString kLogin = QStringLiteral("login");

QString emailOf(const QJsonObject &body)
{
    // The client already trims and lower-cases; other callers may not.
    return body.value(QStringLiteral("email")).toString().trimmed().toLower();
}

// Only a JSON string will do: as a number, a code such as 012345 would lose its leading zero.
bool isCode(const QJsonValue &value)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return value.isString() && sixDigits.match(value.toString()).hasMatch();
}
} // namespace

Reply Reply::ok(const QJsonObject &body)
{
    return Reply{200, body, {}};
}

Reply Reply::error(int status, const QString &key)
{
    return Reply{status, QJsonObject{{QStringLiteral("error"), key}}, {}};
}

Routes::Routes(Store &store, Auth &auth, const Options &options)
    : store_(store), auth_(auth), options_(options), clock_(options.testClock)
{
    // This assignment replaces the whole table, so it has to come before the calls that insert
    // into it. An insert for a path already present replaces the earlier handler.
    routes_ = {
        {QStringLiteral("info"), {false, &Routes::info}},
        {QStringLiteral("code"), {false, &Routes::code}},
        {QStringLiteral("login"), {false, &Routes::login}},
        {QStringLiteral("register"), {false, &Routes::registerUser}},
        {QStringLiteral("logout"), {true, &Routes::logout}},
        {QStringLiteral("state"), {true, &Routes::state}},
        {QStringLiteral("prefs"), {true, &Routes::prefs}},
        {QStringLiteral("share"), {true, &Routes::share}},
        {QStringLiteral("rename"), {true, &Routes::rename}},
        {QStringLiteral("attachment"), {true, &Routes::attachment}},
        {QStringLiteral("artifact"), {true, &Routes::artifact}},
    };
    addSpaceRoutes();
    addTeamRoutes();   // after the space routes: "decide" approves here and refuses there
    addProjectRoutes();
    addSendRoutes();
    // Without the option the path isn't in the table at all and gets the same 404 as an unknown
    // one.
    if (options_.testHooks)
        routes_.insert(QStringLiteral("_test/code"), {false, &Routes::lastCode});
    if (options_.testClock)
        routes_.insert(QStringLiteral("_test/clock"), {false, &Routes::advanceClock});
}

Reply Routes::handle(const QString &path, const QByteArray &body, const QString &token)
{
    // Read before the lock is taken, so the table must not change once the constructor is done.
    const auto route = routes_.constFind(path);
    if (route == routes_.cend())
        return Reply::error(404, QStringLiteral("invalid"));
    QJsonParseError parseError;
    // Every path needs a JSON object, even those that read nothing from it: an empty body gets
    // 400, {} passes.
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Reply::error(400, QStringLiteral("invalid"));

    Lock lock(mutex_);
    Call call;
    call.body = document.object();
    call.token = token;
    call.now = clock_.now();
    // Comes before the handler so that it sees replies, quotas and run ages as of call.now. It
    // runs even if the request is then turned away with 401.
    store_.tick(call.now);
    if (route->signedIn) {
        call.user = auth_.sessions.userOf(token);
        // The session's user is looked up in the store as well, so a session whose user no longer
        // exists counts as signed out.
        if (call.user.isEmpty() || !store_.user(call.user))
            return Reply::error(401, QStringLiteral("auth"));
    }
    // The lock is handed on because login and registerUser have to release it for a while.
    return (this->*route->handler)(call, lock);
}

// Call it with the lock held, as it changes both sessions and jobs. The cookie travels in the
// reply, and armReplies leaves jobs that are already running on their schedule.
Reply Routes::signIn(const QString &user, qint64 now)
{
    Reply reply = Reply::ok();
    reply.cookie = auth_.sessions.open(user);
    store_.armReplies(user, now);
    return reply;
}

Reply Routes::info(const Call &, Lock &)
{
    return Reply::ok({{QStringLiteral("otp"), options_.otp},
                      {QStringLiteral("codeLogin"), options_.codeLogin}});
}

Reply Routes::code(const Call &call, Lock &)
{
    const QString email = emailOf(call.body);
    const QString purpose = call.body.value(QStringLiteral("purpose")).toString();
    // Codes exist only for the flows "info" offers.
    if (!((purpose == kRegister && options_.otp) || (purpose == kLogin && options_.codeLogin)))
        return Reply::error(400, QStringLiteral("invalid"));
    if (!isEmailAddress(email))
        return Reply::error(400, QStringLiteral("email"));
    QString code;
    // A refusal by issue is reported as 429, and no code is printed.
    if (!auth_.codes.issue(email, purpose, call.now, &code))
        return Reply::error(429, QStringLiteral("slow"));
    // There is no mail here: the code goes to devrelay's own output.
    say(QStringLiteral("devrelay code for %1 (%2): %3").arg(email, purpose, code));
    return Reply::ok();
}

Reply Routes::login(const Call &call, Lock &lock)
{
    const QString email = emailOf(call.body);
    if (!isEmailAddress(email))
        return Reply::error(400, QStringLiteral("email"));
    const User *user = store_.userByEmail(email);

    if (call.body.value(QStringLiteral("method")).toString() == QLatin1String("code")) {
        if (!options_.codeLogin)
            return Reply::error(400, QStringLiteral("invalid"));
        const QJsonValue code = call.body.value(QStringLiteral("code"));
        // The format is tested first, so malformed input never reaches consume.
        if (!isCode(code) || !auth_.codes.consume(email, kLogin, code.toString(), call.now))
            return Reply::error(400, QStringLiteral("code"));
        // A code can be requested for an address without an account, and only someone holding that
        // code is told here that the sign-in fails.
        if (!user)
            return Reply::error(400, QStringLiteral("credentials"));
        return signIn(user->id, call.now);
    }

    const QJsonValue password = call.body.value(QStringLiteral("password"));
    if (!password.isString())
        return Reply::error(400, QStringLiteral("credentials"));
    // An unknown address costs the same hashing as a known one.
    static const QByteArray decoy = passwords::hash(randomToken());
    // The id and the hash are copied while the lock is held: `user` points into the store, which
    // other requests may change once it is released.
    const QString userId = user ? user->id : QString();
    const QByteArray stored = user ? auth_.credentials.value(userId) : decoy;
    // Hashing takes long, and other requests would have to wait for it if the lock stayed held.
    lock.unlock();
    const bool match = passwords::verify(password.toString(), stored);
    lock.lock();
    // A match alone isn't enough: for an unknown address the comparison ran against the decoy, so
    // the empty id must refuse as well.
    if (!match || userId.isEmpty())
        return Reply::error(400, QStringLiteral("credentials"));
    return signIn(userId, call.now);
}

Reply Routes::registerUser(const Call &call, Lock &lock)
{
    const QString email = emailOf(call.body);
    if (!isEmailAddress(email))
        return Reply::error(400, QStringLiteral("email"));
    const QJsonValue password = call.body.value(QStringLiteral("password"));
    // Counts code points, not UTF-16 units: ten emoji make a length of 10. A value that isn't a
    // string counts as 0.
    const qsizetype length = password.toString().toUcs4().size();
    if (!password.isString() || length < 10 || length > 256)
        return Reply::error(400, QStringLiteral("password"));
    if (options_.otp) {
        // The code comes first, so only the mailbox's owner learns whether the address is taken.
        const QJsonValue code = call.body.value(QStringLiteral("code"));
        if (!isCode(code) || !auth_.codes.consume(email, kRegister, code.toString(), call.now))
            return Reply::error(400, QStringLiteral("code"));
    }
    if (store_.userByEmail(email))
        return Reply::error(400, QStringLiteral("credentials"));

    // The address may be registered by another request while the lock is open, which is why the
    // check above is repeated after it.
    lock.unlock();
    const QByteArray stored = passwords::hash(password.toString());
    lock.lock();
    if (store_.userByEmail(email))   // registered meanwhile
        return Reply::error(400, QStringLiteral("credentials"));
    // The account and its password hash are added under one hold of the lock, so no other request
    // finds the account without its password.
    const QString user = store_.addUser(email);
    auth_.credentials.insert(user, stored);
    say(QStringLiteral("devrelay new account: %1").arg(email));
    return signIn(user, call.now);
}

Reply Routes::logout(const Call &call, Lock &)
{
    // Closes by token, so it is the session of this request that ends, not the user as a whole.
    auth_.sessions.close(call.token);
    return Reply::ok();
}

Reply Routes::state(const Call &call, Lock &)
{
    // The revision check and the document use the same resolved view, so "unchanged" speaks of
    // exactly what would have been sent.
    const Store::View view = store_.resolve(call.user, call.body.value(QStringLiteral("s")).toString(),
                                            call.body.value(QStringLiteral("t")).toString());
    // Only a refresh may get the short answer; a space switch always gets the whole document.
    if (call.body.value(QStringLiteral("conditional")).toBool()
        && call.body.value(QStringLiteral("revision")).toString() == store_.revision(view)) {
        return Reply::ok({{QStringLiteral("unchanged"), true}});
    }
    return Reply::ok(store_.document(view, call.now));
}

Reply Routes::prefs(const Call &call, Lock &)
{
    const QJsonValue prefs = call.body.value(QStringLiteral("prefs"));
    if (!prefs.isObject() || !prefsWithinLimits(prefs.toObject()))
        return Reply::error(400, QStringLiteral("invalid"));
    // A save captured for another user (signed out meanwhile) must not land on this one.
    if (call.body.value(QStringLiteral("user")).toString() != call.user)
        return Reply::error(403, QStringLiteral("denied"));
    store_.setPrefs(call.user, prefs.toObject());
    return Reply::ok();
}

Reply Routes::share(const Call &call, Lock &)
{
    const QJsonValue t = call.body.value(QStringLiteral("t"));
    const QJsonValue shared = call.body.value(QStringLiteral("shared"));
    // Without the type check a missing "shared" would read as false and ask the store to stop
    // sharing the chat.
    if (!t.isString() || !shared.isBool())
        return Reply::error(400, QStringLiteral("invalid"));
    if (!store_.share(call.user, t.toString(), shared.toBool()))
        return Reply::error(403, QStringLiteral("denied"));
    return Reply::ok();
}

Reply Routes::rename(const Call &call, Lock &)
{
    const QJsonValue t = call.body.value(QStringLiteral("t"));
    const QJsonValue title = call.body.value(QStringLiteral("title"));
    // A missing title would otherwise reach the store as an empty one.
    if (!t.isString() || !title.isString())
        return Reply::error(400, QStringLiteral("invalid"));
    if (!store_.rename(call.user, t.toString(), title.toString()))
        return Reply::error(403, QStringLiteral("denied"));
    return Reply::ok();
}

Reply Routes::lastCode(const Call &call, Lock &)
{
    // The address goes through the same trimming and lower-casing as in code, so it matches the
    // one the code was issued for.
    return Reply::ok({{QStringLiteral("code"), auth_.codes.lastIssued(emailOf(call.body))}});
}

Reply Routes::advanceClock(const Call &call, Lock &)
{
    const QJsonValue ms = call.body.value(QStringLiteral("advance"));
    // Time only moves forward, by at most seven days (604800000 ms) per request.
    if (!ms.isDouble() || ms.toDouble() < 0 || ms.toDouble() > 7 * 86400000.0)
        return Reply::error(400, QStringLiteral("invalid"));
    clock_.advance(qint64(ms.toDouble()));
    // handle ticked with the time before the jump. This second tick makes whatever fell due in
    // between happen before the reply is sent.
    store_.tick(clock_.now());
    return Reply::ok({{QStringLiteral("now"), double(clock_.now())}});
}

} // namespace devrelay
