#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// Replaces what the clipboard holds with `text`, as plain text only.
void copyText(const QString &text);

// For views: `Clipboard.copyText(text)`.
class Clipboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void copyText(const QString &text) const { ::copyText(text); }
};
