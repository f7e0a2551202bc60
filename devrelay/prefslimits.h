#pragma once

#include <QJsonObject>

namespace devrelay {

// What the relay stores for a user must come back inside every state document, a few
// levels deeper than it was sent: preferences near a parser's nesting limit, or huge
// ones, would leave every client of that user unable to read its state.
constexpr int kMaxPrefsDepth = 16;                 // the prefs object itself is level 1
constexpr qsizetype kMaxPrefsBytes = 64 * 1024;    // compact JSON

// The nesting depth of an object or array (1 for one without nested containers).
int nestingDepth(const QJsonValue &value);
bool prefsWithinLimits(const QJsonObject &prefs);

} // namespace devrelay
