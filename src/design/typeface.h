#pragma once

#include <QStringList>

// The app's typeface: Inter, which has real medium (500) and semibold (600) weights, with
// Noto Sans CJK SC for Chinese. Both come from the system's font packages.
namespace Typeface {
// The family list, Inter first.
QStringList families();
// Makes it every view's default; call after the application object exists and before the
// first view loads. False (and the platform's font stays) when Inter is not installed.
bool apply();
}
