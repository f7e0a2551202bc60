#pragma once

#include "core/controller.h"

#include <QQmlEngine>

// What the desktop says about appearance. Qt 6.4 has no colour-scheme API: the system
// palette's lightness decides.
class Appearance : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY changed)
    // The effective scheme: Session.theme, with "" following the system.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)

public:
    explicit Appearance(QObject *parent = nullptr);
    Appearance(Session *session, QObject *parent);
    bool systemDark() const;
    bool dark() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
