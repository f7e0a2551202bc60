#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

// The draft of one message, kept by Session per chat ("t/<id>") or project ("p/<id>"),
// in memory only. The composer edits and sends it.
class ChatDraft : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Drafts come from Session.composer")
    Q_PROPERTY(QString text MEMBER text NOTIFY changed)
    Q_PROPERTY(QString agentID MEMBER agentID NOTIFY changed)
    Q_PROPERTY(QString modelID MEMBER modelID NOTIFY changed)
    Q_PROPERTY(QString effort MEMBER effort NOTIFY changed)
    Q_PROPERTY(QString ref MEMBER ref NOTIFY changed)
    Q_PROPERTY(QString skill MEMBER skill NOTIFY changed)
    Q_PROPERTY(QString requestID MEMBER requestID NOTIFY changed)
    Q_PROPERTY(bool shared MEMBER shared NOTIFY changed)
    Q_PROPERTY(bool sending MEMBER sending NOTIFY changed)
    Q_PROPERTY(bool reading MEMBER reading NOTIFY changed)
    Q_PROPERTY(QVariantList files MEMBER files NOTIFY changed)

public:
    explicit ChatDraft(QObject *parent = nullptr) : QObject(parent) {}

    QString text, agentID, modelID, effort, ref, skill, requestID;
    bool shared = false, sending = false, reading = false;
    QVariantList files;

signals:
    void changed();
};
