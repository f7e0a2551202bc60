#pragma once

#include "core/controller.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <optional>

// What the transcript page may ask of the app: copy, reader, zoom, link, save, error,
// attachment and artifact. Every call carries an id and gets exactly one reply, a value or
// one of "denied", "invalid", "unavailable" and "save". Replies carry the page load's
// generation, so nothing meant for an old page reaches a new one.
class TranscriptBridge : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TranscriptCoordinator")
    // Where the save panel starts.
    Q_PROPERTY(QUrl downloads READ downloads CONSTANT)

public:
    struct Call
    {
        int generation = 0;
        QString id;
        QJsonValue body;
        bool mainFrame = true;
    };

    explicit TranscriptBridge(Session *session, QObject *parent = nullptr);
    ~TranscriptBridge() override;

    void handle(const Call &call);
    QUrl downloads() const;

    // The page load the bridge answers; replies to any other are dropped.
    void setGeneration(int generation);
    int generation() const { return m_generation; }
    // The web view exists; without it every call is refused.
    void setAttached(bool attached);

    // The save dialog's outcome for the request `token`.
    Q_INVOKABLE void saveChosen(const QString &token, const QUrl &file);
    Q_INVOKABLE void saveCancelled(const QString &token);

    // The name a save proposes: the last path component, without control characters or
    // leading dots; "" when nothing usable is left.
    static QString saveName(const QString &name);
    // Base64 with the standard alphabet, padded, and nothing else (no line breaks).
    static std::optional<QByteArray> strictBase64(const QString &text);

signals:
    void replied(int generation, const QString &id, const QJsonValue &value, const QString &error);
    void saveRequested(const QString &token, const QString &name);
    void zoomRequested(bool open);

private:
    void reply(int generation, const QString &id, const QJsonValue &value, const QString &error = {});
    void link(const Call &call, const QJsonObject &payload);
    void save(const Call &call, const QJsonObject &payload);
    QCoro::Task<> fetch(int generation, QString id, QString path, QJsonObject payload);

    struct PendingSave
    {
        int generation = 0;
        QString id;
        QByteArray bytes;
    };
    QHash<QString, PendingSave> m_saves;
    int m_generation = 0;
    bool m_attached = false;
};

// The one object the page's web channel sees: a call in, a reply out, nothing else.
class TranscriptChannel : public QObject
{
    Q_OBJECT

public:
    explicit TranscriptChannel(TranscriptBridge *bridge, QObject *parent = nullptr);
    // Only the main frame's main world holds the channel transport.
    Q_INVOKABLE void post(int generation, const QString &id, const QJsonValue &body);

signals:
    // The value as a variant: the channel sends a QJsonValue argument as an empty array.
    void replied(int generation, const QString &id, const QVariant &value, const QString &error);

private:
    QPointer<TranscriptBridge> m_bridge;
};
