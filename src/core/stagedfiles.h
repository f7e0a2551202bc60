#pragma once

#include "item.h"

#include <QString>

// The content of every record the drafts hold, by record id, for the views that show it
// (thumbnails and previews decode it on their own threads). A draft registers its list on
// each change and withdraws it when it goes away. Thread-safe.
class StagedFiles
{
public:
    // Replaces what `owner` holds with `records`.
    static void hold(const void *owner, const Items &records);
    static void release(const void *owner);
    // The record with that id, or an empty Item.
    static Item find(const QString &id);
};
