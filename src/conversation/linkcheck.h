#pragma once

#include <QString>
#include <QUrl>

// Links the browser may open: http or https (any letter case), a non-empty host, and no
// user or password (an empty one counts as present).
bool lvBrowserLink(const QUrl &url);

// Puts plain text on the system clipboard.
void copyText(const QString &text);
