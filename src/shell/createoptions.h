#pragma once

#include "core/controller.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>


// The create menu's options for the current user, space and open project.
class CreateOptions : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    // The sidebar's icon form; the directory page's full form never offers "New chat".
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    // [{key, symbol, title, subtitle}]; a divider is the key "divider".
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)

public:
    struct Option {
        QString key;      // "project", "temporary", "chat", "divider", "folder", "request"
        QString symbol;
        QString title;
        QString subtitle;
    };

    explicit CreateOptions(QObject *parent = nullptr);
    explicit CreateOptions(Session *session, QObject *parent = nullptr);

    bool compact() const { return m_compact; }
    void setCompact(bool compact);

    QList<Option> list() const;
    QStringList keys() const;
    QVariantList options() const;
    // The project a new chat would open in: the open one, else the first that is not
    // temporary; "" when there is none.
    QString target() const;

    // Runs one option: opens its sheet or the new chat.
    Q_INVOKABLE void choose(const QString &key);

signals:
    void changed();

private:
    bool m_compact = false;
};
