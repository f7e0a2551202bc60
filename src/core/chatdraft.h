#pragma once

#include "item.h"
#include "lifetime.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantList>

// The draft of one message, kept by Session per chat ("t/<id>") or project ("p/<id>"),
// in memory only. The composer edits and sends it; stage() adds attachment records.
class ChatDraft : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Drafts come from Session.composer")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString agentID READ agentID WRITE setAgentID NOTIFY agentIDChanged)
    Q_PROPERTY(QString modelID READ modelID WRITE setModelID NOTIFY modelIDChanged)
    Q_PROPERTY(QString effort READ effort WRITE setEffort NOTIFY effortChanged)
    Q_PROPERTY(QString ref READ ref WRITE setRef NOTIFY refChanged)
    Q_PROPERTY(QString skill READ skill WRITE setSkill NOTIFY skillChanged)
    Q_PROPERTY(QString requestID READ requestID WRITE setRequestID NOTIFY requestIDChanged)
    Q_PROPERTY(bool shared READ shared WRITE setShared NOTIFY sharedChanged)
    Q_PROPERTY(bool sending READ sending WRITE setSending NOTIFY sendingChanged)
    Q_PROPERTY(QVariantList files READ qmlFiles WRITE setQmlFiles NOTIFY filesChanged)
    // A staging runs: its files are being read; a second one is refused until it ends.
    Q_PROPERTY(bool staging READ staging NOTIFY stagingChanged)

public:
    explicit ChatDraft(QObject *parent = nullptr);
    ~ChatDraft() override;

    QString text() const { return m_text; }
    QString agentID() const { return m_agentID; }
    QString modelID() const { return m_modelID; }
    QString effort() const { return m_effort; }
    QString ref() const { return m_ref; }
    QString skill() const { return m_skill; }
    QString requestID() const { return m_requestID; }
    bool shared() const { return m_shared; }
    bool sending() const { return m_sending; }
    const Items &files() const { return m_files; }
    bool staging() const { return m_staging; }

    void setText(const QString &value);
    void setAgentID(const QString &value);
    void setModelID(const QString &value);
    void setEffort(const QString &value);
    void setRef(const QString &value);
    void setSkill(const QString &value);
    void setRequestID(const QString &value);
    void setShared(bool value);
    void setSending(bool value);
    void setFiles(const Items &value);

    // Appends one record per file, in order, and empties requestID; on any failure nothing
    // changes. Refused (Fault "file") while a send or another staging runs and, before any
    // file is read, when the files would be more than five. Files are read and decoded off
    // the GUI thread; `files` is published once at the end.
    QCoro::Task<> stage(QList<QUrl> urls, bool images);

    // The digest of the body that a kept requestID was last sent with: a retry keeps the id
    // only for the same body. Not published.
    QByteArray requestDigest() const { return m_requestDigest; }
    void setRequestDigest(const QByteArray &digest) { m_requestDigest = digest; }

    // One record from a file's bytes and name (see attachment::material).
    static Item material(const QByteArray &data, const QString &name, const Items &existing, bool images);

signals:
    void textChanged();
    void agentIDChanged();
    void modelIDChanged();
    void effortChanged();
    void refChanged();
    void skillChanged();
    void requestIDChanged();
    void sharedChanged();
    void sendingChanged();
    void filesChanged();
    void stagingChanged();

private:
    QVariantList qmlFiles() const { return toVariantList(m_files); }
    void setQmlFiles(const QVariantList &value);
    void setStaging(bool value);

    QString m_text, m_agentID, m_modelID, m_effort, m_ref, m_skill, m_requestID;
    bool m_shared = false;
    bool m_sending = false;
    bool m_staging = false;
    Items m_files;
    QByteArray m_requestDigest;
    Lifetime m_lifetime;
};
