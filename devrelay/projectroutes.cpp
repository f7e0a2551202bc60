/*
 * Turns JSON requests about projects and devices into Store calls, and their results into replies.
 * A project starts in two stages: "project" hands out an id at once, then the client asks
 * "projectStatus" with that id until the store has made the project. A device follows a similar
 * order: "bind" returns an id and a token, and "_host/configure" must later present both. The
 * handlers keep no state of their own, and the lenient JSON readers leave a missing field empty
 * for the store to judge.
 */
#include "routes.h"

#include <QJsonArray>

namespace devrelay {

namespace {
// A missing key and a value of another type both read as an empty string, so callers need only
// test for empty.
QString text(const QJsonObject &body, const char *key)
{
    return body.value(QLatin1String(key)).toString();
}

// Anything but an array gives an empty list, and elements that aren't strings are dropped; order
// and duplicates stay.
QStringList labels(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray())
        if (v.isString())
            list.append(v.toString());
    return list;
}

// Made-up models for an agent the Mac reports usable: the stand-in host has no catalog.
QList<AgentModel> modelsFor(const QString &agent, int count)
{
    QList<AgentModel> models;
    for (int i = 1; i <= count; ++i) {
        AgentModel m;
        m.id = QStringLiteral("%1-model-%2").arg(agent).arg(i);
        m.name = QStringLiteral("%1 model %2").arg(agent).arg(i);
        m.modalities = {QStringLiteral("text")};
        // Only the first model takes images, offers efforts and is the default, so a count of 3
        // gives one full model and two that take text only.
        if (i == 1) {
            m.modalities.append(QStringLiteral("image"));
            m.efforts = {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")};
            m.isDefault = true;
        }
        models.append(m);
    }
    return models;
}

Agent reportedAgent(const QJsonObject &entry)
{
    Agent agent;
    agent.id = text(entry, "id");
    agent.status = text(entry, "status");
    const bool usable = agent.status == QLatin1String("ready") || agent.status == QLatin1String("catalog_ready");
    // The count is clamped to 0..8: 50 becomes 8, while -2 or a missing count becomes 0.
    const int count = qBound(0, entry.value(QLatin1String("count")).toInt(), 8);
    agent.models = usable ? modelsFor(agent.id, count) : QList<AgentModel>();
    agent.edit = usable;
    return agent;
}
} // namespace

void Routes::addProjectRoutes()
{
    // With the flag true, handle has already answered 401 for a missing user, so these handlers
    // can rely on call.user.
    routes_.insert(QStringLiteral("project"), {true, &Routes::project});
    routes_.insert(QStringLiteral("projectStatus"), {true, &Routes::projectStatus});
    routes_.insert(QStringLiteral("bind"), {true, &Routes::bind});
    // Not a path of the client: the stand-in host reports a configured device here. It
    // needs no sign-in, only the device's token.
    routes_.insert(QStringLiteral("_host/configure"), {false, &Routes::hostConfigured});
}

Reply Routes::project(const Call &call, Lock &)
{
    const QJsonObject &b = call.body;
    Store::NewProject request{text(b, "s"), text(b, "name"), text(b, "d"),
                              b.value(QLatin1String("edit")).toBool(), b.value(QLatin1String("temporary")).toBool(),
                              text(b, "p"), text(b, "t")};
    QString error;
    const QString id = store_.startProject(call.user, request, &error);
    if (id.isEmpty()) {
        // The store's key decides the status; "invalid" is what remains for 400.
        const int status = error == QLatin1String("duplicate") ? 409
                         : error == QLatin1String("offline") ? 503
                         : error == QLatin1String("denied") ? 403 : 400;
        return Reply::error(status, error);
    }
    return Reply::ok({{QStringLiteral("p"), id}});
}

Reply Routes::projectStatus(const Call &call, Lock &)
{
    // Asking has an effect: projectReady counts the poll, and the poll that reaches the limit
    // creates the project.
    return Reply::ok({{QStringLiteral("ready"), store_.projectReady(call.user, text(call.body, "p"))}});
}

Reply Routes::bind(const Call &call, Lock &)
{
    const QString name = text(call.body, "name").trimmed();
    // Code points are counted, so an emoji stored as two UTF-16 units counts once. bindDevice
    // applies the same limit, but checking here gives a bad name 400 instead of 403.
    if (name.isEmpty() || name.toUcs4().size() > 80)
        return Reply::error(400, QStringLiteral("invalid"));
    QString token;
    const QString id = store_.bindDevice(call.user, text(call.body, "s"), name, &token);
    if (id.isEmpty())
        return Reply::error(403, QStringLiteral("denied"));
    // The store keeps only a digest of the token, so the plain text has to reach the device from
    // this reply.
    return Reply::ok({{QStringLiteral("id"), id}, {QStringLiteral("token"), token}});
}

Reply Routes::hostConfigured(const Call &call, Lock &)
{
    const QJsonObject &b = call.body;
    Store::HostReport report;
    report.id = text(b, "id");
    report.token = text(b, "token");
    report.enabled = labels(b.value(QLatin1String("enabled")));
    for (const QJsonValue &entry : b.value(QLatin1String("agents")).toArray())
        if (entry.isObject())
            report.agents.append(reportedAgent(entry.toObject()));
    report.path = text(b, "path");
    report.edit = b.value(QLatin1String("edit")).toBool();
    report.files = labels(b.value(QLatin1String("files")));
    // A wrong token and a device that is gone get the same answer.
    if (!store_.applyHostReport(report))
        return Reply::error(403, QStringLiteral("denied"));
    return Reply::ok();
}

} // namespace devrelay
