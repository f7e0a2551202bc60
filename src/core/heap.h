#pragma once

#include <QThreadPool>
#include <utility>

// The allocator keeps the pages of a freed state document for reuse; after a large apply
// they are handed back to the system, off the GUI thread. Does nothing where the C library
// has no way to ask for it.
namespace heap {

void returnFreePages();

// Drops `value` on a worker: the last reference to a parsed state document of a busy space
// takes milliseconds to free. Only for values whose copies are safe across threads (Qt's
// implicitly shared JSON and containers).
template<typename T>
void releaseElsewhere(T &&value)
{
    QThreadPool::globalInstance()->start([held = std::forward<T>(value)] { Q_UNUSED(held) });
}

} // namespace heap
