/*
 * Holds two helpers that share no state: a test on a parsed URL and a replacement of the
 * clipboard's text.
 */
#include "linkcheck.h"

#include <QClipboard>
#include <QGuiApplication>

bool lvBrowserLink(const QUrl &url)
{
    // QUrl lower-cases the scheme; userInfo() is not null for "https://@host".
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty()
        && url.userInfo().isNull() && url.userName().isNull() && url.password().isNull();
}

void copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}
