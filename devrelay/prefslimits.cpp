/*
 * Measures how deeply JSON nests and how large it is when written compactly, to decide whether
 * preferences may be stored.
 */
#include "prefslimits.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace devrelay {

// Scalars count 0 and each container adds 1 to its deepest element: {"a":{"b":1}} gives 2, an
// empty object 1.
int nestingDepth(const QJsonValue &value)
{
    int inner = 0;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            inner = std::max(inner, nestingDepth(it.value()));
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            inner = std::max(inner, nestingDepth(element));
    } else {
        return 0;
    }
    return inner + 1;
}

bool prefsWithinLimits(const QJsonObject &prefs)
{
    // Both limits are inclusive, and the size is in UTF-8 bytes, not characters.
    return nestingDepth(prefs) <= kMaxPrefsDepth
           && QJsonDocument(prefs).toJson(QJsonDocument::Compact).size() <= kMaxPrefsBytes;
}

} // namespace devrelay
