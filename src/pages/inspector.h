#pragma once

#include "core/controller.h"
#include "core/item.h"
#include "core/itemlistmodel.h"

#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>

// The inspector page of one screen ("devices", "team", "usage" or "account"): its title row,
// the device cards with what an expanded card lists, the team header and the owner's lists,
// and the one destructive confirmation. The page is built afresh for each screen, so the
// expanded cards and a pending confirmation go with it. Requests go through Session::act.
class Inspector : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(int width READ width NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    // The title row's buttons: "key", "label", "symbol", "primary".
    Q_PROPERTY(QVariantList actions READ actions NOTIFY actionsChanged)

    // Device cards, keyed by device id: "id", "title", "online", "summary", "agents"
    // ([{"id", "name"}], the enabled ones), "open". Expanded content from agentsOf/projectsOf.
    Q_PROPERTY(ItemListModel *devices READ devices CONSTANT)

    // Team: the header, then "none", "request" or "owner" lists.
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(QString role READ role NOTIFY changed)
    Q_PROPERTY(QString teamMode READ teamMode NOTIFY changed)
    Q_PROPERTY(ItemListModel *alerts READ alerts CONSTANT)
    Q_PROPERTY(ItemListModel *requests READ requests CONSTANT)
    Q_PROPERTY(ItemListModel *invites READ invites CONSTANT)
    Q_PROPERTY(ItemListModel *members READ members CONSTANT)

    // The confirmation: shown while `dangerous` ("unbind" or "revoke") is not empty.
    Q_PROPERTY(QString dangerous READ dangerous NOTIFY dangerousChanged)
    Q_PROPERTY(QString target READ target NOTIFY dangerousChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY dangerousChanged)

public:
    explicit Inspector(QObject *parent = nullptr);
    Inspector(Session *session, QObject *parent);
    ~Inspector() override;

    void setLocale(const QLocale &locale);

    QString label() const;
    int width() const;
    QString detail() const;
    QVariantList actions() const { return m_actions; }
    ItemListModel *devices() const { return m_devices; }
    QString email() const;
    QString initial() const { return avatarInitial(email()); }
    QString role() const;
    QString teamMode() const;
    ItemListModel *alerts() const { return m_alerts; }
    ItemListModel *requests() const { return m_requests; }
    ItemListModel *invites() const { return m_invites; }
    ItemListModel *members() const { return m_members; }
    QString dangerous() const { return m_dangerous; }
    QString target() const { return m_target; }
    QString confirmTitle() const;

    // The agents of one device card ("id", "name", "count", "models": [{"id", "title",
    // "photo"}]) and its projects ("id", "title", "files", "p": the record).
    Q_INVOKABLE ItemListModel *agentsOf(const QString &deviceId);
    Q_INVOKABLE ItemListModel *projectsOf(const QString &deviceId);
    Q_INVOKABLE bool reveals(const QString &deviceId) const { return m_expanded.contains(deviceId); }
    Q_INVOKABLE void toggle(const QString &deviceId);

    // Title row buttons, by key.
    Q_INVOKABLE void trigger(const QString &key);
    // Device actions.
    Q_INVOKABLE void manage(const QString &deviceId);
    Q_INVOKABLE void refreshDevice(const QString &deviceId);
    Q_INVOKABLE void openProject(const QString &projectId);
    // Team actions.
    Q_INVOKABLE void requestAccess();
    Q_INVOKABLE void dismiss(const QString &alertId);
    Q_INVOKABLE void approve(const QString &user);
    Q_INVOKABLE void deny(const QString &user);
    Q_INVOKABLE void withdraw(const QString &inviteId);
    Q_INVOKABLE void grant(const QString &user);
    // Destructive actions wait for confirm() or cancel().
    Q_INVOKABLE void ask(const QString &path, const QString &target);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    // The scroll view's refresh: one state refresh, a failure ignored.
    Q_INVOKABLE void pull();

    // Shared rules, for the views and the tests.
    static QString detailFor(const Session &s);
    static QVariantList actionsFor(const Session &s);
    static QString scopeLabel(const Session &s, const QString &scope);
    // The first character a person sees (an emoji or a letter with its marks), upper-cased.
    static QString avatarInitial(const QString &email);

public slots:
    void sync();

signals:
    void changed();
    void actionsChanged();
    void dangerousChanged();

private:
    class ScopeNames;
    void init();
    void syncDevices(const Session &s, const Items &devices, const Items &projects);
    void syncTeam(const Session &s, const Items &devices, const Items &projects);
    QCoro::Task<> pullTask();

    QLocale m_locale = QLocale::system();
    QVariantList m_actions;
    QSet<QString> m_expanded;
    QString m_dangerous;
    QString m_target;
    ItemListModel *m_devices;
    ItemListModel *m_alerts;
    ItemListModel *m_requests;
    ItemListModel *m_invites;
    ItemListModel *m_members;
    // What the device cards and the team lists were last built from.
    QJsonArray m_deviceInputs, m_teamInputs;
    QHash<QString, ItemListModel *> m_agents;
    QHash<QString, ItemListModel *> m_projects;
};
