#pragma once

#include "core/item.h"

#include <QStringList>

// The ids of `items`, in their order.
inline QStringList ids(const Items &items)
{
    QStringList out;
    out.reserve(items.size());
    for (const Item &item : items)
        out.append(item.id());
    return out;
}
