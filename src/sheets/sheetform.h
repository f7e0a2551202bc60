#pragma once

#include "core/controller.h"
#include "sheetkey.h"

#include <QJsonObject>
#include <QQmlEngine>

// One of the sheet's small forms (create a team, join, invite, request access, approve a
// request, replace a member's access): its texts by action, its input and scope, and the
// one request it posts. The key is fixed for the form's life.
class SheetForm : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    Q_PROPERTY(QString action READ action NOTIFY changed)
    Q_PROPERTY(QString target READ target NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString input READ input NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(int limit READ limit NOTIFY changed)
    Q_PROPERTY(QString limitText READ limitText NOTIFY changed)
    Q_PROPERTY(bool hasScope READ hasScope NOTIFY changed)
    Q_PROPERTY(bool mail READ mail NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(bool tooLong READ tooLong NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)

public:
    explicit SheetForm(QObject *parent = nullptr);
    SheetForm(Session *session, QObject *parent);

    QString key() const { return m_key; }
    void setKey(const QString &key);
    QString action() const { return m_parsed.action; }
    QString target() const { return m_parsed.target; }

    QString title() const;
    QString symbol() const;
    QString input() const;
    QString hint() const;
    int limit() const;
    QString limitText() const;
    bool hasScope() const;
    bool mail() const { return m_parsed.action == QLatin1String("invite"); }
    QString buttonLabel() const;

    QString value() const { return m_value; }
    void setValue(const QString &value);
    QString scope() const { return m_scope; }
    void setScope(const QString &scope);
    QString code() const { return m_code; }
    bool working() const { return m_working; }

    // The input as it is checked and sent: white space and line breaks cut at both ends.
    QString trimmed() const { return m_value.trimmed(); }
    bool tooLong() const;
    bool valid() const;
    // The service path and the seven keys the form posts (the session adds "s").
    QString path() const;
    QJsonObject body() const;

    // Posts the form's request; does nothing unless valid and no code is shown.
    Q_INVOKABLE void submit();
    // Return in the form: copies a shown code, else submits.
    Q_INVOKABLE void returnKey();
    // Puts the shown code on the clipboard and says so.
    Q_INVOKABLE void copyCode();

signals:
    void changed();

private:
    QCoro::Task<> send(QString path, QJsonObject body);
    void setWorking(bool working);
    void setCode(const QString &code);
    // Empties the session's sheet only while it is still this form's sheet.
    void closeOwnSheet();

    QString m_key;
    SheetKey m_parsed;
    QString m_value;
    QString m_scope = QStringLiteral("*");
    QString m_code;
    bool m_working = false;
    // The sheet moved to another key since this form was built: it is no longer ours to close.
    bool m_sheetLeft = false;
};
