/*
 * Posts a JSON object to the loopback relay named by LUMVARK_ORIGIN and waits for the answer in a
 * local event loop, so the caller gets a plain bool. Without a matching origin nothing is sent and
 * the result is true.
 */
#include "commands.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

bool reportConfigured(const QJsonObject &report)
{
    // Only a relay on this machine, as the app itself accepts it.
    static const QRegularExpression loopback(QStringLiteral("^http://127\\.0\\.0\\.1:\\d{2,5}$"));
    const QString origin = qEnvironmentVariable("LUMVARK_ORIGIN");
    if (!loopback.match(origin).hasMatch())
        return true;

    QNetworkAccessManager network;
    // A redirect is not followed, so it fails the check for status 200 below.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(QUrl(origin + QStringLiteral("/api/_host/configure")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Lumvark", "1");
    request.setTransferTimeout(5000);
    QNetworkReply *reply = network.post(request, QJsonDocument(report).toJson(QJsonDocument::Compact));
    // A stalled transfer is aborted after 5000 ms, which also emits finished and lets exec()
    // return.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool taken = reply->error() == QNetworkReply::NoError
                    && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    reply->deleteLater();
    return taken;
}
