/*
 * Turns the session's projects, chats and preferences into the sidebar's list models and its
 * screen, footer and space entries. Each sync() tries three ways in turn: take rows planned on the
 * document worker, patch the rows of changed chats, or rebuild everything. Full builds on either
 * thread go through build(), fed by a Source, so both follow the same rules. m_source records what
 * the lists were made from and has to move together with them, because patches and prepared rows
 * are judged against it. The click handlers activate(), plus() and addProject() only call the
 * session.
 */
#include "sidebarmodel.h"

#include "core/itemlistmodel.h"
#include "core/preferences.h"
#include "core/session.h"
#include "core/texts.h"
#include "shell.h"

#include <algorithm>

namespace {

const QString kKind = QStringLiteral("kind");

QJsonObject heading(const QString &group, const QString &title)
{
    return {{kKind, QStringLiteral("heading")}, {QStringLiteral("id"), group}, {QStringLiteral("title"), title}};
}

// A chat's row: `shape`, a row of the list with other values, takes its id and record. A copy
// of a row changed in two values costs a fifth of a row built field by field.
QJsonObject chatRow(QJsonObject shape, const Item &chat, const QString &id)
{
    // `shape` comes by value and insert() replaces what is under an existing key, so the caller's
    // row stays a blank template for the next chat.
    shape.insert(QStringLiteral("id"), id);
    shape.insert(QStringLiteral("chat"), chat.fields());
    return shape;
}

// build() writes these prefixes, kindKey() derives them and changedChatRows() searches by them.
// The three must agree, or a changed chat's row is not found.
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

// What the lists are built from, read from the session on the GUI thread or from a
// document's values on the document worker.
struct Source
{
    Item prefs;
    QString lang;
    bool recent = false;
    bool projectLists = false; // the tree, or a project's own list, is asked for
    Items projects;            // in the saved project order
    Items devices;
    Items recentChats; // the saved orders, pinned chats first
    Items threadChats;
};

Source fromSession(const Session &s, bool projectLists)
{
    Source out;
    out.prefs = s.prefs();
    out.lang = s.lang();
    out.recent = out.prefs.yes(QStringLiteral("recent"));
    // While the recent list is on show, the thread order is fetched only if chatsOf() has handed
    // out a project's own list that needs refilling.
    out.projectLists = !out.recent || projectLists;
    out.projects = s.projects();
    out.devices = s.devices();
    if (out.recent)
        out.recentChats = s.orderedChats(QStringLiteral("recentOrder"));
    if (out.projectLists)
        out.threadChats = s.orderedChats(QStringLiteral("threadOrder"));
    return out;
}

Source fromValues(const StateValues &values, const Item &prefs, const QString &lang)
{
    Source out;
    out.prefs = prefs;
    out.lang = lang;
    out.recent = prefs.yes(QStringLiteral("recent"));
    // Lists of single projects are left out here: prepareJob() makes no job while one exists, and
    // takePrepared() refuses the rows if one was asked for in the meantime.
    out.projectLists = !out.recent;
    out.projects = ordered(values.projects, prefs.labels(QStringLiteral("projectOrder")));
    out.devices = values.devices;
    if (out.recent)
        out.recentChats = Preferences::orderedChats(values, prefs, QStringLiteral("recentOrder"));
    else
        out.threadChats = Preferences::orderedChats(values, prefs, QStringLiteral("threadOrder"));
    return out;
}

// The lists' rows with their keys.
struct Built
{
    // Rows and keys run in parallel: key i belongs to row i, here and in the two pairs below.
    // Whatever appends to one list must append to the other.
    Items rows;
    QStringList rowKeys;
    Items blocks;
    QStringList blockKeys;
    Items tree;
    QStringList treeKeys;
    QHash<QString, Items> chatsByProject; // when project lists are asked for
};

Built build(const Source &in)
{
    Built out;
    // Only the list on show is kept: the other stays empty until the preference switches
    // to it (each costs an ordering of every chat of the space).
    // Recent list: pinned group, then the others, each in the saved recent order.
    if (in.recent) {
        const QStringList pinList = in.prefs.labels(QStringLiteral("pins"));
        const QSet<QString> pins(pinList.cbegin(), pinList.cend());
        const QJsonObject shape{{kKind, QStringLiteral("chat")}, {QStringLiteral("id"), QString()},
                                {QStringLiteral("chat"), QJsonObject()}};
        // Each group keeps the order of recentChats, not that of the pins. With chats A, B, C, D
        // and pins C, A the groups are A, C and B, D.
        Items pinned, others;
        for (const Item &chat : in.recentChats)
            (pins.contains(chat.id()) ? pinned : others).append(chat);
        const auto group = [&](const Items &members, const QString &id, const QString &title) {
            // A group without members gets no heading either, so without pinned chats the list
            // starts at the "recent" heading.
            if (members.isEmpty())
                return;
            out.rows.append(Item(heading(id, title)));
            out.rowKeys.append(kHeadingKey + id);
            for (const Item &chat : members) {
                const QString chatId = chat.id();
                out.rows.append(Item(chatRow(shape, chat, chatId)));
                out.rowKeys.append(kChatKey + chatId);
            }
        };
        group(pinned, QStringLiteral("pinned"), Texts::pick(in.lang, QStringLiteral("已置顶"), QStringLiteral("Pinned")));
        group(others, QStringLiteral("recent"), Texts::pick(in.lang, QStringLiteral("最近"), QStringLiteral("Recent")));
    }
    if (!in.projectLists)
        return out;

    // Project tree: every project in the saved project order, with its chats.
    // One pass over the chats, not one per project.
    for (const Item &chat : in.threadChats)
        out.chatsByProject[chat[QStringLiteral("p")]].append(chat);
    // With the recent list on show the grouping above serves only the lists of chatsOf(); the tree
    // and the blocks stay empty.
    if (in.recent)
        return out;
    const QStringList folded = in.prefs.labels(QStringLiteral("folded"));
    // Room for the tree with every project unfolded: one row per project and one per chat. Folded
    // projects leave some of it unused.
    out.tree.reserve(in.projects.size() + in.threadChats.size());
    out.treeKeys.reserve(out.tree.capacity());
    for (const Item &project : in.projects) {
        const QString projectId = project.id();
        // A project without chats has no entry in the hash and gets an empty list here.
        const Items chats = out.chatsByProject.value(projectId);
        const Item block = SidebarModel::blockOf(in.lang, project, chats, folded, in.devices);
        out.blocks.append(block);
        out.blockKeys.append(projectId);
        const bool expanded = block.yes(QStringLiteral("expanded"));
        // The tree's project row is a copy of the block with two more values, so the block already
        // stored in out.blocks stays as it is.
        QJsonObject row = block.fields();
        row.insert(kKind, QStringLiteral("project"));
        // An unfolded project with 5 chats has "shown" 5. Folded, it has 0, while the block's
        // "count" still says 5.
        row.insert(QStringLiteral("shown"), expanded ? int(chats.size()) : 0);
        out.tree.append(Item(row));
        out.treeKeys.append(kProjectKey + projectId);
        if (!expanded)
            continue;
        const QJsonObject shape{{kKind, QStringLiteral("chat")}, {QStringLiteral("id"), QString()},
                                {QStringLiteral("chat"), QJsonObject()}, {QStringLiteral("project"), projectId},
                                {QStringLiteral("first"), false}, {QStringLiteral("last"), false}};
        for (qsizetype i = 0; i < chats.size(); ++i) {
            const QString chatId = chats[i].id();
            QJsonObject chat = chatRow(shape, chats[i], chatId);
            // Only the ends differ from the template. A project's single chat is both first and
            // last, so these are two separate tests.
            if (i == 0)
                chat.insert(QStringLiteral("first"), true);
            if (i == chats.size() - 1)
                chat.insert(QStringLiteral("last"), true);
            out.tree.append(Item(chat));
            out.treeKeys.append(kChatKey + chatId);
        }
    }
    return out;
}

// Each changed chat's row in `list` (the model or a snapshot of it) with its new record, its
// place and key unchanged.
template<typename List>
QList<std::pair<int, Item>> changedChatRows(const List &list, const Items &changed)
{
    QList<std::pair<int, Item>> rows;
    for (const Item &chat : changed) {
        // The key includes the chat prefix, so a heading or project with the same id is not hit. A
        // chat without a row, such as one in a folded project, adds nothing.
        if (auto row = RowSource::withChat(list, kChatKey + chat.id(), chat))
            rows.append(std::move(*row));
    }
    return rows;
}

// Whether a row shows the same as before, the rows before being built from the state before
// `changes`: a chat's row when the change set found its record unchanged and its place in its
// project is the same (a shared record compares as slowly as a copy), any other by its fields.
ItemListModel::Same sameRow(const StateChanges &changes)
{
    QSet<QString> changed;
    changed.reserve(changes.changed.size());
    for (const Item &chat : changes.changed)
        changed.insert(chat.id());
    // The set is captured by value because the comparison is used after this function has
    // returned.
    return [changed](const Item &before, const Item &now) {
        const QJsonObject &a = before.fields();
        const QJsonObject &b = now.fields();
        if (b.value(kKind) != QLatin1String("chat") || changed.contains(now.id()))
            return a == b;
        // Rows of the recent list have none of these fields. Both sides then give an undefined
        // value, which compares equal, so an unchanged chat there counts as the same.
        for (const QString &field : {QStringLiteral("project"), QStringLiteral("first"), QStringLiteral("last")}) {
            if (a.value(field) != b.value(field))
                return false;
        }
        return true;
    };
}

} // namespace

// Rows made on the document worker for one document, with what they were made from.
struct SidebarModel::Prepared
{
    quint64 state = 0; // the values they are for
    RowSource source;  // what the lists showed when the document was sent
    Item prefs;
    QString lang;
    // True after a full build, false after a patch of changed chats. takePrepared() updates
    // m_source differently for the two.
    bool rebuilt = false;
    // Each plan carries the version of the model it was made against and may be applied only while
    // the model still has that version.
    ItemListModel::Plan rows, tree, blocks;
};

SidebarModel::SidebarModel(QObject *parent)
    : Controller(parent), m_rows(new ItemListModel(this)), m_blocks(new ItemListModel(this)),
      m_tree(new ItemListModel(this))
{
    // These two lists mix rows of several kinds and need prefixed keys. The blocks are all
    // projects, so their plain ids are enough.
    m_rows->setKeyFunction(kindKey);
    m_tree->setKeyFunction(kindKey);
    follow(&SidebarModel::sync, {&Session::derivedChanged, &Session::screenChanged});
    prepareWithDocuments();
    sync();
}

// Defined here because Prepared is complete only in this file, while the header has just its
// declaration to go with m_prepared.
SidebarModel::~SidebarModel() = default;

void SidebarModel::setSession(Session *session)
{
    // The old session must drop this model's job before the switch, since afterwards session() no
    // longer leads to it. Otherwise it would go on preparing rows for a model that shows another
    // session.
    if (Session *previous = this->session())
        previous->documentWork().remove(this);
    Controller::setSession(session);
    follow(&SidebarModel::sync, {&Session::derivedChanged, &Session::screenChanged});
    prepareWithDocuments();
    sync();
}

QStringList SidebarModel::toggledFold(const QStringList &folded, const QString &projectId)
{
    // With A, B folded, toggling B gives A, and toggling C gives C, A, B. The caller's list is not
    // altered.
    QStringList out = folded;
    if (folded.contains(projectId))
        out.removeAll(projectId);
    else
        out.prepend(projectId);
    return out;
}

Item SidebarModel::blockOf(const QString &lang, const Item &project, const Items &chats, const QStringList &folded,
                           const Items &devices)
{
    const QString id = project.id();
    const bool temporary = project.yes(QStringLiteral("temporary"));
    // The preference lists the folded projects, not the open ones, so a project it has never named
    // starts out open.
    const bool open = !folded.contains(id);
    // An open project without chats is not "expanded": it keeps the right-pointing chevron, and
    // its count is an empty text instead of "0".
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
        {QStringLiteral("plusTip"), temporary ? Texts::pick(lang, QStringLiteral("创建项目"), QStringLiteral("Create project"))
                                              : Texts::pick(lang, QStringLiteral("新会话"), QStringLiteral("New chat"))},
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
    // Prepared rows are tried first because they were planned against the rows still shown, which
    // followChanges() or rebuildRows() would alter.
    m_tookPrepared = s && takePrepared(*s);
    // Without a session neither shortcut is tried, and rebuildRows() empties the lists.
    if (!s || (!m_tookPrepared && !followChanges(*s)))
        rebuildRows(s);

    m_noChats = !s || s->chats().isEmpty();
    m_noProjects = !s || s->projects().isEmpty();
    // Sent at every sync, once the lists and flags are in place: the properties that share this
    // signal are not compared with their earlier values.
    emit changed();
    const auto update = [this](QVariantList &field, const QVariantList &now, void (SidebarModel::*signal)()) {
        if (field == now)
            return;
        // Stored before the signal, so that a getter called in answer to it returns the new list.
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
    // Nothing has been touched yet at this point, so sync() can go on to a full rebuild.
    if (follow == RowSource::Follow::Rebuild)
        return false;
    // Recorded in the unchanged case too: the rows are now right for this newer state, and the
    // next change set is judged from it.
    m_source.followed(changes);
    if (follow == RowSource::Follow::Unchanged)
        return true;
    // Every row here shows a record the change set found different.
    constexpr auto differ = ItemListModel::Contents::Differ;
    // The blocks are left alone. They hold the project's fields and the number of its chats but no
    // chat record, and a patch neither adds nor removes rows.
    m_rows->updateRows(changedChatRows(*m_rows, changes.changed), differ);
    m_tree->updateRows(changedChatRows(*m_tree, changes.changed), differ);
    // A project's own list, when a view asked for one.
    QHash<ItemListModel *, QList<std::pair<int, Item>>> projectRows;
    for (const Item &chat : changes.changed) {
        if (m_chats.isEmpty())
            break;
        if (ItemListModel *model = m_chats.value(chat[QStringLiteral("p")])) {
            // A project's own list holds the chat records themselves under their plain ids, so
            // there is no key prefix here and the record goes in as the row.
            if (const int row = model->indexOf(chat.id()); row >= 0)
                projectRows[model].append({row, chat});
        }
    }
    // The rows were gathered by model first, so that a list gets one update however many of its
    // chats changed.
    for (auto it = projectRows.begin(); it != projectRows.end(); ++it)
        it.key()->updateRows(std::move(it.value()), differ);
    return true;
}

void SidebarModel::rebuildRows(Session *s)
{
    // The empty Source asks for neither the recent list nor project lists, so build() returns at
    // once with nothing in it.
    const Source in = s ? fromSession(*s, !m_chats.isEmpty()) : Source();
    // Recorded along with the new rows as the base from which the next sync decides whether a
    // patch will do.
    m_source.built(s ? s->stateChanges() : StateChanges(), in.prefs, in.lang);
    const Built built = build(in);
    m_rows->setItems(built.rows, built.rowKeys);
    m_blocks->setItems(built.blocks, built.blockKeys);
    m_tree->setItems(built.tree, built.treeKeys);
    for (auto it = m_chats.begin(); it != m_chats.end();) {
        // A list is kept only while its project is still found under the same id. If the project
        // has lost its last chat, value() gives an empty list and the model is cleared.
        if (s && at(in.projects, it.key()).id() == it.key()) {
            it.value()->setItems(built.chatsByProject.value(it.key()));
            ++it;
            continue;
        }
        // The project or the session is gone. deleteLater() keeps the model alive until control is
        // back in the event loop, as a view may still be using it. erase() returns the next entry,
        // which is why the loop head has no increment.
        it.value()->deleteLater();
        it = m_chats.erase(it);
    }
    m_recent = in.recent;
}

void SidebarModel::prepareWithDocuments()
{
    // Registered under `this`, the same key by which setSession() removes it from the previous
    // session.
    if (Session *s = session())
        s->documentWork().add(this, [this](const Item &prefs) { return prepareJob(prefs); });
}

// Makes the job on the GUI thread; the worker runs it later. The job captures copies of the
// preferences, language and m_source and snapshots of the three lists, so it reads neither the
// session nor the live models, which may change while it works. Its result goes through m_prepared
// to takePrepared(), which decides whether it still fits.
DocumentWork::Job SidebarModel::prepareJob(const Item &prefs)
{
    Session *s = session();
    // A project's own list is kept on the GUI thread (no view of the app asks for one).
    if (!s || !m_chats.isEmpty())
        return {};
    return [deliver = m_prepared.sender(this), source = m_source, prefs, lang = s->lang(), rows = m_rows->snapshot(),
            tree = m_tree->snapshot(), blocks = m_blocks->snapshot()](const DocumentWork::Document &doc) {
        const RowSource::Follow follow = source.follow(doc.changes, prefs, lang);
        // Nothing to hand over: the sync for this document comes to the same answer in
        // followChanges() and keeps its rows.
        if (follow == RowSource::Follow::Unchanged)
            return DocumentWork::Delivery();
        auto out = std::make_shared<Prepared>();
        out->state = doc.changes.to;
        out->source = source;
        out->prefs = prefs;
        out->lang = lang;
        if (follow == RowSource::Follow::ChangedChats) {
            constexpr auto differ = ItemListModel::Contents::Differ;
            out->rows = ItemListModel::planRows(rows, changedChatRows(rows, doc.changes.changed), differ);
            out->tree = ItemListModel::planRows(tree, changedChatRows(tree, doc.changes.changed), differ);
            // A plan without edits is still needed, because takePrepared() checks and applies all
            // three plans together.
            out->blocks = ItemListModel::planRows(blocks, {}, differ);
        } else {
            const Built built = build(fromValues(doc.values, prefs, lang));
            out->rebuilt = true;
            // The change set says which chats' records are the same as in the rows shown.
            const ItemListModel::Same same = doc.changes.from == source.state() ? sameRow(doc.changes) : nullptr;
            // `same` is null unless the change set starts at the state shown. With rows of state 5
            // and a set from 6 to 7, a chat changed between 5 and 6 would be missing from the set
            // and pass for unchanged.
            out->rows = ItemListModel::plan(rows, built.rows, built.rowKeys, same);
            out->tree = ItemListModel::plan(tree, built.tree, built.treeKeys, same);
            // The blocks contain no chat rows, the only ones sameRow() can judge without comparing
            // all fields, so they are planned without it.
            out->blocks = ItemListModel::plan(blocks, built.blocks, built.blockKeys);
        }
        return deliver(std::move(out));
    };
}

bool SidebarModel::takePrepared(const Session &s)
{
    const Handover<Prepared>::Taken p = m_prepared.take();
    if (!p)
        return false;
    const StateChanges &changes = s.stateChanges();
    // Everything the job read must still hold. A fold toggled meanwhile shows in the preferences,
    // an edited list in its version, and a list handed out by chatsOf() in m_chats, which the
    // prepared rows do not cover. One mismatch refuses all three plans, since applying only some
    // would leave the lists at different states.
    const bool current = p->state == changes.to && p->source == m_source && p->lang == s.lang()
        && p->prefs.fields() == s.prefs().fields() && m_chats.isEmpty() && p->rows.version == m_rows->version()
        && p->tree.version == m_tree->version() && p->blocks.version == m_blocks->version();
    if (current) {
        m_rows->apply(std::move(p->rows));
        m_tree->apply(std::move(p->tree));
        m_blocks->apply(std::move(p->blocks));
        // The same bookkeeping as on the GUI thread: a full build sets a new base, as in
        // rebuildRows(), and a patch moves the old one on, as in followChanges().
        if (p->rebuilt)
            m_source.built(changes, p->prefs, p->lang);
        else
            m_source.followed(changes);
        // Set here because rebuildRows(), the other place that does it, is skipped when prepared
        // rows are taken.
        m_recent = p->prefs.yes(QStringLiteral("recent"));
    }
    return current;
}

ItemListModel *SidebarModel::chatsOf(const QString &projectId)
{
    if (ItemListModel *model = m_chats.value(projectId))
        return model;
    Session *s = session();
    // An unknown project gets null and leaves no entry in m_chats, so a later call can still
    // succeed once the project exists.
    if (!s || at(s->projects(), projectId).id().isEmpty())
        return nullptr;
    auto *model = new ItemListModel(this);
    // The QML engine can take ownership of an object returned by an invokable method. Explicit C++
    // ownership keeps its garbage collector from deleting a model that m_chats still points to.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    model->setItems(chatsIn(s->orderedChats(QStringLiteral("threadOrder")), projectId));
    // From here on m_chats is not empty: syncs keep this list current on the GUI thread, and
    // prepareJob() makes no jobs until the entry is gone.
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
    // The first two sections, "library" and "projects", are the screen rows. footerNow() starts at
    // index 2, so the two limits must change together.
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
        // With three devices the tip reads "Devices · 3", while the title stays plain.
        if (key == QLatin1String("devices"))
            tip += QStringLiteral(" · ") + QString::number(s->devices().size());
        // Only the "team" icon can carry the badge; one pending request or one alert is enough.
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
        // The personal space shows a fixed name in the session's language, whatever title its
        // record has.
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
    // A handle "mara" gives "M". For an empty handle the length is 1, but left() stops at the end
    // of the text and gives an empty one.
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
        // Moving from row A to row B arrives as enter B, then leave A. By then B is stored, so the
        // leave is ignored. An empty id would equal the cleared state and signal a change that did
        // not happen.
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
    // Asked of the session and not of the tree, which is empty while the recent list is on show.
    const Items chats = chatsIn(s->orderedChats(QStringLiteral("threadOrder")), projectId);
    if (chats.isEmpty()) {
        s->open(projectId, QString());
        return;
    }
    // Only the preference is written. The tree takes the new fold state from it at a later sync.
    s->pref(QStringLiteral("folded"), toggledFold(s->prefs().labels(QStringLiteral("folded")), projectId));
}

void SidebarModel::plus(const QString &projectId)
{
    Session *s = session();
    if (!s)
        return;
    // The sheet's name carries the project: for an id "x1" it is "promote:x1".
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
    // The same test as in addTitle(), so that the button's text and its effect agree: owners add a
    // project, others go to the "team" screen.
    if (s->owner())
        s->setSheet(QStringLiteral("bind"));
    else
        s->show(QStringLiteral("team"));
}
