// Preferences, manual orders and pins. Saves form one chain: each waits for the one before
// it, so the service gets the objects in the order of the changes.
#include "session.h"

#include <QJSValue>
#include <QJsonValue>
#include <QSet>
#include <QSettings>
#include <algorithm>

void Session::pref(const QString &key, const QVariant &value)
{
    // A JS array or object from QML may arrive wrapped as a QJSValue.
    const QVariant plain = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    QJsonObject fields = m_prefs.fields();
    fields.insert(key, QJsonValue::fromVariant(plain));
    setPrefs(Item(fields));

    const QString userID = user().id();
    const QJsonObject object = m_prefs.fields();
    std::shared_ptr<QCoro::Task<>> previous = m_saveJob;
    m_editing = true;
    const QUuid stamp = QUuid::createUuid();
    m_lastEdit = stamp;
    m_saveJob = std::make_shared<QCoro::Task<>>(savePrefs(userID, object, stamp, std::move(previous)));
}

QCoro::Task<> Session::savePrefs(QString userID, QJsonObject object, QUuid stamp,
                                 std::shared_ptr<QCoro::Task<>> previous)
{
    const QPointer<Session> self(this);
    if (previous) {
        co_await *previous;
        // Let the finished save go, so the chain does not keep every earlier save alive.
        previous.reset();
        if (!self || m_closing)
            co_return;
    }
    // Nobody was signed in when the change was made: there is no one to save it for, and
    // the change only ends the pending state.
    if (!userID.isEmpty()) {
        if (user().id() != userID)
            co_return; // signed out or another user meanwhile: nothing is sent
        try {
            const QJsonObject body{{QStringLiteral("user"), userID}, {QStringLiteral("prefs"), object}};
            co_await api(QStringLiteral("prefs"), body);
        } catch (...) {
            if (!self || m_closing)
                co_return;
            problem(std::current_exception());
        }
    }
    if (!self || m_closing)
        co_return;
    if (m_lastEdit == stamp) {
        m_editing = false;
        ++m_epoch;
    }
}

void Session::changeLanguage(const QString &language)
{
    setLang(language);
    QSettings().setValue(QStringLiteral("language"), language);
    const bool in = signedIn();
    m_pendingLanguage = !in;
    if (in)
        pref(QStringLiteral("lang"), language);
}

Items Session::orderedChats(const QString &order) const
{
    const QStringList pinList = m_prefs.labels(QStringLiteral("pins"));
    const QSet<QString> pinned(pinList.cbegin(), pinList.cend());
    Items list = ordered(m_state.list(QStringLiteral("threads")), m_prefs.labels(order));
    std::stable_partition(list.begin(), list.end(), [&pinned](const Item &chat) { return pinned.contains(chat.id()); });
    return list;
}

bool Session::canMove(const QString &id, const QString &target, const QString &order) const
{
    if (id.isEmpty() || target.isEmpty() || id == target)
        return false;
    if (order == QLatin1String("projectOrder")) {
        const Items list = projects();
        return !at(list, id).id().isEmpty() && !at(list, target).id().isEmpty();
    }
    const Items threads = m_state.list(QStringLiteral("threads"));
    const Item source = at(threads, id);
    const Item onto = at(threads, target);
    if (source.id().isEmpty() || onto.id().isEmpty())
        return false;
    const QStringList pins = m_prefs.labels(QStringLiteral("pins"));
    if (pins.contains(id) != pins.contains(target))
        return false;
    if (order == QLatin1String("recentOrder"))
        return true;
    if (order == QLatin1String("threadOrder"))
        return source[QStringLiteral("p")] == onto[QStringLiteral("p")];
    return false;
}

bool Session::reorder(const QString &id, const QString &target, bool after, const QString &order)
{
    if (!canMove(id, target, order))
        return false;
    const QStringList saved = m_prefs.labels(order);
    const Items items = order == QLatin1String("projectOrder")
        ? projects()
        : ordered(m_state.list(QStringLiteral("threads")), saved);
    QStringList current;
    current.reserve(items.size());
    for (const Item &item : items)
        current.append(item.id());

    QStringList moved = current;
    moved.removeAll(id);
    const qsizetype index = moved.indexOf(target);
    if (index < 0)
        return false;
    moved.insert(after ? index + 1 : index, id);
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

void Session::pin(const QString &chatID)
{
    QStringList pins = m_prefs.labels(QStringLiteral("pins"));
    if (pins.contains(chatID))
        pins.removeAll(chatID);
    else
        pins.append(chatID);
    pref(QStringLiteral("pins"), pins);
}
