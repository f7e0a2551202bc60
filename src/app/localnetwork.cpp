/*
 * Supplies QML engines with network managers that test each request's URL before it is sent.
 * createRequest() asks allowed(), which decides by scheme and, for file URLs, by location under
 * the application directory.
 */
#include "localnetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlEngine>

namespace {

class LocalAccess : public QNetworkAccessManager
{
public:
    LocalAccess(QString appDir, QObject *parent)
        : QNetworkAccessManager(parent), m_appDir(std::move(appDir))
    {
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *data) override
    {
        if (LocalNetwork::allowed(request.url(), m_appDir))
            return QNetworkAccessManager::createRequest(op, request, data);
        // A scheme nothing handles: the reply fails at once with ProtocolUnknownError.
        QNetworkRequest refused(QUrl(QStringLiteral("refused:")));
        // The body is dropped as well, and the caller still gets a real reply object that reports
        // an error.
        return QNetworkAccessManager::createRequest(op, refused, nullptr);
    }

private:
    QString m_appDir;
};

} // namespace

QNetworkAccessManager *LocalNetwork::create(QObject *parent)
{
    return new LocalAccess(QCoreApplication::applicationDirPath(), parent);
}

bool LocalNetwork::allowed(const QUrl &url, const QString &appDir)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("image"))
        return true;
    // An empty appDir would make the prefix below a bare "/", which matches every absolute path.
    if (scheme != QLatin1String("file") || !url.host().isEmpty() || appDir.isEmpty())
        return false;
    // Clean both paths so "app/../../etc" cannot step outside.
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QString root = QDir::cleanPath(appDir);
    // The added slash keeps out siblings: for /opt/app, /opt/app/a.png passes and
    // /opt/application/a.png does not.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

void LocalNetwork::install(QQmlEngine *engine)
{
    static LocalNetwork factory;
    engine->setNetworkAccessManagerFactory(&factory);
}
