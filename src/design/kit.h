#pragma once

#include <QObject>
#include <QQmlEngine>

// Small shared settings of the kit. `TextField { inputMethodHints: Kit.mail }` marks an
// e-mail address field.
class Kit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int mail READ mail CONSTANT)

public:
    using QObject::QObject;
    static int mail() { return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText; }
};
