/*
 * Works out what one chat row shows and allows, from the chat record it is given and the session's
 * user, projects and preferences. Nothing is cached: each getter reads the record and session
 * again, and changed() tells the view to do so. The actions only pass the request to the session;
 * the record held here stays as it is until setChat() brings a new one.
 */
#include "chatactions.h"

#include "core/session.h"
#include "shell.h"

#include <QDateTime>
#include <limits>

ChatActions::ChatActions(QObject *parent) : ChatActions(nullptr, parent) {}

ChatActions::ChatActions(Session *session, QObject *parent) : Controller(session, parent)
{
    // The row is evaluated again on every change of the session, the age stamp included.
    // derivedChanged follows the document, the preferences and the language already.
    follow(&ChatActions::changed, {&Session::derivedChanged});
}

void ChatActions::setChat(const Item &chat)
{
    // Set and announced without a comparison, so a new record with the same id still refreshes the
    // row.
    m_chat = chat;
    emit changed();
}

void ChatActions::setNow(qint64 seconds)
{
    if (m_now == seconds)
        return;
    m_now = seconds;
    emit changed();
}

QString ChatActions::title() const { return m_chat[QStringLiteral("title")]; }

bool ChatActions::pinned() const
{
    const Session *s = session();
    return s && s->prefs().labels(QStringLiteral("pins")).contains(m_chat.id());
}

bool ChatActions::own() const
{
    const Session *s = session();
    // Ownership is the record's "u" matching the user's id; both renaming and sharing in the menu
    // rest on it.
    return s && m_chat[QStringLiteral("u")] == s->user().id();
}

bool ChatActions::running() const { return replying(m_chat); }

bool ChatActions::shared() const { return m_chat.yes(QStringLiteral("shared")); }

Item ChatActions::project() const
{
    const Session *s = session();
    return s ? at(s->projects(), m_chat[QStringLiteral("p")]) : Item();
}

bool ChatActions::shareable() const
{
    const Session *s = session();
    // A project the space does not have reads as empty, so as not temporary.
    return own() && s && !s->personal() && !project().yes(QStringLiteral("temporary"));
}

QString ChatActions::detail() const
{
    return Shell::agentName(m_chat[QStringLiteral("agent")]) + QStringLiteral(" · ") + m_chat[QStringLiteral("model")];
}

QString ChatActions::ageText(qint64 updated, qint64 now, bool zh)
{
    // An "updated" far in the past (saturated at the 64-bit range) must not overflow.
    qint64 age = 0;
    // With now at 1700000000 and updated at the 64-bit minimum, the difference does not fit and is
    // capped at the maximum, giving a huge number of days. The opposite overflow is capped at the
    // minimum and reads as "now".
    if (__builtin_sub_overflow(now, updated, &age))
        age = updated < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    // Negative ages end here too, so a chat stamped ahead of this clock reads "now". Division
    // rounds down: 60 gives "1m", 3599 "59m", 3600 "1h", 86399 "23h" and 86400 "1d".
    if (age <= 59)
        return zh ? QStringLiteral("刚刚") : QStringLiteral("now");
    if (age <= 3599)
        return QString::number(age / 60) + (zh ? QStringLiteral(" 分钟") : QStringLiteral("m"));
    if (age <= 86399)
        return QString::number(age / 3600) + (zh ? QStringLiteral(" 小时") : QStringLiteral("h"));
    return QString::number(age / 86400) + (zh ? QStringLiteral(" 天") : QStringLiteral("d"));
}

QString ChatActions::age() const
{
    const qint64 clock = m_now != 0 ? m_now : QDateTime::currentSecsSinceEpoch();
    const Session *s = session();
    return ageText(m_chat.num(QStringLiteral("updated")), clock, s && s->lang() == QLatin1String("zh"));
}

QStringList ChatActions::menuKeys() const
{
    // Pinning is open to everyone, as it concerns the user's own preferences. Sharing requires
    // ownership too, so "share" appears only together with "rename".
    QStringList keys{QStringLiteral("pin")};
    if (own())
        keys.append(QStringLiteral("rename"));
    if (shareable())
        keys.append(QStringLiteral("share"));
    return keys;
}

QVariantList ChatActions::menu() const
{
    // Builds on menuKeys(), which decides the entries and their order. The last branch below
    // stands for "share", so a further key needs its own branch.
    QVariantList out;
    for (const QString &key : menuKeys()) {
        QString text;
        if (key == QLatin1String("pin"))
            text = pinned() ? l("取消置顶", "Unpin") : l("置顶", "Pin");
        else if (key == QLatin1String("rename"))
            text = l("重命名", "Rename");
        else
            text = shared() ? l("设为私有", "Make private") : l("共享会话", "Share chat");
        out.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("title"), text}});
    }
    return out;
}

QString ChatActions::shareTitle() const
{
    return shared() ? l("设为私有", "Make private") : l("共享全部历史和附件", "Share entire history and attachments");
}

void ChatActions::open()
{
    if (Session *s = session())
        s->open(m_chat[QStringLiteral("p")], m_chat.id());
}

void ChatActions::pin()
{
    if (Session *s = session())
        s->pin(m_chat.id());
}

void ChatActions::rename(const QString &title)
{
    if (Session *s = session())
        s->act(QStringLiteral("rename"), {{QStringLiteral("t"), m_chat.id()}, {QStringLiteral("title"), title}});
}

void ChatActions::share()
{
    // Sends the opposite of the flag in the record held now, so a second call before a new record
    // arrives asks for the same state again instead of undoing the first.
    if (Session *s = session())
        s->act(QStringLiteral("share"), {{QStringLiteral("t"), m_chat.id()}, {QStringLiteral("shared"), !shared()}});
}
