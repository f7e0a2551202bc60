#pragma once

#include <QColor>
#include <QJsonObject>
#include <QStringList>

class Session;

// What the transcript page is handed, read straight from the state document's JSON.
namespace transcriptinfo {

// The eight strings whose change means the page may show something new: the open chat,
// the project title, the document's chat and revision, the language, the reader, the
// scheme and the accent index.
QStringList signature(const Session &session, bool light);

// The 13-key object the page's update() receives.
QJsonObject build(const Session &session, bool light);

// "#rrggbb" of the sRGB components, each scaled to 255 and truncated.
QString accentText(const QColor &color);

} // namespace transcriptinfo
