/*
 * Backs the devices, usage, team and account pages: titles, header buttons, device cards, team
 * lists and the actions behind them. Session signals lead to sync(), which compares the parts of
 * the document it depends on with the last ones seen and rebuilds only the lists concerned. Most
 * actions go straight to the session as a sheet to open or a request to send. Unbinding and
 * revoking take two steps instead: ask() stores the pending action, then confirm() sends it or
 * cancel() drops it. Per-device models are created on first demand and kept from then on.
 */
#include "inspector.h"

#include "core/session.h"
#include "figures.h"
#include "shell/shell.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>

namespace {
// Each string serves twice: ask() accepts it as the pending path, and confirm() passes it
// unchanged to Session::act() as the action's name. Changing one changes the request that is sent.
const QString kUnbind = QStringLiteral("unbind");
const QString kRevoke = QStringLiteral("revoke");

// Builds one header button. trigger() takes the same key values, so a new key here needs a branch
// there; a button without an icon has an empty symbol.
QVariantMap action(const QString &key, const QString &label, const QString &symbol, bool primary)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("primary"), primary}};
}
} // namespace

Inspector::Inspector(QObject *parent) : Controller(parent)
{
    init();
}

Inspector::Inspector(Session *session, QObject *parent) : Controller(session, parent)
{
    init();
}

Inspector::~Inspector() = default;

// Shared by both constructors. The five lists must exist before sync() runs, because it fills them
// without a null check.
void Inspector::init()
{
    m_devices = new ItemListModel(this);
    m_alerts = new ItemListModel(this);
    m_requests = new ItemListModel(this);
    m_invites = new ItemListModel(this);
    m_members = new ItemListModel(this);
    // Members have no id of their own: two grants to one address are two cards.
    m_members->setKeyField(QStringLiteral("key"));
    // derivedChanged follows every change of the document, the preferences and the language.
    follow(&Inspector::sync, {&Session::derivedChanged, &Session::screenChanged});
    sync();
}

// The locale's name is among the inputs sync() compares, so a locale with another name is enough
// to have the dates rebuilt.
void Inspector::setLocale(const QLocale &locale)
{
    m_locale = locale;
    sync();
}

// Without a session the screen is an empty string, which falls through to the settings title just
// as the account screen does.
QString Inspector::label() const
{
    const Session *s = session();
    const QString screen = s ? s->screen() : QString();
    if (screen == QLatin1String("devices"))
        return l("设备", "Devices");
    if (screen == QLatin1String("usage"))
        return l("算力用量", "Usage");
    if (screen == QLatin1String("team"))
        return l("成员与权限", "Team access");
    return l("设置", "Settings");
}

// Only the account screen is narrow; having no session counts as any other screen.
int Inspector::width() const
{
    const Session *s = session();
    return s && s->screen() == QLatin1String("account") ? 770 : 990;
}

QString Inspector::detail() const
{
    const Session *s = session();
    return s ? detailFor(*s) : QString();
}

// The devices line counts all devices and then those online: with three devices, two of them
// online, the English text ends in " · 2 online". A screen that matches none of the names shows
// the user's email.
QString Inspector::detailFor(const Session &s)
{
    const QString screen = s.screen();
    const QString dot = QStringLiteral(" · ");
    if (screen == QLatin1String("devices")) {
        const Items devices = s.devices();
        qint64 online = 0;
        for (const Item &d : devices)
            online += d.yes(QStringLiteral("online")) ? 1 : 0;
        return s.quantity(devices.size(), QStringLiteral("台设备"), QStringLiteral("device")) + dot
            + QString::number(online) + QLatin1Char(' ') + s.l(QStringLiteral("台在线"), QStringLiteral("online"));
    }
    if (screen == QLatin1String("usage"))
        return s.spaceName() + dot
            + (s.owner() ? s.l(QStringLiteral("空间近 30 天"), QStringLiteral("Space · 30 days"))
                         : s.l(QStringLiteral("个人近 30 天"), QStringLiteral("Personal · 30 days")));
    if (screen == QLatin1String("team"))
        return s.spaceName();
    return s.user()[QStringLiteral("email")];
}

// Returns plain values built from the session alone, so sync() can compare the whole list with the
// previous one. An empty list means the header has no buttons, as for a member on the devices
// screen.
QVariantList Inspector::actionsFor(const Session &s)
{
    const QString screen = s.screen();
    if (screen == QLatin1String("devices")) {
        if (!s.owner())
            return {};
        return {action(QStringLiteral("bind"), s.l(QStringLiteral("接入设备"), QStringLiteral("Connect Mac")),
                       QStringLiteral("plus"), true)};
    }
    if (screen == QLatin1String("team")) {
        QVariantList out{action(QStringLiteral("join"), s.l(QStringLiteral("加入团队"), QStringLiteral("Join team")),
                                QString(), false)};
        // Exactly one primary button follows "join": the owner of a shared space can invite, while
        // everyone else, including the owner of a personal space, is offered a new team.
        if (!s.personal() && s.owner())
            out.append(action(QStringLiteral("invite"), s.l(QStringLiteral("邀请成员"), QStringLiteral("Invite member")),
                              QStringLiteral("person.badge.plus"), true));
        else
            out.append(action(QStringLiteral("create"), s.l(QStringLiteral("创建团队"), QStringLiteral("Create team")),
                              QStringLiteral("plus"), true));
        return out;
    }
    if (screen == QLatin1String("usage"))
        return {action(QStringLiteral("devices"), s.l(QStringLiteral("管理设备"), QStringLiteral("Manage devices")),
                       QStringLiteral("desktopcomputer"), false)};
    return {};
}

void Inspector::trigger(const QString &key)
{
    Session *s = session();
    if (!s)
        return;
    // "devices" switches the screen, whereas the other four keys double as sheet names. An unknown
    // key does nothing.
    if (key == QLatin1String("devices"))
        s->show(key);
    else if (key == QLatin1String("bind") || key == QLatin1String("join") || key == QLatin1String("invite")
             || key == QLatin1String("create"))
        s->setSheet(key);
}

// The titles scopes name, looked up once per document.
class Inspector::ScopeNames
{
public:
    // Copies the titles into hashes up front, so labelling many invites and members costs one
    // lookup each instead of a walk through all devices and projects.
    ScopeNames(const Session &s, const Items &devices, const Items &projects)
        : m_whole(s.l(QStringLiteral("整个空间"), QStringLiteral("Entire space")))
    {
        // The first record of an id wins.
        for (const Item &p : projects)
            if (!m_projects.contains(p.id()))
                m_projects.insert(p.id(), p.title());
        // insert() replaces an existing value, so without the contains() test the last duplicate
        // would win.
        for (const Item &d : devices)
            if (!m_devices.contains(d.id()))
                m_devices.insert(d.id(), d.title());
    }
    // "*" stands for the whole space. Otherwise a device title goes before a project title, and a
    // scope that matches neither gives an empty string.
    QString label(const QString &scope) const
    {
        if (scope == QLatin1String("*"))
            return m_whole;
        const QString device = m_devices.value(scope);
        return device.isEmpty() ? m_projects.value(scope) : device;
    }

private:
    QString m_whole;
    QHash<QString, QString> m_devices;
    QHash<QString, QString> m_projects;
};

// Builds both tables for a single lookup. Code that labels several scopes should hold on to one
// ScopeNames, as syncTeam() does.
QString Inspector::scopeLabel(const Session &s, const QString &scope)
{
    return ScopeNames(s, s.devices(), s.projects()).label(scope);
}

QString Inspector::avatarInitial(const QString &email)
{
    if (email.isEmpty())
        return {};
    // Cutting at a grapheme boundary keeps a letter and its combining marks, or a surrogate pair,
    // in one piece, where left(1) could split them. If no boundary is found, the whole string is
    // used.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, email);
    const qsizetype end = graphemes.toNextBoundary();
    return email.left(end > 0 ? end : email.size()).toUpper();
}

QString Inspector::email() const
{
    const Session *s = session();
    return s ? s->user()[QStringLiteral("email")] : QString();
}

// Without a session this answers "Member", the role with fewer rights.
QString Inspector::role() const
{
    const Session *s = session();
    return s && s->owner() ? l("管理员", "Owner") : l("成员", "Member");
}

// "none" covers both a missing session and a personal space. "owner" matches the condition under
// which syncTeam() fills its lists.
QString Inspector::teamMode() const
{
    const Session *s = session();
    if (!s || s->personal())
        return QStringLiteral("none");
    return s->owner() ? QStringLiteral("owner") : QStringLiteral("request");
}

// Follows the pending action set by ask(). Any value other than unbind, including none at all,
// gives the revoke text.
QString Inspector::confirmTitle() const
{
    if (m_dangerous == kUnbind)
        return l("解绑并删除服务端会话与附件？Mac 原文件保留",
                 "Unbind and delete chats and attachments from the relay? Local files stay on Mac");
    return l("撤销访问", "Revoke access");
}

// Creates the device's model on first request and returns the same pointer afterwards. An id the
// session does not know gets an empty model.
ItemListModel *Inspector::agentsOf(const QString &deviceId)
{
    // This reference into the hash has to stay valid across syncDevices(), which therefore must
    // not insert into m_agents.
    ItemListModel *&model = m_agents[deviceId];
    if (!model) {
        model = new ItemListModel(this);
        // Keeps the QML engine's garbage collector from deleting a model that the hash still
        // points to.
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        // The new pointer is already in the hash, so syncDevices() finds it and fills it before
        // the caller sees it. Waiting for sync() would not do, as unchanged inputs make it skip
        // the devices.
        if (const Session *s = session())
            syncDevices(*s, s->devices(), s->projects());
    }
    return model;
}

// Same scheme as agentsOf(), with m_projects as the hash that must not grow during syncDevices().
ItemListModel *Inspector::projectsOf(const QString &deviceId)
{
    ItemListModel *&model = m_projects[deviceId];
    if (!model) {
        model = new ItemListModel(this);
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        if (const Session *s = session())
            syncDevices(*s, s->devices(), s->projects());
    }
    return model;
}

void Inspector::toggle(const QString &deviceId)
{
    // remove() reports whether the id was present, so one call both tests and closes an open card.
    if (!m_expanded.remove(deviceId))
        m_expanded.insert(deviceId);
    // The expanded set is not among the inputs sync() compares, so the cards are rebuilt directly.
    if (const Session *s = session())
        syncDevices(*s, s->devices(), s->projects());
}

// The id after the colon marks an existing device; plain "bind" from trigger() opens the sheet for
// connecting a new one.
void Inspector::manage(const QString &deviceId)
{
    if (Session *s = session())
        s->setSheet(QStringLiteral("bind:") + deviceId);
}

void Inspector::refreshDevice(const QString &deviceId)
{
    Session *s = session();
    if (!s)
        return;
    s->act(QStringLiteral("refresh"), {{QStringLiteral("d"), deviceId}});
    // Said at once, whatever the relay answers.
    s->flash(l("刷新请求已提交", "Refresh requested"));
}

// Passes an empty string where HomeModel::open() hands over a chat id, so no particular chat is
// named.
void Inspector::openProject(const QString &projectId)
{
    if (Session *s = session())
        s->open(projectId, QString());
}

void Inspector::requestAccess()
{
    if (Session *s = session())
        s->setSheet(QStringLiteral("request"));
}

void Inspector::dismiss(const QString &alertId)
{
    if (Session *s = session())
        s->act(QStringLiteral("dismiss"), {{QStringLiteral("id"), alertId}});
}

// Approving goes through a sheet that receives the user, whereas deny() has nothing more to settle
// and sends its decision at once.
void Inspector::approve(const QString &user)
{
    if (Session *s = session())
        s->setSheet(QStringLiteral("decide:") + user);
}

void Inspector::deny(const QString &user)
{
    if (Session *s = session())
        s->act(QStringLiteral("decide"), {{QStringLiteral("u"), user}, {QStringLiteral("allow"), false}});
}

void Inspector::withdraw(const QString &inviteId)
{
    if (Session *s = session())
        s->act(QStringLiteral("withdraw"), {{QStringLiteral("id"), inviteId}});
}

void Inspector::grant(const QString &user)
{
    if (Session *s = session())
        s->setSheet(QStringLiteral("grant:") + user);
}

// Only the two confirmable actions are accepted, and other paths leave the pending state alone. A
// second call replaces the first, and both fields are set before the signal so that a handler sees
// a matching pair.
void Inspector::ask(const QString &path, const QString &target)
{
    if (path != kUnbind && path != kRevoke)
        return;
    m_target = target;
    m_dangerous = path;
    emit dangerousChanged();
}

void Inspector::confirm()
{
    Session *s = session();
    if (m_dangerous.isEmpty())
        return;
    // The path is copied and the pending state cleared before anything is sent, so a second
    // confirm() returns early and the request goes out once. Without a session the pending action
    // is dropped unsent.
    const QString path = m_dangerous;
    m_dangerous.clear();
    emit dangerousChanged();
    // The target's key depends on the action: a device goes under "d", a user under "u".
    if (s)
        s->act(path, {{path == kUnbind ? QStringLiteral("d") : QStringLiteral("u"), m_target}});
}

// Stays silent when nothing is pending. m_target keeps its old value, which does no harm because
// confirm() reads it only after ask() has set both fields again.
void Inspector::cancel()
{
    if (m_dangerous.isEmpty())
        return;
    m_dangerous.clear();
    emit dangerousChanged();
}

void Inspector::pull()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    pullTask();
}

QCoro::Task<> Inspector::pullTask()
{
    Session *s = session();
    if (!s)
        co_return;
    try {
        // Nothing after this await touches a member. The catch takes every exception because
        // pull() discards the task, leaving no caller to receive one.
        co_await lifetime()(s->refresh(lifetime().token()));
    } catch (...) {
        // The polling loop reports being offline on its own.
    }
}

void Inspector::sync()
{
    const Session *s = session();
    if (!s)
        return;
    // Checked on every call, outside the input comparison below, because the buttons also depend
    // on the screen, which is not part of those inputs.
    const QVariantList actions = actionsFor(*s);
    if (actions != m_actions) {
        m_actions = actions;
        emit actionsChanged();
    }
    // The lists are redone only when what they read changed: most documents move a chat.
    const QJsonObject &doc = s->state().fields();
    // The project order and the language count as inputs, so a reordering or a language switch
    // alone rebuilds the cards, whose texts are stored already translated.
    const QJsonValue order = s->prefs().fields().value(QStringLiteral("projectOrder"));
    const QString texts = s->lang() + m_locale.name();
    const QJsonArray deviceInputs{doc.value(QStringLiteral("devices")), doc.value(QStringLiteral("projects")), order, texts};
    // Contains deviceInputs as its first element, so a renamed device or project redoes the team
    // lists too; their scope labels show those titles.
    const QJsonArray teamInputs{deviceInputs, doc.value(QStringLiteral("alerts")), doc.value(QStringLiteral("requests")),
                                doc.value(QStringLiteral("invites")), doc.value(QStringLiteral("members")),
                                doc.value(QStringLiteral("spaces")), doc.value(QStringLiteral("owner")), s->space()};
    if (deviceInputs != m_deviceInputs || teamInputs != m_teamInputs) {
        // Fetched once and shared by both rebuilds. On the first run the stored arrays are still
        // empty, so both functions run.
        const Items devices = s->devices();
        const Items projects = s->projects();
        if (deviceInputs != m_deviceInputs)
            syncDevices(*s, devices, projects);
        if (teamInputs != m_teamInputs)
            syncTeam(*s, devices, projects);
        m_deviceInputs = deviceInputs;
        m_teamInputs = teamInputs;
    }
    // Emitted on every pass: label(), detail(), role() and the like are worked out on each call,
    // so there is no earlier value to compare with.
    emit changed();
}

void Inspector::syncDevices(const Session &s, const Items &devices, const Items &projects)
{
    // Groups the projects by device in one pass, keeping their order within each device, so the
    // loop below need not search the whole list for every card.
    QHash<QString, Items> projectsOn;
    for (const Item &p : projects)
        projectsOn[p[QStringLiteral("d")]].append(p);

    Items cards;
    for (const Item &device : devices) {
        const QString id = device.id();
        // The card carries only enabled agents, and its summary counts those. agentRows keeps the
        // disabled ones as well, with "Off" in place of the number of models, which is why "count"
        // is text.
        QJsonArray enabled;
        Items agentRows;
        for (const Item &agent : device.list(QStringLiteral("agents"))) {
            const QString name = Shell::agentName(agent.id());
            if (agent.enabled())
                enabled.append(QJsonObject{{QStringLiteral("id"), agent.id()}, {QStringLiteral("name"), name}});
            QJsonArray models;
            const Items modelList = agent.list(QStringLiteral("models"));
            for (const Item &model : modelList)
                models.append(QJsonObject{
                    {QStringLiteral("id"), model.id()},
                    {QStringLiteral("title"), model.title()},
                    {QStringLiteral("photo"), model.labels(QStringLiteral("modalities")).contains(QStringLiteral("image"))}});
            agentRows.append(Item(QJsonObject{
                {QStringLiteral("id"), agent.id()},
                {QStringLiteral("name"), name},
                {QStringLiteral("count"), agent.yes(QStringLiteral("enabled")) ? QString::number(modelList.size())
                                                                              : s.l(QStringLiteral("未启用"), QStringLiteral("Off"))},
                {QStringLiteral("models"), models}}));
        }
        const Items mine = projectsOn.value(id);
        cards.append(Item(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("title"), device.title()},
            {QStringLiteral("online"), device.yes(QStringLiteral("online"))},
            {QStringLiteral("summary"), s.quantity(enabled.size(), QStringLiteral("Agent"), QStringLiteral("agent"))
                                            + QStringLiteral(" · ")
                                            + s.quantity(mine.size(), QStringLiteral("个项目"), QStringLiteral("project"))},
            {QStringLiteral("agents"), enabled},
            {QStringLiteral("open"), m_expanded.contains(id)}}));
        // value() does not insert, so only models already requested through agentsOf() are filled.
        // Using operator[] would add null entries that the clean-up loop at the end dereferences,
        // and could move the slot agentsOf() still refers to.
        if (ItemListModel *model = m_agents.value(id))
            model->setItems(agentRows);
        if (ItemListModel *model = m_projects.value(id)) {
            Items rows;
            for (const Item &p : mine) {
                // An unavailable directory replaces the file count, so it does not look like an
                // empty project.
                const Item meta = p.obj(QStringLiteral("meta"));
                rows.append(Item(QJsonObject{
                    {QStringLiteral("id"), p.id()},
                    {QStringLiteral("title"), p.title()},
                    {QStringLiteral("files"), meta.yes(QStringLiteral("missing"))
                                                  ? s.l(QStringLiteral("目录不可用"), QStringLiteral("Unavailable"))
                                                  : s.quantity(meta.labels(QStringLiteral("files")).size(),
                                                               QStringLiteral("个文件"), QStringLiteral("file"))},
                    {QStringLiteral("p"), p.fields()}}));
            }
            model->setItems(rows);
        }
    }
    // Set after the per-device models, so that they already hold rows from the same document when
    // the cards change.
    m_devices->setItems(cards);
    // Cards of devices that left keep their models, emptied.
    for (auto it = m_agents.cbegin(); it != m_agents.cend(); ++it)
        if (at(devices, it.key()).isEmpty())
            it.value()->setItems({});
    // The entries stay because pointers from projectsOf() may still be in use. If the device
    // returns, the loop above refills the same model.
    for (auto it = m_projects.cbegin(); it != m_projects.cend(); ++it)
        if (at(devices, it.key()).isEmpty())
            it.value()->setItems({});
}

void Inspector::syncTeam(const Session &s, const Items &devices, const Items &projects)
{
    const Item state = s.state();
    // Only the owner of a shared space gets team lists. For anyone else the four lists stay empty,
    // yet they are still handed over below.
    const bool lists = !s.personal() && s.owner();
    Items alerts, requests, invites, members;
    if (lists) {
        // One table serves both invites and members.
        const ScopeNames scopes(s, devices, projects);
        for (const Item &a : state.list(QStringLiteral("alerts")))
            alerts.append(Item(QJsonObject{{QStringLiteral("id"), a.id()},
                                           {QStringLiteral("email"), a[QStringLiteral("email")]},
                                           {QStringLiteral("when"), figures::shortDateTime(a.num(QStringLiteral("created")), m_locale)}}));
        // "u" is carried beside the id because approve() and deny() work on a user, not on a
        // request.
        for (const Item &r : state.list(QStringLiteral("requests")))
            requests.append(Item(QJsonObject{{QStringLiteral("id"), r.id()},
                                             {QStringLiteral("email"), r[QStringLiteral("email")]},
                                             {QStringLiteral("note"), r[QStringLiteral("note")]},
                                             {QStringLiteral("u"), r[QStringLiteral("u")]}}));
        // The scope is stored as its title, and a scope whose device or project is gone shows as
        // empty text.
        for (const Item &i : state.list(QStringLiteral("invites")))
            invites.append(Item(QJsonObject{{QStringLiteral("id"), i.id()},
                                            {QStringLiteral("email"), i[QStringLiteral("email")]},
                                            {QStringLiteral("scope"), scopes.label(i[QStringLiteral("scope")])}}));
        const Items memberList = state.list(QStringLiteral("members"));
        // The key is the position, so two grants to one user get "0" and "1". It shifts when an
        // earlier member leaves and must not be used to identify a person; "u" does that.
        for (qsizetype n = 0; n < memberList.size(); ++n) {
            const Item &m = memberList.at(n);
            members.append(Item(QJsonObject{{QStringLiteral("key"), QString::number(n)},
                                            {QStringLiteral("email"), m[QStringLiteral("email")]},
                                            {QStringLiteral("scope"), scopes.label(m[QStringLiteral("scope")])},
                                            {QStringLiteral("u"), m[QStringLiteral("u")]}}));
        }
    }
    // Set even when empty, so that cards disappear once the user changes to a space they do not
    // own.
    m_alerts->setItems(alerts);
    m_requests->setItems(requests);
    m_invites->setItems(invites);
    m_members->setItems(members);
}
