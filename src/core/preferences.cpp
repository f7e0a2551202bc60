/*
 * Edits the account's preferences, saves them and applies the orders and pins they hold. An edit,
 * be it a moved row, a pin or a language chosen while signed in, goes through pref, which replaces
 * the local object at once and then starts a save of the whole object behind the previous one. The
 * stamp of the latest edit tells which save may end the editing state. The order functions work
 * from the saved id lists, which may name chats that are not in the current state.
 */
#include "preferences.h"

#include "texts.h"

#include "assign.h"
#include "session.h"

#include <QJSValue>
#include <QJsonValue>
#include <QLocale>
#include <QSet>
#include <QSettings>
#include <algorithm>
#include <vector>

namespace {

// A stored choice is returned as it is. Otherwise only the first system language counts:
// "zh-Hans-CN" gives "zh", "de-DE" gives "en".
QString initialLanguage()
{
    const QSettings settings;
    const QVariant stored = settings.value(QStringLiteral("language"));
    if (stored.isValid())
        return stored.toString();
    const QStringList preferred = QLocale::system().uiLanguages();
    return !preferred.isEmpty() && preferred.first().startsWith(QLatin1String("zh")) ? QStringLiteral("zh")
                                                                                     : QStringLiteral("en");
}

} // namespace

Preferences::Preferences(Session &session, QObject *parent)
    : QObject(parent), m_session(session), m_lang(initialLanguage())
{
}

void Preferences::setPrefs(const Item &value)
{
    // An equal object ends here, so neither the generation nor the signal reports a write that
    // changed nothing.
    if (value.fields() == m_prefs.fields())
        return;
    m_prefs = value;
    ++m_generation;
    emit prefsChanged();
}

void Preferences::setLang(const QString &v) { assign(this, m_lang, v, &Preferences::langChanged); }

void Preferences::forget()
{
    setPrefs(Item());
    m_pendingLanguage = false;
    // A waiting save whose user is gone returns before it reaches its own reset of this flag, so
    // it is cleared here.
    m_editing = false;
}

QString Preferences::l(const QString &zh, const QString &en) const
{
    return Texts::pick(m_lang, zh, en);
}

QString Preferences::quantity(qint64 count, const QString &unit, const QString &noun) const
{
    return Texts::count(m_lang, count, unit, noun);
}

void Preferences::pref(const QString &key, const QVariant &value)
{
    // A JS array or object from QML may arrive wrapped as a QJSValue.
    const QVariant plain = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    QJsonObject fields = m_prefs.fields();
    fields.insert(key, QJsonValue::fromVariant(plain));
    setPrefs(Item(fields));

    std::shared_ptr<QCoro::Task<>> previous = m_saveJob;
    // The flag and the stamp must be set before save is called: a QCoro task runs at once up to
    // its first suspension, and with no user and no previous save it runs to its end inside the
    // call.
    m_editing = true;
    const QUuid stamp = QUuid::createUuid();
    m_lastEdit = stamp;
    m_saveJob = std::make_shared<QCoro::Task<>>(save(m_session.user().id(), m_prefs.fields(), stamp, std::move(previous)));
}

// The arguments are taken by value because they must outlive the call. `userID` and `object` hold
// the state at the time of the edit, so a later edit does not alter what this save sends.
QCoro::Task<> Preferences::save(QString userID, QJsonObject object, QUuid stamp, std::shared_ptr<QCoro::Task<>> previous)
{
    const Lifetime::Ticket alive = m_lifetime.ticket();
    if (previous) {
        // A failed request does not break the chain, since each save catches its own errors below.
        co_await m_lifetime(std::move(*previous));
        // Let the finished save go, so the chain does not keep every earlier save alive.
        previous.reset();
    }
    // Nobody was signed in when the change was made: there is no one to save it for, and
    // the change only ends the pending state.
    if (!userID.isEmpty()) {
        if (m_session.user().id() != userID)
            co_return; // signed out or another user meanwhile: nothing is sent
        try {
            const QJsonObject body{{QStringLiteral("user"), userID}, {QStringLiteral("prefs"), object}};
            co_await m_lifetime(m_session.api(QStringLiteral("prefs"), body));
        } catch (...) {
            // The owner may have closed during the request, and then m_session and the members
            // must not be touched.
            if (!alive.live())
                co_return;
            m_session.problem(std::current_exception());
        }
    }
    // After edits A and B, A's save ends while m_lastEdit holds B's stamp, so editing stays true
    // until B's save ends. A failed request ends it as well.
    if (m_lastEdit == stamp) {
        m_editing = false;
        m_session.bumpEpoch();
    }
}

void Preferences::changeLanguage(const QString &language)
{
    setLang(language);
    // Stored on the device too, where initialLanguage finds it at the next start, signed in or
    // not.
    QSettings().setValue(QStringLiteral("language"), language);
    const bool in = m_session.signedIn();
    m_pendingLanguage = !in;
    if (in)
        pref(QStringLiteral("lang"), language);
}

void Preferences::adoptLanguage(bool wasSignedIn)
{
    if (wasSignedIn || !m_pendingLanguage) {
        const QString language = m_prefs[QStringLiteral("lang")];
        // A missing or other value leaves the current language alone.
        if (language == QLatin1String("zh") || language == QLatin1String("en"))
            setLang(language);
    } else if (m_session.signedIn()) {
        // The first document after a sign-in: the language chosen while signed out wins.
        m_pendingLanguage = false;
        pref(QStringLiteral("lang"), m_lang);
    }
}

Items Preferences::orderedChats(const QString &order) const
{
    return orderedChats(m_session.stateValues(), m_prefs, order);
}

Items Preferences::orderedChats(const StateValues &state, const Item &prefs, const QString &order)
{
    const Items &chats = state.chats;
    const QStringList pins = prefs.labels(QStringLiteral("pins"));
    const QStringList saved = prefs.labels(order);
    if (chats.isEmpty() || (pins.isEmpty() && saved.isEmpty()))
        return chats;
    const qsizetype n = chats.size();
    // The map holds one entry per id, so a size below the number of chats means that some share an
    // id and cannot be placed through it.
    if (state.chatAt.size() != n) {
        // Ids repeat: each chat's place comes from its own id.
        const QSet<QString> pinned(pins.cbegin(), pins.cend());
        Items list = ordered(chats, saved);
        std::stable_partition(list.begin(), list.end(), [&pinned](const Item &chat) { return pinned.contains(chat.id()); });
        return list;
    }
    // Every id names one chat, so the document's id map places the few saved and pinned ids
    // without reading any chat's id: the saved ones first, in their first mention's order,
    // then the rest in the document's order.
    std::vector<qsizetype> sequence;
    sequence.reserve(size_t(n));
    std::vector<bool> placed(size_t(n), false);
    for (const QString &id : saved) {
        const auto it = state.chatAt.constFind(id);
        // Skips ids of chats not in this state and repeated mentions, so no chat enters the
        // sequence twice.
        if (it != state.chatAt.constEnd() && !placed[size_t(*it)]) {
            placed[size_t(*it)] = true;
            sequence.push_back(*it);
        }
    }
    std::vector<bool> pinned(size_t(n), false);
    bool anyPinned = false;
    for (const QString &id : pins) {
        const auto it = state.chatAt.constFind(id);
        if (it != state.chatAt.constEnd())
            anyPinned = pinned[size_t(*it)] = true;
    }
    // None of the saved or pinned ids is in this state, so the document's order stands.
    if (sequence.empty() && !anyPinned)
        return chats;
    for (qsizetype i = 0; i < n; ++i)
        if (!placed[size_t(i)])
            sequence.push_back(i);
    Items out;
    out.reserve(n);
    // Two passes over one sequence keep the saved order inside both parts. With chats a, b, c, d,
    // saved c, a and pin d, the sequence is c, a, b, d and the result d, c, a, b.
    for (const bool first : {true, false})
        for (const qsizetype i : sequence)
            if (pinned[size_t(i)] == first)
                out.append(chats.at(i));
    return out;
}

bool Preferences::canMove(const QString &id, const QString &target, const QString &order) const
{
    if (id.isEmpty() || target.isEmpty() || id == target)
        return false;
    if (order == QLatin1String("projectOrder")) {
        const Items list = m_session.projects();
        return !at(list, id).id().isEmpty() && !at(list, target).id().isEmpty();
    }
    const Items threads = m_session.chats();
    const Item source = at(threads, id);
    const Item onto = at(threads, target);
    if (source.id().isEmpty() || onto.id().isEmpty())
        return false;
    const QStringList pins = m_prefs.labels(QStringLiteral("pins"));
    // Pinned chats are listed before the others whatever the saved order says, so a move across
    // that border could not show.
    if (pins.contains(id) != pins.contains(target))
        return false;
    if (order == QLatin1String("recentOrder"))
        return true;
    // Here a chat moves only among those of its own project; "recentOrder" above mixes projects.
    if (order == QLatin1String("threadOrder"))
        return source[QStringLiteral("p")] == onto[QStringLiteral("p")];
    return false;
}

bool Preferences::reorder(const QString &id, const QString &target, bool after, const QString &order)
{
    if (!canMove(id, target, order))
        return false;
    const QStringList saved = m_prefs.labels(order);
    const Items items = order == QLatin1String("projectOrder") ? m_session.projects() : ordered(m_session.chats(), saved);
    QStringList current;
    current.reserve(items.size());
    for (const Item &item : items)
        current.append(item.id());

    QStringList moved = current;
    moved.removeAll(id);
    // The target is looked up after `id` is taken out, so the index needs no correction. Moving a
    // after c in a, b, c, d leaves b, c, d with c at 1, and inserting at 2 gives b, c, a, d.
    const qsizetype index = moved.indexOf(target);
    if (index < 0)
        return false;
    moved.insert(after ? index + 1 : index, id);
    // Dropping a row where it already stands counts as done, but starts no save.
    if (moved == current)
        return true;

    // Ids of other spaces and of records that are gone keep their place at the end.
    const QSet<QString> shown(current.cbegin(), current.cend());
    for (const QString &other : saved)
        if (!shown.contains(other))
            moved.append(other);
    pref(order, moved);
    return true;
}

// Toggles the pin. The place in this list does not matter for display, since orderedChats uses the
// pins only as a set.
void Preferences::pin(const QString &chatID)
{
    QStringList pins = m_prefs.labels(QStringLiteral("pins"));
    if (pins.contains(chatID))
        pins.removeAll(chatID);
    else
        pins.append(chatID);
    pref(QStringLiteral("pins"), pins);
}
