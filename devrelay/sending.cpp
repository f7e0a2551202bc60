// Messages sent to agents and the stopping of their replies.
#include "store.h"

#include <algorithm>

namespace devrelay {

namespace {
// A new message waits this long before its reply starts running: long enough for the
// client's 0.35 s polling to see the chat queued.
constexpr Store::Millis kQueued = 1200;
// Counted in code points, not UTF-16 units, so the cut cannot split a surrogate pair. The ellipsis
// is added on top, so a cut title may reach 41 code points.
constexpr int kTitleScalars = 40;
// The sum over the files of one message, in decoded bytes rather than Base64: 6 × 1024 × 1024.
constexpr qint64 kMaxBytes = 6291456;
// The sum over the text files of one message, in code points. Text files count towards kMaxBytes
// as well.
constexpr qint64 kMaxTextScalars = 72000;

// Applied to a message's state. The status of a chat is compared separately, in send and in
// cancel.
bool active(const QString &state)
{
    return state == QLatin1String("queued") || state == QLatin1String("running")
        || state == QLatin1String("streaming");
}

// The title of a new chat: the message on one line, cut to a few dozen characters.
QString titleOf(const QString &q)
{
    const QString line = q.simplified();
    const QList<uint> scalars = line.toUcs4();
    if (scalars.size() <= kTitleScalars)
        return line;
    // Trimming after the cut keeps a space that falls on the 40th place from standing before the
    // ellipsis.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()), kTitleScalars).trimmed()
        + QStringLiteral("…");
}

// What the simulated agent answers: it names everything that came with the message, so a
// demo shows what arrived.
QString replyTo(const Store::Outgoing &out)
{
    QStringList said;
    said << (out.mode == QLatin1String("edit") ? QStringLiteral("I may edit the project's files for this turn.")
                                               : QStringLiteral("I am working read-only."));
    said << (out.effort.isEmpty() ? QStringLiteral("Reasoning effort: the model's default.")
                                  : QStringLiteral("Reasoning effort: %1.").arg(out.effort));
    if (!out.skill.isEmpty())
        said << QStringLiteral("Skill: `%1`.").arg(out.skill);
    if (!out.ref.isEmpty())
        said << QStringLiteral("Project file: `%1`.").arg(out.ref);
    if (!out.files.isEmpty()) {
        QStringList names;
        for (const StoredFile &file : out.files)
            names << file.name;
        said << QStringLiteral("Attachments: %1.").arg(names.join(QStringLiteral(", ")));
    }
    said << QStringLiteral("I read your message of %1 characters and looked through the project; "
                           "here is a short plan: check the code paths it touches, make the change, "
                           "then run the tests and report back.")
                .arg(out.q.size());
    return said.join(QLatin1Char(' '));
}

// An agent without models is refused here, before send looks for the wanted model in its list.
bool usable(const Agent &agent)
{
    return agent.enabled && !agent.models.isEmpty()
        && (agent.status == QLatin1String("ready") || agent.status == QLatin1String("catalog_ready"));
}
} // namespace

// Makes its checks first and writes afterwards, so a refused message leaves the store as it was.
// On refusal it puts a short key in *error and returns an empty string; on success it returns the
// chat's id and leaves *error alone. The order of the checks decides which key a message with
// several faults gets.
QString Store::send(const QString &user, const QString &spaceId, const Outgoing &out, Millis now, QString *error)
{
    // The client's id is kept apart per user, so two users who pick the same id do not get each
    // other's chat.
    const QString key = user + QLatin1Char('\n') + out.id;
    // A repeated request gets the chat id of the first one and adds no second message. This has to
    // precede the other checks: the first request left the chat queued, so its repeat would
    // otherwise be answered "busy".
    if (const auto seen = accepted_.constFind(key); seen != accepted_.cend())
        return seen.value();

    // The null string returned here is what the caller recognises as failure. The parameter hides
    // the outer key, which is the one for accepted_.
    auto fail = [error](const char *key) {
        *error = QString::fromLatin1(key);
        return QString();
    };
    const Space *s = space(spaceId);
    const Project *p = project(out.p);
    // An unknown space or project gives the same key as one the user may not see, so the answer
    // does not tell which ids exist.
    if (!s || !canSeeSpace(user, *s) || !p || !canSeeProject(user, *s, *p))
        return fail("denied");
    Chat *existing = nullptr;
    if (!out.t.isEmpty()) {
        existing = chatRecord(out.t);
        // A chat that can be seen still has to lie in the named space and project, or a message
        // could be checked against one project and land in another's chat.
        if (!existing || existing->space != s->id || existing->p != p->id || !canSeeChat(user, *existing))
            return fail("denied");
    }
    const auto device = std::find_if(devices_.cbegin(), devices_.cend(), [&](const Device &d) { return d.id == p->d; });
    if (device == devices_.cend() || !device->online)
        return fail("offline");
    if (p->missing)
        return fail("material");

    const auto agent = std::find_if(device->agents.cbegin(), device->agents.cend(),
                                    [&](const Agent &a) { return a.id == out.agent; });
    // A chat stays with the agent it was started with; the model may differ from one message to
    // the next.
    if (agent == device->agents.cend() || !usable(*agent) || (existing && existing->agent != out.agent))
        return fail("model");
    const auto model = std::find_if(agent->models.cbegin(), agent->models.cend(),
                                    [&](const AgentModel &m) { return m.id == out.model; });
    // An empty effort stands for the model's default and needs no entry in the list.
    if (model == agent->models.cend() || (!out.effort.isEmpty() && !model->efforts.contains(out.effort)))
        return fail("model");
    // One reply at a time per chat. A cancelled chat passes, because cancel has set its status to
    // "cancelled".
    if (existing && (existing->status == QLatin1String("queued") || existing->status == QLatin1String("running")))
        return fail("busy");

    qint64 bytes = 0, textScalars = 0;
    for (const StoredFile &file : out.files) {
        bytes += file.data.size();
        // Whatever is not plain text is treated as an image, so the model must accept images.
        if (file.type == QLatin1String("text/plain"))
            textScalars += QString::fromUtf8(file.data).toUcs4().size();
        else if (!model->modalities.contains(QStringLiteral("image")))
            return fail("file");
    }
    // The limits themselves are allowed: five files or exactly 6291456 bytes still pass.
    if (out.files.size() > 5 || bytes > kMaxBytes || textScalars > kMaxTextScalars)
        return fail("file");

    // Edits need the owner's right, the agent's and the folder's.
    if (out.mode == QLatin1String("edit") && !(s->owner == user && agent->edit && p->edit))
        return fail("denied");
    // A project's skill matches by its full name, an agent's by what follows the six characters of
    // "codex:". So "codex:lint" is looked up as "lint" in the agent's list.
    const bool skillOffered = out.skill.isEmpty() || p->skills.contains(out.skill)
        || (out.skill.startsWith(QLatin1String("codex:")) && agent->skills.contains(out.skill.mid(6)));
    if (!skillOffered || (!out.ref.isEmpty() && !p->files.contains(out.ref)))
        return fail("invalid");

    QString t = out.t;
    if (existing) {
        existing->status = QStringLiteral("queued");
        // Times come in as milliseconds and are stored in whole seconds: 5999 becomes 5.
        existing->updated = now / 1000;
    } else {
        Chat chat;
        chat.space = s->id;
        chat.p = p->id;
        chat.u = user;
        chat.title = titleOf(out.q);
        chat.agent = out.agent;
        chat.model = out.model;
        // Shared means shared with the project's members: a team's, never a temporary one's.
        chat.shared = out.shared && !s->personal && !p->temporary;
        chat.status = QStringLiteral("queued");
        chat.updated = now / 1000;
        // The message below needs the id made here, so the chat is added first.
        t = addChat(chat);
    }

    Message message;
    message.t = t;
    message.u = user;
    message.state = QStringLiteral("queued");
    message.created = now / 1000;
    message.agent = out.agent;
    message.model = out.model;
    message.q = out.q;
    message.mode = out.mode;
    message.effort = out.effort;
    message.skill = out.skill;
    message.ref = out.ref;
    message.files = out.files;
    const QString m = addMessage(message);

    scheduleReply(t, m, replyTo(out));
    // The job is adjusted only if the last one in the list belongs to this message. With now at
    // 5000 its next time becomes 6200.
    if (!jobs_.isEmpty() && jobs_.constLast().m == m) {
        jobs_.last().armed = true;
        jobs_.last().next = now + kQueued;
    }
    touchSpace(s->id);
    // Recorded last, so a refused message can be sent again under the same id once its cause is
    // gone.
    accepted_.insert(key, t);
    return t;
}

// False means the chat is unknown or the user has no right to stop it. A reply that is already
// over gives true, so cancelling twice does no harm.
bool Store::cancel(const QString &user, const QString &spaceId, const QString &t, Millis now)
{
    Chat *c = chatRecord(t);
    const Space *s = space(spaceId);
    if (!c || !s || c->space != s->id || !canSeeChat(user, *c))
        return false;
    // addMessage appends, so the last match in the list is the chat's newest message.
    Message *last = nullptr;
    for (Message &m : messages_)
        if (m.t == t)
            last = &m;
    // The owner may stop any reply, others the reply to their own message.
    if (s->owner != user && (!last || last->u != user))
        return false;
    const bool running = c->status == QLatin1String("queued") || c->status == QLatin1String("running");
    // Either the chat or its newest message being under way is enough to go on.
    if (!running && !(last && active(last->state)))
        return true;
    // The chat's jobs go together with the status change, so no job is left for a reply marked as
    // cancelled.
    jobs_.removeIf([&t](const ReplyJob &job) { return job.t == t; });
    c->status = QStringLiteral("cancelled");
    c->updated = now / 1000;
    // A message that has already ended keeps its final state.
    if (last && active(last->state))
        last->state = QStringLiteral("cancelled");
    touchSpace(c->space);
    return true;
}

} // namespace devrelay
