/*
 * Derives what the message composer shows from its draft and session, and carries a message from
 * the text field to the service. Session and draft signals lead to recompute, which rebuilds the
 * derived fields together and emits changed once if one of them differs. The skill menu, submit
 * and send then act on those stored results rather than working them out again. A send takes a
 * snapshot of where the user is, settles the request id and hands over to deliver, a static
 * coroutine that holds guarded pointers because the composer, draft or session may vanish while it
 * waits.
 */
#include "composer.h"

#include "core/chatdraft.h"
#include "core/session.h"
#include "shell/shell.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

// Marks a skill that comes from the agent's own list rather than from the folder's. The prefix
// stays in the stored value and is removed for display and matching.
const QString kCodex = QStringLiteral("codex:");

bool sameItem(const Item &a, const Item &b) { return a.fields() == b.fields(); }

// Order counts: the same items in another sequence are a change, so the lists and menus built from
// them follow the new order.
bool sameItems(const Items &a, const Items &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameItem(a[i], b[i]))
            return false;
    return true;
}

// Compares and writes one derived value; true when it changed.
template<typename T, typename Same>
bool update(T &field, const T &value, Same same)
{
    if (same(field, value))
        return false;
    field = value;
    return true;
}

template<typename T>
bool update(T &field, const T &value)
{
    return update(field, value, [](const T &a, const T &b) { return a == b; });
}

// A path without a slash is returned whole, and one that ends in a slash gives an empty string.
QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString withoutLastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The digest of a body without its request id: a retry keeps the id only while this holds.
QByteArray digestOf(QJsonObject body)
{
    // The body is a copy, so the caller's object keeps its id. QJsonObject keeps its keys sorted,
    // so equal content gives equal compact text and an equal digest.
    body.remove(QStringLiteral("id"));
    return QCryptographicHash::hash(QJsonDocument(body).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Sha256);
}

} // namespace

Composer::Composer(QObject *parent) : Composer(nullptr, parent) {}

Composer::Composer(Session *session, QObject *parent) : Controller(session, parent)
{
    // The parameter hides the accessor of the same name, hence the explicit this. The accessor's
    // answer is the one that counts here, not the argument, which may be null.
    if (Session *s = this->session()) {
        for (auto signal : {&Session::derivedChanged, &Session::offlineChanged,
                            &Session::findingChanged, &Session::sheetChanged})
            connect(s, signal, this, &Composer::recompute);
    }
    recompute();
}

Composer::~Composer() = default;

void Composer::setDraft(ChatDraft *draft)
{
    if (m_draft == draft)
        return;
    // Without this, edits to the former draft would still trigger recompute, and setting the same
    // draft again later would connect it twice.
    for (const auto &connection : std::as_const(m_draftConnections))
        disconnect(connection);
    m_draftConnections.clear();
    m_draft = draft;
    if (draft)
        for (auto signal : {&ChatDraft::textChanged, &ChatDraft::agentIDChanged, &ChatDraft::modelIDChanged,
                            &ChatDraft::effortChanged, &ChatDraft::refChanged, &ChatDraft::skillChanged,
                            &ChatDraft::sharedChanged, &ChatDraft::sendingChanged, &ChatDraft::filesChanged})
            m_draftConnections.append(connect(draft, signal, this, &Composer::recompute));
    // Handlers of draftChanged still read values derived from the former draft; the new ones
    // follow with changed.
    emit draftChanged();
    recompute();
}

void Composer::setInline(bool value)
{
    if (m_inline == value)
        return;
    m_inline = value;
    emit hostChanged();
    // The placeholder depends on this flag. The skillsBelow setter needs no such call because no
    // derived value reads that flag.
    recompute();
}

void Composer::setSkillsBelow(bool value)
{
    if (m_skillsBelow == value)
        return;
    m_skillsBelow = value;
    emit hostChanged();
}

void Composer::setEdit(bool value)
{
    if (m_edit == value)
        return;
    m_edit = value;
    emit editChanged();
    recompute();
}

void Composer::setConfirm(bool value)
{
    if (m_confirm == value)
        return;
    m_confirm = value;
    emit confirmChanged();
}

// Derived values ---------------------------------------------------------------------------

void Composer::recompute()
{
    const Session *s = session();
    const ChatDraft *d = m_draft;
    const Item device = s ? s->device() : Item();
    const Item folder = s ? s->folder() : Item();
    const Item current = s ? s->current() : Item();
    const QString thread = s ? s->thread() : QString();

    // In an open chat only the agent that chat runs on is offered; a new chat offers each enabled
    // agent. A draft that names an agent outside this list falls back to the first one.
    Items agents;
    for (const Item &a : device.list(QStringLiteral("agents"))) {
        if (!a.enabled())
            continue;
        if (!thread.isEmpty() && a.id() != current[QStringLiteral("agent")])
            continue;
        agents.append(a);
    }
    const QString agentID = d ? d->agentID() : QString();
    Item agent = at(agents, agentID);
    if (agent.isEmpty() && !agents.isEmpty())
        agent = agents.first();

    const Items models = agent.list(QStringLiteral("models"));
    // The model is picked in this order: the draft's choice, the open chat's model, the first one
    // flagged default or recommended, then the first in the list. Both flags weigh the same, so
    // with A plain, B recommended and C default, B wins. A wanted id that this agent does not list
    // goes through the same fallbacks.
    QString wanted = d ? d->modelID() : QString();
    if (wanted.isEmpty() && !thread.isEmpty())
        wanted = current[QStringLiteral("model")];
    Item model = wanted.isEmpty() ? Item() : at(models, wanted);
    for (const Item &m : models) {
        if (!model.isEmpty())
            break;
        if (m.yes(QStringLiteral("default")) || m.yes(QStringLiteral("recommended")))
            model = m;
    }
    if (model.isEmpty() && !models.isEmpty())
        model = models.first();

    const Item meta = folder.obj(QStringLiteral("meta"));
    // Editing needs three consents at once: the user owns the space, the agent can edit and the
    // folder permits it.
    const bool canEdit = s && s->owner() && agent.yes(QStringLiteral("edit")) && meta.yes(QStringLiteral("edit"));
    const bool images = model.labels(QStringLiteral("modalities")).contains(QStringLiteral("image"));
    // Any record that is not plain text counts as an image here, and one is enough to block
    // sending to a model without image input.
    bool hasImage = false;
    if (d)
        for (const Item &record : d->files())
            if (record[QStringLiteral("type")] != QLatin1String("text/plain"))
                hasImage = true;
    const bool needsVision = !images && hasImage;

    QStringList skills = meta.labels(QStringLiteral("skills"));
    for (const QString &skill : agent.labels(QStringLiteral("skills")))
        skills.append(kCodex + skill);

    // The |= operator does not short-circuit, so later fields are still written after the first
    // difference. With || they would go stale.
    bool changedAny = false;
    changedAny |= update(m_agents, agents, sameItems);
    changedAny |= update(m_agent, agent, sameItem);
    changedAny |= update(m_models, models, sameItems);
    changedAny |= update(m_model, model, sameItem);
    changedAny |= update(m_meta, meta, sameItem);
    changedAny |= update(m_canEdit, canEdit);
    changedAny |= update(m_images, images);
    changedAny |= update(m_needsVision, needsVision);
    changedAny |= update(m_skills, skills);

    // The skill menu's matches.
    QStringList matches;
    const QString text = d ? d->text() : QString();
    // The text is a skill query only as a slash followed by one unbroken word: "/rev" is one,
    // while "/rev now" and "/usr/bin" are ordinary messages.
    bool query = text.startsWith(QLatin1Char('/'));
    for (qsizetype i = 1; query && i < text.size(); ++i)
        if (text.at(i).isSpace() || text.at(i) == QLatin1Char('/'))
            query = false;
    // A dismissal holds for the exact text at which it was made, so one more typed letter brings
    // the menu back.
    if (query && m_dismissedSkillQuery && *m_dismissedSkillQuery == text)
        query = false;
    if (query) {
        // A lone slash offers each skill. Otherwise the typed part may occur anywhere in the name,
        // in either case; the agent prefix is not searched.
        const QString q = text.mid(1);
        for (const QString &skill : skills)
            if (q.isEmpty() || skillName(skill).contains(q, Qt::CaseInsensitive))
                matches.append(skill);
    }
    changedAny |= update(m_skillMatches, matches);

    // Sending is allowed when every test holds, in this order.
    const bool online = device.yes(QStringLiteral("online"));
    const bool missing = meta.yes(QStringLiteral("missing"));
    // Offered matches block sending, since the text is then a query and not a message. This is
    // also why submit looks at the matches first.
    const bool enabled = matches.isEmpty() && d && !d->sending() && s && !s->inProgress() && !s->offline()
        && online && !missing && !model.id().isEmpty() && !text.trimmed().isEmpty() && !needsVision;
    changedAny |= update(m_enabled, enabled);

    QString hint;
    auto l = [s](const char *zh, const char *en) {
        return s ? s->l(QString::fromUtf8(zh), QString::fromUtf8(en)) : QString::fromUtf8(en);
    };
    // The first obstacle to sending wins, so an offline device hides a missing folder. The skill
    // tip is keyed to the chat, or to the project before a chat exists, so it does not flicker
    // between recomputes.
    if (!online)
        hint = l("设备离线", "Device offline");
    else if (missing)
        hint = l("目录不可用", "Folder unavailable");
    else if (model.id().isEmpty())
        hint = l("请在设备端启用 Agent", "Enable an agent on the Mac");
    else if (!skills.isEmpty() && tipShown(thread.isEmpty() ? (s ? s->project() : QString()) : thread))
        hint = l("输入消息，或用 / 调用技能…", "Message or type / to use a skill…");
    else if (m_inline) {
        const QString name = Shell::agentName(agent.id());
        hint = s ? s->l(QStringLiteral("和 ") + name + QStringLiteral(" 说说你想做的事…"),
                        QStringLiteral("Ask ") + name + QStringLiteral(" anything…"))
                 : QStringLiteral("Ask ") + name + QStringLiteral(" anything…");
    } else
        hint = l("输入消息，插入材料，或引用项目文件…", "Message, attach files or add project context…");
    changedAny |= update(m_hint, hint);

    // The menu covers the models of each offered agent, while m_models holds only the chosen
    // one's. Both ids are compared because two agents may list the same model id. The checkmark
    // replaces the photo symbol on the chosen row.
    QVariantList menu;
    for (const Item &a : agents) {
        menu.append(QVariantMap{{"header", true}, {"agent", a.id()}, {"title", Shell::agentName(a.id())}});
        for (const Item &m : a.list(QStringLiteral("models"))) {
            const bool checked = m.id() == model.id() && a.id() == agent.id();
            const QString symbol = checked ? QStringLiteral("checkmark")
                : m.labels(QStringLiteral("modalities")).contains(QStringLiteral("image")) ? QStringLiteral("photo")
                                                                                           : QStringLiteral("text.alignleft");
            menu.append(QVariantMap{{"header", false}, {"agent", a.id()}, {"id", m.id()}, {"title", m.title()}, {"symbol", symbol}});
        }
    }
    changedAny |= update(m_modelMenu, menu);

    QVariantList projects;
    if (s) {
        const Items devices = s->devices();
        for (const Item &p : s->projects()) {
            const QString symbol = p.id() == s->project() ? QStringLiteral("checkmark") : QStringLiteral("folder");
            projects.append(QVariantMap{{"id", p.id()},
                                        {"label", p.title() + QStringLiteral(" · ") + at(devices, p[QStringLiteral("d")]).title()},
                                        {"symbol", symbol}});
        }
    }
    changedAny |= update(m_projectMenu, projects);
    changedAny |= update(m_files, meta.labels(QStringLiteral("files")));
    changedAny |= update(m_efforts, model.labels(QStringLiteral("efforts")));
    // Sharing can be chosen only before a chat exists, outside a personal space and outside a
    // temporary folder.
    const bool shareOffered = s && thread.isEmpty() && !s->personal() && !folder.yes(QStringLiteral("temporary"));
    changedAny |= update(m_shareOffered, shareOffered);

    // Empty parts are dropped before joining. With ref "main", skill "a/review/SKILL.md" and
    // effort "high" the line reads "main · review · high ×"; the closing sign appears only with a
    // skill, which contextAction then removes.
    QStringList parts;
    if (d) {
        parts << d->ref() << skillLabel(d->skill()) << d->effort();
        if (m_edit && canEdit)
            parts << l("允许编辑", "Edit");
        if (d->shared() && thread.isEmpty())
            parts << l("共享", "Shared");
    }
    parts.removeAll(QString());
    QString line = parts.join(QStringLiteral(" · "));
    if (d && !d->skill().isEmpty() && !line.isEmpty())
        line += QStringLiteral(" ×");
    changedAny |= update(m_contextLine, line);

    const bool stopShown = replying(current);
    bool stopEnabled = false;
    if (s) {
        const Items messages = s->messages();
        // Someone who is not the owner may stop a reply only if the last message carries their
        // user id; an empty chat gives them no such right.
        stopEnabled = s->owner()
            || (!messages.isEmpty() && messages.last()[QStringLiteral("u")] == s->user().id());
    }
    changedAny |= update(m_stopShown, stopShown);
    changedAny |= update(m_stopEnabled, stopEnabled);

    if (changedAny)
        emit changed();
}

bool Composer::tipShown(const QString &id)
{
    // An id ending in "1b" reads as 27 and shows the tip, while "1c" reads as 28 and does not. An
    // empty id or a lone sign is refused below.
    const QString tail = id.size() < 2 ? id : id.right(2);
    // An optional sign, then at least one hexadecimal digit; nothing else is a number here
    // (toLongLong alone would also take blanks and a "0x" prefix).
    qsizetype first = tail.startsWith(QLatin1Char('+')) || tail.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (first >= tail.size())
        return false;
    for (qsizetype i = first; i < tail.size(); ++i) {
        const char c = tail.at(i).toLower().toLatin1();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return tail.toLongLong(nullptr, 16) % 3 == 0;
}

// Skills ------------------------------------------------------------------------------------

QString Composer::skillName(const QString &skill)
{
    return skill.startsWith(kCodex) ? skill.mid(kCodex.size()) : skill;
}

QString Composer::skillLabel(const QString &skill)
{
    // For example, "tools/review/SKILL.md" gives "review" and "notes/plan.md" gives "plan". A bare
    // "SKILL.md" has no folder to be named after, so it becomes "SKILL". An agent skill is not
    // treated as a path.
    if (skill.isEmpty())
        return skill;
    if (skill.startsWith(kCodex))
        return skillName(skill);
    const QString name = lastComponent(skill);
    const QString lower = name.toLower();
    const QString rest = withoutLastComponent(skill);
    if (lower == QLatin1String("skill.md") && !rest.isEmpty())
        return lastComponent(rest);
    if (lower.endsWith(QLatin1String(".md")))
        return name.left(name.size() - 3);
    return name;
}

QString Composer::currentSkill() const
{
    // The highlight is checked on reading, so recompute may drop a skill from the matches without
    // having to clear it.
    if (m_highlightedSkill && m_skillMatches.contains(*m_highlightedSkill))
        return *m_highlightedSkill;
    return m_skillMatches.isEmpty() ? QString() : m_skillMatches.first();
}

void Composer::chooseSkill(const QString &skill)
{
    if (!m_draft)
        return;
    m_draft->setSkill(skill);
    // The text held only the slash query, so it is emptied, which also closes the menu. The
    // request id goes too because the body is now a different one.
    m_draft->setText({});
    m_draft->setRequestID({});
    emit focusText();
}

void Composer::moveSkill(int step)
{
    const qsizetype n = m_skillMatches.size();
    if (n == 0)
        return;
    qsizetype i = m_skillMatches.indexOf(currentSkill());
    if (i < 0)
        i = 0;
    // Adding n before the second remainder keeps the index from going negative: with three
    // matches, a step of -1 from 0 gives 2.
    const qsizetype next = ((i + step) % n + n) % n;
    m_highlightedSkill = m_skillMatches.at(next);
    // The current skill is computed on reading and not by recompute, so the signal is emitted here
    // directly.
    emit changed();
}

void Composer::selectSkill()
{
    const QString skill = currentSkill();
    if (!skill.isEmpty())
        chooseSkill(skill);
}

void Composer::dismissSkills()
{
    m_dismissedSkillQuery = m_draft ? m_draft->text() : QString();
    recompute();
}

void Composer::highlightSkill(const QString &skill)
{
    // Repeated pointer moves over the same row stop here and emit nothing.
    if (skill == currentSkill() || !m_skillMatches.contains(skill))
        return;
    m_highlightedSkill = skill;
    emit changed();
}

void Composer::textEdited()
{
    // Read before the resets below. Without a dismissal or highlight there is nothing to redo, as
    // the draft's own text signal already leads to recompute.
    const bool had = m_dismissedSkillQuery || m_highlightedSkill;
    m_dismissedSkillQuery.reset();
    m_highlightedSkill.reset();
    if (had)
        recompute();
}

// Sending ----------------------------------------------------------------------------------

QJsonObject Composer::body() const
{
    const Session *s = session();
    const ChatDraft *d = m_draft;
    if (!s || !d)
        return {};
    QJsonArray files;
    // Only these three fields of a record go out; its local id stays behind.
    for (const Item &record : d->files()) {
        files.append(QJsonObject{{QStringLiteral("type"), record[QStringLiteral("type")]},
                                 {QStringLiteral("name"), record[QStringLiteral("name")]},
                                 {QStringLiteral("data"), record[QStringLiteral("data")]}});
    }
    // The agent and model sent are the resolved ones the user sees, not the draft's raw choice. A
    // shared flag is dropped in a temporary folder, and edit mode falls back to read when editing
    // is no longer permitted.
    const bool temporary = s->folder().yes(QStringLiteral("temporary"));
    return QJsonObject{
        {QStringLiteral("id"), d->requestID()},
        {QStringLiteral("t"), s->thread()},
        {QStringLiteral("p"), s->project()},
        {QStringLiteral("agent"), m_agent.id()},
        {QStringLiteral("model"), m_model.id()},
        {QStringLiteral("q"), d->text()},
        {QStringLiteral("shared"), d->shared() && !temporary},
        {QStringLiteral("mode"), m_canEdit && m_edit ? QStringLiteral("edit") : QStringLiteral("read")},
        {QStringLiteral("effort"), d->effort()},
        {QStringLiteral("skill"), d->skill()},
        {QStringLiteral("ref"), d->ref()},
        {QStringLiteral("files"), files},
    };
}

void Composer::requestSend()
{
    if (m_edit && m_canEdit)
        setConfirm(true);
    else
        send();
}

void Composer::send()
{
    Session *s = session();
    if (!m_enabled || !s || !m_draft)
        return;
    // Taken before the request starts, so that deliver can tell whether the user has moved
    // elsewhere by the time the answer comes.
    const Snapshot sent{s->thread(), s->project(), s->space()};
    // Once the draft is sending, recompute clears m_enabled, so a second press returns at the
    // check above.
    m_draft->setSending(true);
    emit blurText();
    QJsonObject out = body();
    const QByteArray digest = digestOf(out);
    // A kept id stands for exactly the body that failed: an edited message is a new request,
    // or the service would take it for a duplicate of one it may already have.
    if (!m_draft->requestID().isEmpty() && !m_draft->requestDigest().isEmpty() && m_draft->requestDigest() != digest)
        m_draft->setRequestID({});
    // An unchanged retry still has its id here and reuses it; a first send or an edited message
    // gets a new one. The body was built before this was settled, so the id is written into it
    // afterwards.
    if (m_draft->requestID().isEmpty())
        m_draft->setRequestID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    out[QStringLiteral("id")] = m_draft->requestID();

    const QPointer<Session> session(s);
    const QPointer<ChatDraft> draft(m_draft.data());
    const QPointer<Composer> composer(this);
    // Copied now because the composer may be gone when deliver needs it.
    const bool inlineHost = m_inline;
    s->work(deliver(session, draft, composer, out, sent, inlineHost, digest));
}

// Outlives the composer on purpose: a send finishes on the draft it sent, which stays in the
// session when the view goes. Each object is checked after the await, since a space change or
// a sign-out drops the draft and a new chat drops the composer.
QCoro::Task<> Composer::deliver(QPointer<Session> session, QPointer<ChatDraft> draft,
                                QPointer<Composer> composer, QJsonObject body, Snapshot sent,
                                bool inlineHost, QByteArray digest)
{
    if (!session)
        co_return;
    Item answer;
    try {
        answer = co_await session->api(QStringLiteral("send"), body);
    } catch (...) {
        // After a failure the text and files stay for another try. The digest is kept beside the
        // request id so that send can recognise an unchanged body, and the rethrow passes the
        // error on to the session.
        if (draft) {
            draft->setSending(false);
            draft->setRequestDigest(digest);
        }
        throw;
    }
    // The message is cleared only once the service has answered. The agent, model and effort stay
    // for the next one.
    if (draft) {
        draft->setRequestID({});
        draft->setRequestDigest({});
        draft->setText({});
        draft->setRef({});
        draft->setSkill({});
        draft->setFiles({});
        draft->setShared(false);
    }
    // Permission to edit covers one message and must be given again.
    if (composer)
        composer->setEdit(false);
    // The chat opens only if the user is still where the message was sent from, so a late answer
    // does not pull them away. A new chat had no thread id in the snapshot, so the one to open
    // comes from the answer.
    if (session && session->space() == sent.space && session->thread() == sent.thread
        && session->project() == sent.project
        && (session->screen() == QLatin1String("chat")
            || (inlineHost && session->screen() == QLatin1String("library"))))
        session->open(sent.project, answer[QStringLiteral("t")]);
    // Cleared last, so the draft accepts no new send until the chat has been opened. The pointer
    // is checked again because opening may have dropped the draft.
    if (draft)
        draft->setSending(false);
}

void Composer::chooseModel(const QString &agentID, const QString &modelID)
{
    if (!m_draft)
        return;
    // Must come before setAgentID, which leads recompute to replace m_agent; the comparison would
    // then find no change and keep a skill the new agent may lack.
    if (agentID != m_agent.id() && m_draft->skill().startsWith(kCodex))
        m_draft->setSkill({});
    m_draft->setAgentID(agentID);
    m_draft->setModelID(modelID);
    // Efforts are listed per model, so the old choice may not exist for the new one.
    m_draft->setEffort({});
    setEdit(false);
}

void Composer::chooseProject(const QString &projectID)
{
    Session *s = session();
    if (s && projectID != s->project())
        s->setProject(projectID);
}

bool Composer::contextAction()
{
    if (!m_draft || m_draft->skill().isEmpty())
        return true;
    m_draft->setSkill({});
    return false;
}

void Composer::removeFile(const QString &id)
{
    if (!m_draft)
        return;
    Items files = m_draft->files();
    files.removeIf([&id](const Item &record) { return record.id() == id; });
    m_draft->setFiles(files);
    // The body has changed, so the next send must not reuse the id of an earlier attempt.
    m_draft->setRequestID({});
}

void Composer::refuseFiles()
{
    if (Session *s = session())
        s->problem(std::make_exception_ptr(Fault(QStringLiteral("file"))));
}

bool Composer::submit()
{
    // An offered skill takes Return first, even when the preference makes Return a line feed. When
    // sending is not allowed the key is swallowed, as false tells the caller to insert nothing.
    if (!m_skillMatches.isEmpty()) {
        chooseSkill(currentSkill());
        return false;
    }
    const Session *s = session();
    if (s && s->prefs()[QStringLiteral("key")] == QLatin1String("mod"))
        return true;
    if (m_enabled)
        requestSend();
    return false;
}

void Composer::stop()
{
    Session *s = session();
    if (!s || !m_stopEnabled)
        return;
    // The reply is identified only by the open chat's thread id.
    s->act(QStringLiteral("cancel"), QJsonObject{{QStringLiteral("t"), s->thread()}});
}
