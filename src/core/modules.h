#pragma once

namespace lumvark {
// Links the app's static QML modules in; call once before loading any view.
void importModules();
}
