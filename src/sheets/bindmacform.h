#pragma once

#include "core/controller.h"
#include "core/item.h"
#include "core/itemlistmodel.h"

#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

// The binding of this Mac for "bind" (a new device), "bind:<device>" (its agents and folder)
// and "folder" (a folder through the device this Mac is bound as, binding it first when it
// is not). It waits for the agent scan's first answer, takes its defaults from it, and on
// Allow binds, configures the host with the device token on the host's standard input only,
// and unbinds a device it bound itself when the configuration fails.
class BindMacForm : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(bool findLocal READ findLocal WRITE setFindLocal NOTIFY changed)
    Q_PROPERTY(QString id READ id NOTIFY changed)
    Q_PROPERTY(bool initialized READ initialized NOTIFY changed)
    Q_PROPERTY(QStringList chosen READ chosen NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(bool history READ history WRITE setHistory NOTIFY changed)
    Q_PROPERTY(bool edit READ edit WRITE setEdit NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    // "failure", "form" or "waiting".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool invalidName READ invalidName NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    // The scan's agents as rows: {id, name, detail, checked, enabled}.
    Q_PROPERTY(QVariantList agents READ agents NOTIFY changed)
    // The same rows keyed by agent id, for the view's list.
    Q_PROPERTY(ItemListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString deviceTitle READ deviceTitle NOTIFY changed)
    Q_PROPERTY(QString reviewTitle READ reviewTitle NOTIFY changed)
    Q_PROPERTY(QString reviewMessage READ reviewMessage NOTIFY changed)

public:
    explicit BindMacForm(QObject *parent = nullptr);
    BindMacForm(Session *session, QObject *parent);
    ~BindMacForm() override;

    QString target() const { return m_target; }
    void setTarget(const QString &value);
    bool findLocal() const { return m_findLocal; }
    void setFindLocal(bool value);
    QString id() const { return m_id; }
    bool initialized() const { return m_initialized; }
    QStringList chosen() const { return m_chosen; }
    QString name() const { return m_name; }
    void setName(const QString &value);
    QString path() const { return m_path; }
    bool history() const { return m_history; }
    void setHistory(bool value);
    bool edit() const { return m_edit; }
    void setEdit(bool value);
    bool working() const { return m_working; }
    QString failure() const { return m_failure; }

    QString clean() const { return m_name.trimmed(); }
    QString phase() const;
    bool invalidName() const;
    bool valid() const;
    QVariantList agents() const;
    ItemListModel *rows() const { return m_rows; }
    QString deviceTitle() const;
    QString reviewTitle() const;
    QString reviewMessage() const;

    // Takes the defaults from the first scan answer that lists agents (once).
    Q_INVOKABLE void applyDefaults();
    Q_INVOKABLE void toggleAgent(const QString &agentID, bool on);
    // A folder from the folder dialog: a different one clears both folder options.
    Q_INVOKABLE void chooseFolder(const QString &folder);
    // The same, from the folder dialog's URL.
    Q_INVOKABLE void chooseFolderAt(const QUrl &folder) { chooseFolder(folder.toLocalFile()); }
    Q_INVOKABLE void retry();
    Q_INVOKABLE void connect();

    // The detail text of one scan entry.
    QString detail(const Item &entry) const;

signals:
    void changed();

private:
    struct Run
    {
        QString key;   // the sheet key at Allow
        QString space; // the space at Allow
        QJsonObject request;
        QString name;
    };
    static QCoro::Task<> connection(QPointer<BindMacForm> form, QPointer<Session> session, Run run);
    void setWorking(bool value);
    void onScan();

    QString m_target;
    bool m_findLocal = false;
    QString m_id;
    bool m_initialized = false;
    QStringList m_chosen;
    QString m_name;
    QString m_path;
    bool m_history = false;
    bool m_edit = false;
    bool m_working = false;
    QString m_failure;
    bool m_scanEmpty = true;
    ItemListModel *m_rows;
};
