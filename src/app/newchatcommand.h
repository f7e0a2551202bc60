#pragma once

#include "core/controller.h"

#include <QQmlEngine>

// The "New chat" menu command (Ctrl+N): a new chat in the open project, else the first one.
class NewChatCommand : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString title READ title NOTIFY enabledChanged)

public:
    explicit NewChatCommand(QObject *parent = nullptr);
    void setSession(Session *session);

    bool enabled() const;
    QString title() const;
    Q_INVOKABLE void trigger();

signals:
    void enabledChanged();
};
