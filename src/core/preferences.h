#pragma once

#include "derivedvalues.h"
#include "item.h"
#include "lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <memory>

class Session;

// The account's preferences as edited here, their saving, the interface language, and the
// manual orders and pins kept in them. Saves form one chain: each waits for the one before
// it, so the service gets the objects in the order of the changes.
class Preferences : public QObject
{
    Q_OBJECT

public:
    explicit Preferences(Session &session, QObject *parent = nullptr);

    const Item &prefs() const { return m_prefs; }
    QString lang() const { return m_lang; }
    bool editing() const { return m_editing; }
    bool pendingLanguage() const { return m_pendingLanguage; }
    // Changes with every write of the preferences.
    quint64 generation() const { return m_generation; }

    void setPrefs(const Item &value);
    void setLang(const QString &value);
    // Signing out: no preferences, nothing pending.
    void forget();

    void pref(const QString &key, const QVariant &value);
    void changeLanguage(const QString &language);
    // After a full document: its "lang" wins, unless this is the first document after a
    // sign-in and the language was chosen while signed out, which is then saved.
    void adoptLanguage(bool wasSignedIn);

    QString l(const QString &zh, const QString &en) const;
    QString quantity(qint64 count, const QString &unit, const QString &noun) const;

    Items orderedChats(const QString &order) const;
    // The chats of `state` as `prefs` order them under `order` ("recentOrder", "threadOrder"):
    // pinned first, each part by the saved order, chats it does not name last in the
    // document's order. Pure, so any thread may call it.
    static Items orderedChats(const StateValues &state, const Item &prefs, const QString &order);
    bool canMove(const QString &id, const QString &target, const QString &order) const;
    bool reorder(const QString &id, const QString &target, bool after, const QString &order);
    void pin(const QString &chatID);

    void close() { m_lifetime.close(); }

signals:
    void prefsChanged();
    void langChanged();

private:
    QCoro::Task<> save(QString user, QJsonObject object, QUuid stamp, std::shared_ptr<QCoro::Task<>> previous);

    Session &m_session;
    Lifetime m_lifetime;
    Item m_prefs;
    QString m_lang;
    bool m_pendingLanguage = false;
    bool m_editing = false;
    quint64 m_generation = 0;
    std::shared_ptr<QCoro::Task<>> m_saveJob;
    QUuid m_lastEdit = QUuid::createUuid();
};
