#pragma once

#include "core/item.h"

#include "core/controller.h"
#include "core/itemlistmodel.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>


// What the top bar shows: the screen's title or the open chat, the chat tools, the
// online count and the notification count. Its actions change only Session.
class BarState : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool chatScreen READ chatScreen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)               // every screen but "chat"
    Q_PROPERTY(QString projectTitle READ projectTitle NOTIFY changed) // the chat screen's project button
    Q_PROPERTY(QString chatTitle READ chatTitle NOTIFY changed)       // the chat menu's label
    // The chat menu's rows: the open project's chat records, in the document's order. Kept up
    // to date through the document's change set, so a poll touches the rows of the chats it
    // changed only and no chat list is handed to QML.
    Q_PROPERTY(ItemListModel *chats READ chats CONSTANT)
    // Whether anything shows the chat rows (the menu is open). While not, documents leave the
    // rows as they are, and they are brought up to date when they show again.
    Q_PROPERTY(bool chatsShown READ chatsShown WRITE setChatsShown NOTIFY chatsShownChanged)
    Q_PROPERTY(bool temporary READ temporary NOTIFY changed)
    Q_PROPERTY(bool hasChat READ hasChat NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(bool shared READ shared NOTIFY changed)
    Q_PROPERTY(int onlineCount READ onlineCount NOTIFY changed)
    Q_PROPERTY(QString onlineText READ onlineText NOTIFY changed)
    Q_PROPERTY(int notificationCount READ notificationCount NOTIFY changed)
    Q_PROPERTY(QString notificationText READ notificationText NOTIFY changed)

public:
    explicit BarState(QObject *parent = nullptr);
    explicit BarState(Session *session, QObject *parent = nullptr);

    bool chatScreen() const;
    QString title() const;
    QString projectTitle() const;
    QString chatTitle() const;
    ItemListModel *chats() const { return m_chats; }
    bool chatsShown() const { return m_chatsShown; }
    void setChatsShown(bool shown);
    bool temporary() const;
    bool hasChat() const;
    bool pinned() const;
    bool shared() const;
    int onlineCount() const;
    QString onlineText() const;
    int notificationCount() const;
    QString notificationText() const;

    Q_INVOKABLE void openChat(const QString &chatID);
    Q_INVOKABLE void newChat();
    Q_INVOKABLE void promote();
    Q_INVOKABLE void pin();
    Q_INVOKABLE void togglePreview();
    Q_INVOKABLE void find();
    Q_INVOKABLE void show(const QString &screen);

signals:
    void changed();
    void chatsShownChanged();

private:
    void syncChats();
    bool followChats(const Session &s);

    ItemListModel *m_chats;
    // What the chat rows were built from: the state's values (by serial) and the project.
    quint64 m_chatsFrom = 0;
    QString m_chatsProject;
    bool m_chatsShown = true;
};
