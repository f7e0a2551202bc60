// Anchor of lumvark_core; the generated file beside it imports every QML module.
