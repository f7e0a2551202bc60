#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// Whether a URL may be handed to the browser: http or https (any case), a host, and no user
// or password, not even an empty one ("https://@host").
bool lvBrowserLink(const QUrl &url);

// `text` as rich text in which every web link that passes lvBrowserLink is an anchor. Every
// piece of the text is escaped, so markup in it shows literally and loads nothing.
QString linkedText(const QString &text);

// Links for views:
//   Links.browserLink(url)             the rule above
//   Links.linkedText(text)             the rich text above
//   TextEdit { onLinkActivated: (link) => Links.open(link) }   checks again, then opens
class Links : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool browserLink(const QString &url) const { return lvBrowserLink(QUrl(url)); }
    Q_INVOKABLE QString linkedText(const QString &text) const { return ::linkedText(text); }
    // Opens the link in the browser when it passes the rule; false when it was refused.
    Q_INVOKABLE bool open(const QString &url) const;
};
