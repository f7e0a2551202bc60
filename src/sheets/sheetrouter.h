#pragma once

#include "core/controller.h"
#include "sheetkey.h"

#include <QQmlEngine>

// Which view the sheet shows for its key, and the sheet's title. The key is fixed for the
// router's life: every new key builds a new sheet.
class SheetRouter : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QString action READ action NOTIFY keyChanged)
    Q_PROPERTY(QString target READ target NOTIFY keyChanged)
    // "project" (the new-project form), "bind" (the binding form) or "form" (a form panel).
    Q_PROPERTY(QString route READ route NOTIFY keyChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)

public:
    explicit SheetRouter(QObject *parent = nullptr);
    SheetRouter(Session *session, QObject *parent);

    QString key() const { return m_key; }
    void setKey(const QString &key);
    QString action() const { return m_parsed.action; }
    QString target() const { return m_parsed.target; }
    QString route() const;
    QString title() const;

    static QString routeOf(const QString &action);

signals:
    void keyChanged();
    void textsChanged();

private:
    QString m_key;
    SheetKey m_parsed;
};
