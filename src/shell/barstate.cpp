/*
 * Feeds the top bar from the session and passes its buttons back to it. The single values are read
 * from the session on each call and announced together by changed(). The chat menu's rows are the
 * exception: they are a kept model, which syncChats() patches through followChats() when the
 * change set allows it and rebuilds otherwise. The serial and project stored with the rows tell
 * which of the two applies.
 */
#include "barstate.h"

#include "core/session.h"
#include "shell.h"

BarState::BarState(QObject *parent) : BarState(nullptr, parent) {}

BarState::BarState(Session *session, QObject *parent)
    : Controller(session, parent), m_chats(new ItemListModel(this))
{
    follow(&BarState::syncChats, {&Session::derivedChanged});
    // Fills the rows for the state the session already has, since chatsShown starts out true.
    syncChats();
    // derivedChanged covers the document, the chat, the project and the language.
    follow(&BarState::changed, {&Session::derivedChanged, &Session::screenChanged, &Session::readerOpenChanged});
}

bool BarState::chatScreen() const
{
    const Session *s = session();
    return s && s->screen() == QLatin1String("chat");
}

QString BarState::title() const
{
    const Session *s = session();
    if (!s)
        return {};
    for (const Shell::Section &section : Shell::sections(s->lang()))
        if (section.key == s->screen())
            return section.title;
    // A screen that is not among the shell's sections is titled as the settings.
    return l("设置", "Settings");
}

QString BarState::projectTitle() const
{
    const Session *s = session();
    return s ? s->folder().title() : QString();
}

QString BarState::chatTitle() const
{
    const Session *s = session();
    if (!s || s->thread().isEmpty())
        return l("新会话", "New chat");
    return s->current()[QStringLiteral("title")];
}

void BarState::setChatsShown(bool shown)
{
    if (shown == m_chatsShown)
        return;
    m_chatsShown = shown;
    // On opening, the rows catch up before the signal goes out; on closing, this returns at once
    // and leaves them alone.
    syncChats();
    emit chatsShownChanged();
}

void BarState::syncChats()
{
    const Session *s = session();
    if (!m_chatsShown)
        return;
    if (s && followChats(*s))
        return;
    Items rows;
    if (s) {
        const QString project = s->project();
        for (const Item &chat : s->chats())
            if (chat[QStringLiteral("p")] == project)
                rows.append(chat);
        // Records which state and project the rows now show; followChats() measures the next
        // change set against both.
        m_chatsFrom = s->stateChanges().to;
        m_chatsProject = project;
    }
    m_chats->setItems(rows);
}

// The same project and a document whose change set leaves the menu's membership and order
// alone: the rows of the changed chats are replaced in place.
bool BarState::followChats(const Session &s)
{
    const StateChanges &changes = s.stateChanges();
    if (s.project() != m_chatsProject)
        return false;
    // These rows already show this state, as when only the language changed.
    if (changes.to == m_chatsFrom)
        return true;
    // A new chat may belong to the project; finding out costs a walk, as a rebuild does.
    if (changes.from != m_chatsFrom || changes.reordered || !changes.added.isEmpty())
        return false;
    // Only a removed chat that has a row matters; one from another project leaves the menu as it
    // is.
    for (const QString &id : changes.removed)
        if (m_chats->indexOf(id) >= 0)
            return false;
    QList<std::pair<int, Item>> rows;
    // Walks the shorter side: 3 changed chats against 40 rows cost 3 lookups, while 500 changed
    // chats against 40 rows cost 40.
    if (changes.changed.size() <= m_chats->count()) {
        for (const Item &chat : changes.changed)
            if (const int row = m_chats->indexOf(chat.id()); row >= 0)
                rows.append({row, chat});
        if (!m_chats->updateRows(std::move(rows), ItemListModel::Contents::Differ))
            return false;
    } else {
        // More changed chats than rows (a document that changes every chat): each row takes
        // its chat's new record, and only those that differ are reported.
        const StateValues &values = s.stateValues();
        const QStringList keys = m_chats->keys();
        rows.reserve(keys.size());
        for (int row = 0; row < keys.size(); ++row) {
            const qsizetype at = values.chatAt.value(keys.at(row), -1);
            // A row whose chat is not in the state means the rows no longer match it, so they are
            // rebuilt.
            if (at < 0)
                return false;
            rows.append({row, values.chats.at(at)});
        }
        if (!m_chats->updateRows(std::move(rows), ItemListModel::Contents::Compare))
            return false;
    }
    // Moved on only after the rows took the update; every failure above returns earlier, and
    // syncChats() then rebuilds and sets it.
    m_chatsFrom = changes.to;
    return true;
}

bool BarState::temporary() const
{
    const Session *s = session();
    return s && s->folder().yes(QStringLiteral("temporary"));
}

bool BarState::hasChat() const
{
    const Session *s = session();
    return s && !s->thread().isEmpty();
}

bool BarState::pinned() const
{
    const Session *s = session();
    return s && s->prefs().labels(QStringLiteral("pins")).contains(s->thread());
}

bool BarState::shared() const
{
    const Session *s = session();
    return s && s->current().yes(QStringLiteral("shared"));
}

int BarState::onlineCount() const
{
    const Session *s = session();
    if (!s)
        return 0;
    int n = 0;
    for (const Item &d : s->devices())
        n += d.yes(QStringLiteral("online")) ? 1 : 0;
    return n;
}

QString BarState::onlineText() const
{
    return QString::number(onlineCount()) + l(" 台在线", " online");
}

int BarState::notificationCount() const
{
    const Session *s = session();
    if (!s)
        return 0;
    // Alerts and access requests count alike, so 2 alerts and 3 requests show as 5.
    return int(s->state().list(QStringLiteral("alerts")).size() + s->state().list(QStringLiteral("requests")).size());
}

QString BarState::notificationText() const
{
    const int n = notificationCount();
    if (n < 1)
        return l("暂无新通知", "You’re all caught up");
    // The English noun stays plural, also for one.
    return QString::number(n) + QLatin1Char(' ') + l("项权限通知", "access notifications");
}

void BarState::openChat(const QString &chatID)
{
    if (Session *s = session())
        s->open(s->project(), chatID);
}

void BarState::newChat()
{
    if (Session *s = session())
        s->open(s->project(), QString());
}

void BarState::promote()
{
    if (Session *s = session())
        s->setSheet(QStringLiteral("promote:") + s->project());
}

void BarState::pin()
{
    Session *s = session();
    // Without an open chat there is no id to pin.
    if (s && !s->thread().isEmpty())
        s->pin(s->thread());
}

void BarState::togglePreview()
{
    if (Session *s = session())
        s->setReaderOpen(!s->readerOpen());
}

void BarState::find()
{
    if (Session *s = session())
        s->setFinding(true);
}

void BarState::show(const QString &screen)
{
    if (Session *s = session())
        s->show(screen);
}
