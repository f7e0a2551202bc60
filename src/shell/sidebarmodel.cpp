#include "sidebarmodel.h"

#include "core/itemlistmodel.h"
#include "core/session.h"
#include "shell.h"

namespace {

const QString kKind = QStringLiteral("kind");

QJsonObject heading(const QString &group, const QString &title)
{
    return {{kKind, QStringLiteral("heading")}, {QStringLiteral("id"), group}, {QStringLiteral("title"), title}};
}

QJsonObject chatRow(const Item &chat, const QString &id)
{
    return {{kKind, QStringLiteral("chat")}, {QStringLiteral("id"), id}, {QStringLiteral("chat"), chat.fields()}};
}

const QString kHeadingKey = QStringLiteral("h/");
const QString kProjectKey = QStringLiteral("p/");
const QString kChatKey = QStringLiteral("t/");

// Rows of different kinds may share an id: a kind prefix keeps their keys apart. Rows built
// here come with their keys; this keys rows given any other way.
QString kindKey(const Item &row)
{
    const QString kind = row[kKind];
    return (kind == QLatin1String("heading") ? kHeadingKey : kind == QLatin1String("project") ? kProjectKey : kChatKey)
        + row.id();
}

} // namespace

SidebarModel::SidebarModel(QObject *parent)
    : Controller(parent), m_rows(new ItemListModel(this)), m_blocks(new ItemListModel(this)),
      m_tree(new ItemListModel(this))
{
    m_rows->setKeyFunction(kindKey);
    m_tree->setKeyFunction(kindKey);
    follow(&SidebarModel::sync, {&Session::derivedChanged, &Session::screenChanged});
    sync();
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::setSession(Session *session)
{
    Controller::setSession(session);
    follow(&SidebarModel::sync, {&Session::derivedChanged, &Session::screenChanged});
    sync();
}

QStringList SidebarModel::toggledFold(const QStringList &folded, const QString &projectId)
{
    QStringList out = folded;
    if (folded.contains(projectId))
        out.removeAll(projectId);
    else
        out.prepend(projectId);
    return out;
}

Item SidebarModel::blockOf(const Session &s, const Item &project, const Items &chats, const QStringList &folded,
                           const Items &devices)
{
    const QString id = project.id();
    const bool temporary = project.yes(QStringLiteral("temporary"));
    const bool open = !folded.contains(id);
    const bool hasChats = !chats.isEmpty();
    const QString device = at(devices, project[QStringLiteral("d")]).title();
    return Item(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), project.title()},
        {QStringLiteral("p"), project.fields()},
        {QStringLiteral("count"), hasChats ? QString::number(chats.size()) : QString()},
        {QStringLiteral("hasChats"), hasChats},
        {QStringLiteral("open"), open},
        {QStringLiteral("expanded"), open && hasChats},
        {QStringLiteral("chevron"), open && hasChats ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")},
        {QStringLiteral("temporary"), temporary},
        {QStringLiteral("tooltip"), device + QStringLiteral(" · ") + project.title()},
        {QStringLiteral("plusIcon"), temporary ? QStringLiteral("folder.badge.plus") : QStringLiteral("plus")},
        {QStringLiteral("plusTip"), temporary ? s.l(QStringLiteral("创建项目"), QStringLiteral("Create project"))
                                              : s.l(QStringLiteral("新会话"), QStringLiteral("New chat"))},
    });
}

Items SidebarModel::chatsIn(const Items &ordered, const QString &projectId) const
{
    Items out;
    for (const Item &chat : ordered) {
        if (chat[QStringLiteral("p")] == projectId)
            out.append(chat);
    }
    return out;
}

void SidebarModel::sync()
{
    Session *s = session();
    if (!s || !followChanges(*s))
        rebuildRows(s);

    m_noChats = !s || s->chats().isEmpty();
    m_noProjects = !s || s->projects().isEmpty();
    emit changed();
    const auto update = [this](QVariantList &field, const QVariantList &now, void (SidebarModel::*signal)()) {
        if (field == now)
            return;
        field = now;
        emit(this->*signal)();
    };
    update(m_screens, screensNow(), &SidebarModel::screensChanged);
    update(m_footer, footerNow(), &SidebarModel::footerChanged);
    update(m_spaces, spacesNow(), &SidebarModel::spacesChanged);
}

bool SidebarModel::followChanges(const Session &s)
{
    const StateChanges &changes = s.stateChanges();
    const RowSource::Follow follow = m_source.follow(changes, s.prefs(), s.lang());
    if (follow == RowSource::Follow::Rebuild)
        return false;
    m_source.followed(changes);
    if (follow == RowSource::Follow::Unchanged)
        return true;
    // Each changed chat's row in each list that shows it, its place and key unchanged.
    QList<std::pair<int, Item>> recentRows, treeRows;
    QHash<ItemListModel *, QList<std::pair<int, Item>>> projectRows;
    for (const Item &chat : changes.changed) {
        const QString id = chat.id();
        const QString key = kChatKey + id;
        for (auto [list, rows] : {std::pair{m_rows, &recentRows}, std::pair{m_tree, &treeRows}}) {
            if (auto row = RowSource::withChat(*list, key, chat))
                rows->append(std::move(*row));
        }
        if (m_chats.isEmpty())
            continue; // no view asked for a project's own list
        if (ItemListModel *model = m_chats.value(chat[QStringLiteral("p")])) {
            if (const int row = model->indexOf(id); row >= 0)
                projectRows[model].append({row, chat});
        }
    }
    // Every row here shows a record the change set found different.
    constexpr auto differ = ItemListModel::Contents::Differ;
    m_rows->updateRows(std::move(recentRows), differ);
    m_tree->updateRows(std::move(treeRows), differ);
    for (auto it = projectRows.begin(); it != projectRows.end(); ++it)
        it.key()->updateRows(std::move(it.value()), differ);
    return true;
}

void SidebarModel::rebuildRows(Session *s)
{
    const Item prefs = s ? s->prefs() : Item();
    const bool recent = prefs.yes(QStringLiteral("recent"));
    m_source.built(s ? s->stateChanges() : StateChanges(), prefs, s ? s->lang() : QString());

    // Only the list on show is kept: the other stays empty until the preference switches
    // to it (each costs an ordering of every chat of the space).
    // Recent list: pinned group, then the others, each in the saved recent order.
    Items rows;
    QStringList rowKeys;
    if (s && recent) {
        const Items chats = s->orderedChats(QStringLiteral("recentOrder"));
        const QStringList pinList = prefs.labels(QStringLiteral("pins"));
        const QSet<QString> pins(pinList.cbegin(), pinList.cend());
        Items pinned, others;
        for (const Item &chat : chats)
            (pins.contains(chat.id()) ? pinned : others).append(chat);
        const auto group = [&](const Items &members, const QString &id, const QString &title) {
            if (members.isEmpty())
                return;
            rows.append(Item(heading(id, title)));
            rowKeys.append(kHeadingKey + id);
            for (const Item &chat : members) {
                const QString chatId = chat.id();
                rows.append(Item(chatRow(chat, chatId)));
                rowKeys.append(kChatKey + chatId);
            }
        };
        group(pinned, QStringLiteral("pinned"), s->l(QStringLiteral("已置顶"), QStringLiteral("Pinned")));
        group(others, QStringLiteral("recent"), s->l(QStringLiteral("最近"), QStringLiteral("Recent")));
    }
    m_rows->setItems(rows, rowKeys);

    // Project tree: every project in the saved project order, with its chats.
    Items blocks;
    Items tree;
    QStringList treeKeys;
    QSet<QString> seen;
    const Items projects = s ? s->projects() : Items();
    // The tree when shown; the chats of the projects someone asked for (chatsOf) always.
    if (s && (!recent || !m_chats.isEmpty())) {
        // One pass over the chats, not one per project.
        QHash<QString, Items> chatsByProject;
        for (const Item &chat : s->orderedChats(QStringLiteral("threadOrder")))
            chatsByProject[chat[QStringLiteral("p")]].append(chat);
        const QStringList folded = prefs.labels(QStringLiteral("folded"));
        const Items devices = s->devices();
        for (const Item &project : projects) {
            const QString projectId = project.id();
            const Items chats = chatsByProject.value(projectId);
            seen.insert(projectId);
            if (ItemListModel *model = m_chats.value(projectId))
                model->setItems(chats);
            if (recent)
                continue;
            const Item block = blockOf(*s, project, chats, folded, devices);
            blocks.append(block);
            const bool expanded = block.yes(QStringLiteral("expanded"));
            QJsonObject row = block.fields();
            row.insert(kKind, QStringLiteral("project"));
            row.insert(QStringLiteral("shown"), expanded ? int(chats.size()) : 0);
            tree.append(Item(row));
            treeKeys.append(kProjectKey + projectId);
            for (qsizetype i = 0; expanded && i < chats.size(); ++i) {
                const QString chatId = chats[i].id();
                QJsonObject chat = chatRow(chats[i], chatId);
                chat.insert(QStringLiteral("project"), projectId);
                chat.insert(QStringLiteral("first"), i == 0);
                chat.insert(QStringLiteral("last"), i == chats.size() - 1);
                tree.append(Item(chat));
                treeKeys.append(kChatKey + chatId);
            }
        }
    }
    m_blocks->setItems(blocks);
    m_tree->setItems(tree, treeKeys);
    for (auto it = m_chats.begin(); it != m_chats.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = m_chats.erase(it);
    }

    m_recent = recent;
}

ItemListModel *SidebarModel::chatsOf(const QString &projectId)
{
    if (ItemListModel *model = m_chats.value(projectId))
        return model;
    Session *s = session();
    if (!s || at(s->projects(), projectId).id().isEmpty())
        return nullptr;
    auto *model = new ItemListModel(this);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    model->setItems(chatsIn(s->orderedChats(QStringLiteral("threadOrder")), projectId));
    m_chats.insert(projectId, model);
    return model;
}

QString SidebarModel::noChatsText() const
{
    return session() ? session()->l(QStringLiteral("暂无会话"), QStringLiteral("No conversations")) : QString();
}

QString SidebarModel::addTitle() const
{
    if (!session())
        return {};
    return session()->owner() ? session()->l(QStringLiteral("接入项目"), QStringLiteral("Add a project"))
                              : session()->l(QStringLiteral("申请访问"), QStringLiteral("Request access"));
}

QVariantList SidebarModel::screensNow() const
{
    QVariantList out;
    if (!session())
        return out;
    const auto all = Shell::sections(session()->lang());
    for (qsizetype i = 0; i < 2 && i < all.size(); ++i) {
        out.append(QVariantMap{{"key", all[i].key}, {"icon", all[i].symbol}, {"title", all[i].title},
                               {"selected", session()->screen() == all[i].key}});
    }
    return out;
}

QVariantList SidebarModel::footerNow() const
{
    QVariantList out;
    Session *s = session();
    if (!s)
        return out;
    const auto all = Shell::sections(s->lang());
    const Item state = s->state();
    for (qsizetype i = 2; i < all.size(); ++i) {
        const QString key = all[i].key;
        QString tip = all[i].title;
        if (key == QLatin1String("devices"))
            tip += QStringLiteral(" · ") + QString::number(s->devices().size());
        const bool badge = key == QLatin1String("team")
            && (!state.list(QStringLiteral("requests")).isEmpty() || !state.list(QStringLiteral("alerts")).isEmpty());
        out.append(QVariantMap{{"key", key}, {"icon", all[i].symbol}, {"title", all[i].title}, {"tip", tip},
                               {"badge", badge}, {"selected", s->screen() == key}});
    }
    return out;
}

QVariantList SidebarModel::spacesNow() const
{
    QVariantList out;
    Session *s = session();
    if (!s)
        return out;
    for (const Item &space : s->state().list(QStringLiteral("spaces"))) {
        const QString title = space.yes(QStringLiteral("personal"))
            ? s->l(QStringLiteral("个人空间"), QStringLiteral("Personal"))
            : space.title();
        out.append(QVariantMap{{"id", space.id()}, {"title", title}, {"current", space.id() == s->space()}});
    }
    return out;
}

QString SidebarModel::handle() const { return session() ? Shell::handle(session()->user()) : QString(); }

QString SidebarModel::avatar() const
{
    const QString h = handle();
    // One character as a person sees it: keep a surrogate pair whole.
    const qsizetype length = !h.isEmpty() && h.at(0).isHighSurrogate() ? 2 : 1;
    return h.left(length).toUpper();
}

QString SidebarModel::email() const
{
    return session() ? session()->user()[QStringLiteral("email")] : QString();
}

bool SidebarModel::accountSelected() const
{
    return session() && session()->screen() == QLatin1String("account");
}

void SidebarModel::hover(const QString &rowId, bool inside)
{
    if (inside) {
        if (m_hoveredRow == rowId)
            return;
        m_hoveredRow = rowId;
    } else {
        if (m_hoveredRow != rowId || rowId.isEmpty())
            return;
        m_hoveredRow.clear();
    }
    emit hoveredRowChanged();
}

void SidebarModel::activate(const QString &projectId)
{
    Session *s = session();
    if (!s)
        return;
    const Items chats = chatsIn(s->orderedChats(QStringLiteral("threadOrder")), projectId);
    if (chats.isEmpty()) {
        s->open(projectId, QString());
        return;
    }
    s->pref(QStringLiteral("folded"), toggledFold(s->prefs().labels(QStringLiteral("folded")), projectId));
}

void SidebarModel::plus(const QString &projectId)
{
    Session *s = session();
    if (!s)
        return;
    if (at(s->projects(), projectId).yes(QStringLiteral("temporary")))
        s->setSheet(QStringLiteral("promote:") + projectId);
    else
        s->open(projectId, QString());
}

void SidebarModel::addProject()
{
    Session *s = session();
    if (!s)
        return;
    if (s->owner())
        s->setSheet(QStringLiteral("bind"));
    else
        s->show(QStringLiteral("team"));
}
