#pragma once

#include "auth.h"
#include "clock.h"
#include "options.h"
#include "store.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <mutex>

namespace devrelay {

// One answer: status 200 with a JSON object, or an error status with {"error": key}.
struct Reply {
    int status = 200;
    QJsonObject body;
    QString cookie;    // a new sign-in token to send as the "lv" cookie

    static Reply ok(const QJsonObject &body = {});
    static Reply error(int status, const QString &key);
};

// The paths under /api/, independent of the HTTP library. Every request runs under one
// lock over the store and the secrets; only password hashing runs outside it.
class Routes
{
public:
    Routes(Store &store, Auth &auth, const Options &options);

    // `path` is the part after "/api/", `token` the value of the request's "lv" cookie.
    Reply handle(const QString &path, const QByteArray &body, const QString &token);

private:
    struct Call {
        QJsonObject body;
        QString token;
        QString user;      // the cookie's user on paths that need one
        qint64 now = 0;    // milliseconds since the epoch
    };
    using Lock = std::unique_lock<std::mutex>;
    using Handler = Reply (Routes::*)(const Call &, Lock &);
    struct Route {
        bool signedIn = true;
        Handler handler = nullptr;
    };

    Reply info(const Call &call, Lock &lock);
    Reply code(const Call &call, Lock &lock);
    Reply login(const Call &call, Lock &lock);
    Reply registerUser(const Call &call, Lock &lock);
    Reply logout(const Call &call, Lock &lock);
    Reply state(const Call &call, Lock &lock);
    Reply prefs(const Call &call, Lock &lock);
    Reply share(const Call &call, Lock &lock);
    Reply rename(const Call &call, Lock &lock);
    Reply lastCode(const Call &call, Lock &lock);
    Reply attachment(const Call &call, Lock &lock);
    Reply artifact(const Call &call, Lock &lock);
    Reply storedFile(const QString &kind, const Call &call);
    Reply advanceClock(const Call &call, Lock &lock);
    // The owner's changes to devices, members, invites, alerts and requests (spaceroutes.cpp).
    void addSpaceRoutes();
    Reply refresh(const Call &call, Lock &lock);
    Reply unbind(const Call &call, Lock &lock);
    Reply revoke(const Call &call, Lock &lock);
    Reply withdraw(const Call &call, Lock &lock);
    Reply dismiss(const Call &call, Lock &lock);
    Reply refuse(const Call &call, Lock &lock);   // "decide" with "allow" false
    // Messages and stopping their replies (sendroutes.cpp).
    void addSendRoutes();
    Reply send(const Call &call, Lock &lock);
    Reply cancel(const Call &call, Lock &lock);

    // Teams, invitations and access (teamroutes.cpp).
    void addTeamRoutes();
    Reply team(const Call &call, Lock &lock);
    Reply join(const Call &call, Lock &lock);
    Reply invite(const Call &call, Lock &lock);
    Reply request(const Call &call, Lock &lock);
    Reply decide(const Call &call, Lock &lock);
    Reply grant(const Call &call, Lock &lock);
    // Projects and binding this machine (projectroutes.cpp).
    void addProjectRoutes();
    Reply project(const Call &call, Lock &lock);
    Reply projectStatus(const Call &call, Lock &lock);
    Reply bind(const Call &call, Lock &lock);
    Reply hostConfigured(const Call &call, Lock &lock);   // the stand-in host's report, by device token

    Reply signIn(const QString &user, qint64 now);

    Store &store_;
    Auth &auth_;
    const Options options_;
    Clock clock_;
    QHash<QString, Route> routes_;
    std::mutex mutex_;
};

} // namespace devrelay
