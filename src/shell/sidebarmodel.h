#pragma once

#include "core/item.h"

#include <QHash>
#include "core/controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include "core/documentwork.h"
#include "core/itemlistmodel.h"
#include "core/rowsource.h"
#include "core/session.h"

// What the sidebar shows, computed from the session at every change: the screen rows, the
// recent list (pinned and recent groups) or the project tree (blocks and their chats), the
// empty states, the footer with its badge, and the space menu. The lists are keyed models
// that are diffed, so a poll never rebuilds the rows under the pointer or a drag.
class SidebarModel : public Controller
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool recent READ recent NOTIFY changed)
    // The recent list: headings ("kind" "heading", keyed h/<group>) and chats ("kind" "chat",
    // the record under "chat", keyed t/<id>).
    Q_PROPERTY(ItemListModel *rows READ rows CONSTANT)
    // The project tree: one block per project (see blockOf), keyed by project id.
    Q_PROPERTY(ItemListModel *blocks READ blocks CONSTANT)
    // The project tree as the list shows it, one row per project and per shown chat: each
    // project's block ("kind" "project", keyed p/<id>, with "shown": its chats listed below
    // it) followed, unless folded, by its chats ("kind" "chat", keyed t/<id>, the record
    // under "chat", "project" its project's id, "first" and "last" within the block).
    Q_PROPERTY(ItemListModel *tree READ tree CONSTANT)
    // The recent list without any chat.
    Q_PROPERTY(bool noChats READ noChats NOTIFY changed)
    Q_PROPERTY(QString noChatsText READ noChatsText NOTIFY changed)
    // The project tree without projects: one button.
    Q_PROPERTY(bool noProjects READ noProjects NOTIFY changed)
    Q_PROPERTY(QString addTitle READ addTitle NOTIFY changed)
    // The screen rows, the footer icons and the space menu's entries. Each notifies only
    // when its content changed, so a poll does not rebuild their buttons.
    Q_PROPERTY(QVariantList screens READ screens NOTIFY screensChanged)
    Q_PROPERTY(QVariantList footer READ footer NOTIFY footerChanged)
    Q_PROPERTY(QVariantList spaces READ spaces NOTIFY spacesChanged)
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool accountSelected READ accountSelected NOTIFY changed)
    Q_PROPERTY(QString hoveredRow READ hoveredRow NOTIFY hoveredRowChanged)

public:
    explicit SidebarModel(QObject *parent = nullptr);
    ~SidebarModel() override;

    // Session::instance() unless set (tests set their own).
    void setSession(Session *session);

    bool recent() const { return m_recent; }
    ItemListModel *rows() const { return m_rows; }
    ItemListModel *blocks() const { return m_blocks; }
    ItemListModel *tree() const { return m_tree; }
    bool noChats() const { return m_noChats; }
    QString noChatsText() const;
    bool noProjects() const { return m_noProjects; }
    QString addTitle() const;
    QVariantList screens() const { return m_screens; }
    QVariantList footer() const { return m_footer; }
    QVariantList spaces() const { return m_spaces; }
    QString handle() const;
    QString avatar() const;
    QString email() const;
    bool accountSelected() const;
    QString hoveredRow() const { return m_hoveredRow; }
    // Whether the last sync took rows prepared on the document worker (tests, benchmarks).
    bool tookPrepared() const { return m_tookPrepared; }

    // The chats shown under one project, in the saved thread order, pinned first.
    Q_INVOKABLE ItemListModel *chatsOf(const QString &projectId);

    // Pointer over a row or off it. Qt sends the next row's enter before the previous
    // row's leave, so a leave clears only the row that still holds the hover.
    Q_INVOKABLE void hover(const QString &rowId, bool inside);

    // The project row's main button: fold or unfold when it has chats, else a new chat.
    Q_INVOKABLE void activate(const QString &projectId);
    // The plus button: promote a temporary project, else a new chat in it.
    Q_INVOKABLE void plus(const QString &projectId);
    // The empty tree's button.
    Q_INVOKABLE void addProject();

    // The fold list after toggling one project: an open project goes first into the list;
    // a folded one leaves it (every occurrence), the others keep their order.
    static QStringList toggledFold(const QStringList &folded, const QString &projectId);
    // One project's block as the tree shows it.
    static Item blockOf(const QString &lang, const Item &project, const Items &chats, const QStringList &folded,
                        const Items &devices);

public slots:
    void sync();

signals:
    void changed();
    void screensChanged();
    void footerChanged();
    void spacesChanged();
    void hoveredRowChanged();

private:
    struct Prepared;
    Items chatsIn(const Items &ordered, const QString &projectId) const;
    void rebuildRows(Session *s);
    bool followChanges(const Session &s);
    // Has the rows for each large document prepared on the document worker.
    void prepareWithDocuments();
    DocumentWork::Job prepareJob(const Item &prefs);
    // Takes the rows prepared for the state held if everything they were made from is still
    // so; false, with nothing changed, otherwise.
    bool takePrepared(const Session &s);
    QVariantList screensNow() const;
    QVariantList footerNow() const;
    QVariantList spacesNow() const;

    ItemListModel *m_rows;
    ItemListModel *m_blocks;
    ItemListModel *m_tree;
    QHash<QString, ItemListModel *> m_chats;
    // A change of the state alone, with the same chats in the same places, touches the rows
    // of the changed chats only.
    RowSource m_source;
    // Handed over with the document being applied, taken by the next sync.
    Handover<Prepared> m_prepared;
    bool m_tookPrepared = false;
    bool m_recent = false;
    bool m_noChats = false;
    bool m_noProjects = false;
    QString m_hoveredRow;
    QVariantList m_screens;
    QVariantList m_footer;
    QVariantList m_spaces;
};
