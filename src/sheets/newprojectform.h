#pragma once

#include "core/controller.h"
#include "core/item.h"
#include "core/itemlistmodel.h"

#include <QQmlEngine>
#include <QSet>

// The new-project sheet for "project" (an empty folder on a chosen Mac), "temporary" (a chat
// only its creator sees) and "promote" (a temporary chat's project made real): the name
// rules, the "project" request, then "projectStatus" polled until the new project is in the
// document, which opens it.
class NewProjectForm : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    // "project", "temporary" or "promote"; `target` is the project to promote.
    Q_PROPERTY(QString action READ action WRITE setAction NOTIFY changed)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString device READ device WRITE setDevice NOTIFY changed)
    Q_PROPERTY(bool edit READ edit WRITE setEdit NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString selected READ selected NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString issue READ issue NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    // The Macs a project can go to, for the device menu, and the chosen one's title.
    Q_PROPERTY(ItemListModel *devices READ devices CONSTANT)
    Q_PROPERTY(QString deviceTitle READ deviceTitle NOTIFY changed)
    // The wait between two "projectStatus" polls, in milliseconds.
    Q_PROPERTY(int pollInterval READ pollInterval WRITE setPollInterval NOTIFY changed)

public:
    static constexpr int kPolls = 50;

    explicit NewProjectForm(QObject *parent = nullptr);
    NewProjectForm(Session *session, QObject *parent);
    ~NewProjectForm() override;

    QString action() const { return m_action; }
    void setAction(const QString &value);
    QString target() const { return m_target; }
    void setTarget(const QString &value);
    QString name() const { return m_name; }
    void setName(const QString &value);
    QString device() const { return m_device; }
    void setDevice(const QString &value);
    bool edit() const { return m_edit; }
    void setEdit(bool value);
    bool working() const { return m_working; }
    int pollInterval() const { return m_pollInterval; }
    void setPollInterval(int ms);

    ItemListModel *devices() const { return m_devices; }
    QString deviceTitle() const;
    QString selected() const;
    bool online() const;
    QString issue() const;
    bool valid() const;

    // The defaults each time the form is shown: the Mac of the open project when it is
    // creatable, else the first creatable one; for "promote" the chat's title, cut to 80
    // characters as a person counts them.
    Q_INVOKABLE void showDefaults();
    Q_INVOKABLE void create();

    // The name rule that a trimmed name breaks on `device`, or "" (online checked apart).
    static QString nameIssue(const QString &trimmed, const QString &device, const Items &projects, bool zh);
    // The key of a name on a Mac, as the duplicate rule compares them.
    static QString nameKey(const QString &device, const QString &name);
    // The first `count` user-perceived characters of `text`.
    static QString firstCharacters(const QString &text, int count);

signals:
    void changed();

private:
    QCoro::Task<> run(QString key, QJsonObject body, QString chat);
    // The rule a trimmed name breaks, given whether the Mac already has it.
    static QString ruleIssue(const QString &trimmed, bool taken, bool zh);
    // The names of the document's projects by Mac, made once per document: the rules run at
    // every keystroke over spaces with thousands of projects.
    const QSet<QString> &takenNames() const;
    void setWorking(bool value);

    QString m_action;
    QString m_target;
    QString m_name;
    QString m_device;
    bool m_edit = false;
    bool m_working = false;
    int m_pollInterval = 300;
    // The project a successful "project" made: a retry polls it again rather than making a
    // second one.
    QString m_created;
    ItemListModel *m_devices;
    mutable QSet<QString> m_taken;
    mutable bool m_takenKnown = false;
};
