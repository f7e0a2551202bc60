#pragma once

#include <QString>

// The first `count` characters of `text` as a person sees them (grapheme clusters).
QString firstCharacters(const QString &text, int count);
