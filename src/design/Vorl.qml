import QtQuick

// The breathing brand backdrop (placeholder until the design kit lands).
Item {
}
