#pragma once

#include "core/item.h"

#include "core/controller.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>


// The rules behind one chat row: who may rename or share it, its menu, its age stamp,
// and the two requests it sends through Session::act().
class ChatActions : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Item chat READ chat WRITE setChat NOTIFY changed)
    // Seconds since 1970 for the age stamp; 0 reads the clock.
    Q_PROPERTY(qint64 now READ now WRITE setNow NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(bool own READ own NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool shared READ shared NOTIFY changed)
    Q_PROPERTY(bool shareable READ shareable NOTIFY changed)
    Q_PROPERTY(Item project READ project NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString age READ age NOTIFY changed)
    // [{key: "pin"|"rename"|"share", title}]
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
    Q_PROPERTY(QString shareTitle READ shareTitle NOTIFY changed)

public:
    explicit ChatActions(QObject *parent = nullptr);
    // For tests: a controller on a given session rather than the app's one.
    explicit ChatActions(Session *session, QObject *parent = nullptr);

    Item chat() const { return m_chat; }
    void setChat(const Item &chat);
    qint64 now() const { return m_now; }
    void setNow(qint64 seconds);

    QString title() const;
    bool pinned() const;
    bool own() const;
    bool running() const;
    bool shared() const;
    bool shareable() const;
    Item project() const;
    QString detail() const;
    QString age() const;
    QVariantList menu() const;
    QStringList menuKeys() const;
    QString shareTitle() const;

    // The age stamp of a chat updated at `updated`, seen at `now` (both Unix seconds).
    static QString ageText(qint64 updated, qint64 now, bool zh);

    Q_INVOKABLE void open();
    Q_INVOKABLE void pin();
    // "rename" with the title exactly as typed; "share" with the flag inverted.
    Q_INVOKABLE void rename(const QString &title);
    Q_INVOKABLE void share();

signals:
    void changed();

private:
    Item m_chat;
    qint64 m_now = 0;
};
