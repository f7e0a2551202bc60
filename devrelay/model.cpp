/*
 * Builds the JSON form of the records from their fields, with outer records calling the conversion
 * of those they hold: a device converts its agents, an agent its models and quota windows. Files
 * have two forms, a listing without content, used inside messages, and a full one with the bytes.
 * The conversions only read their record, and the key strings are what clients see, so a field can
 * be renamed here without changing the output but a key cannot.
 */
#include "model.h"

#include <QJsonArray>

namespace devrelay {

namespace {
QJsonArray labels(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}
} // namespace

QJsonObject QuotaWindow::toJson() const
{
    // The field durationMins goes out under the longer key windowDurationMins.
    return {{QStringLiteral("usedPercent"), usedPercent},
            {QStringLiteral("resetsAt"), resetsAt},
            {QStringLiteral("windowDurationMins"), durationMins}};
}

QJsonObject AgentModel::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("modalities"), labels(modalities)},
            {QStringLiteral("efforts"), labels(efforts)},
            {QStringLiteral("default"), isDefault},
            {QStringLiteral("recommended"), recommended}};
}

QJsonObject Agent::toJson() const
{
    QJsonArray modelList;
    for (const AgentModel &m : models)
        modelList.append(m.toJson());
    QJsonArray windowList;
    for (const QuotaWindow &w : windows)
        windowList.append(w.toJson());
    return {{QStringLiteral("id"), id},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("status"), status},
            {QStringLiteral("models"), modelList},
            {QStringLiteral("skills"), labels(skills)},
            {QStringLiteral("edit"), edit},
            {QStringLiteral("windows"), windowList}};
}

// canCreate is not part of the record: the caller supplies it, so the same device can be written
// with different values. The device's space is left out.
QJsonObject Device::toJson(bool canCreate) const
{
    QJsonArray agentList;
    for (const Agent &a : agents)
        agentList.append(a.toJson());
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("online"), online},
                     {QStringLiteral("canCreate"), canCreate},
                     {QStringLiteral("agents"), agentList}};
    // 0 stands for no re-report, and then the key is absent instead of carrying a zero time.
    if (refreshed > 0)
        json.insert(QStringLiteral("refreshed"), refreshed);
    return json;
}

QJsonObject Project::toJson() const
{
    // These four fields go one level down, under "meta". The project's space and creator are not
    // written at all.
    const QJsonObject meta{{QStringLiteral("missing"), missing},
                           {QStringLiteral("edit"), edit},
                           {QStringLiteral("skills"), labels(skills)},
                           {QStringLiteral("files"), labels(files)}};
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("d"), d},
            {QStringLiteral("temporary"), temporary},
            {QStringLiteral("meta"), meta}};
}

QJsonObject Chat::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("status"), status},
            {QStringLiteral("p"), p},
            {QStringLiteral("agent"), agent},
            {QStringLiteral("model"), model},
            {QStringLiteral("shared"), shared},
            {QStringLiteral("u"), u},
            {QStringLiteral("updated"), updated}};
}

QJsonObject StoredFile::listing() const
{
    // The size counts raw bytes, not Base64 text: a file of 3000 bytes is listed as 3000, though
    // toJson() sends 4000 characters for it.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("type"), type},
            {QStringLiteral("size"), data.size()}};
}

QJsonObject StoredFile::toJson() const
{
    // Base64 is plain ASCII, so fromLatin1 converts it without loss.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("type"), type},
            {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}};
}

// Keeps the order of the files; an empty list gives an empty array, so the keys in a message are
// present even without files.
static QJsonArray listings(const QList<StoredFile> &files)
{
    QJsonArray out;
    for (const StoredFile &file : files)
        out.append(file.listing());
    return out;
}

// Files and artifacts appear as listings, which keeps their content out of each message. The chat
// id t is not written, so a reader has to know the chat from the context.
QJsonObject Message::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("u"), u},
                  {QStringLiteral("state"), state},
                  {QStringLiteral("created"), created},
                  {QStringLiteral("agent"), agent},
                  {QStringLiteral("model"), model},
                  {QStringLiteral("q"), q},
                  {QStringLiteral("reply"), reply},
                  {QStringLiteral("mode"), mode},
                  {QStringLiteral("effort"), effort},
                  {QStringLiteral("skill"), skill},
                  {QStringLiteral("ref"), ref},
                  {QStringLiteral("files"), listings(files)},
                  {QStringLiteral("artifacts"), listings(artifacts)}};
    // The key exists only for a message with an error text; the other fields are written even when
    // empty.
    if (!error.isEmpty())
        o.insert(QStringLiteral("error"), error);
    return o;
}

} // namespace devrelay
