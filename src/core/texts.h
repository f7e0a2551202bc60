#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The app's two-language texts for views. The language is an argument, so a binding such as
//   text: Texts.l(Session.lang, "设置", "Settings")
// depends on Session.lang like on any other property, and the tools can compile it.
class Texts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `zh` for the language "zh", `en` for any other.
    static QString pick(const QString &lang, const QString &zh, const QString &en)
    {
        return lang == QLatin1String("zh") ? zh : en;
    }
    // "3 台" in Chinese; "3 Macs", "1 Mac" in English.
    static QString count(const QString &lang, qint64 n, const QString &unit, const QString &noun);

    Q_INVOKABLE QString l(const QString &lang, const QString &zh, const QString &en) const
    {
        return pick(lang, zh, en);
    }
    Q_INVOKABLE QString quantity(const QString &lang, double n, const QString &unit,
                                 const QString &noun) const
    {
        return count(lang, qint64(n), unit, noun);
    }
};
