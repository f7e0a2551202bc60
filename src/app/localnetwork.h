#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QUrl>

class QQmlEngine;

// The views' network: they load only the app's own files. A remote URL that reached a view
// anyway (an image hidden in a title written as markup, say) is refused before a byte
// leaves the machine; images come from the app's image providers, which use no network.
class LocalNetwork : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;

    // qrc:, image: and file: inside `appDir`; nothing else.
    static bool allowed(const QUrl &url, const QString &appDir);
    // Gives `engine` this network (one factory for the process; engines do not own it).
    static void install(QQmlEngine *engine);
};
