#pragma once

#include <QThreadPool>
#include <utility>

// The allocator keeps the pages of a freed state document for reuse; after a large apply
// they are handed back to the system, off the GUI thread. Does nothing where the C library
// has no way to ask for it.
namespace heap {

void returnFreePages();

// For the whole process, at start: blocks of 256 KB or more are mapped on their own and go
// back to the system as soon as they are freed. glibc otherwise raises that threshold to the
// largest block freed so far (up to 32 MB): after the first large state document, the parts
// of the next ones come from the heap, and the pages they leave are kept.
void keepLargeBlocksApart();

// The one thread on which state documents are parsed and freed. glibc gives each thread
// that allocates its own arena: parsed on whichever worker of a pool was free, successive
// documents spread over many arenas, each keeping a document's worth of pages, where one
// thread reuses the pages of the document it freed last for the next.
QThreadPool *documentThread();

// The threads that parse pieces of a large answer beside the document thread: a few, and
// always the same ones, so their arenas stay few and are reused by the next answer.
QThreadPool *parseThreads();

// Drops `value` on the document thread: the last reference to a parsed state document of a
// busy space takes milliseconds to free. Only for values whose copies are safe across
// threads (Qt's implicitly shared JSON and containers).
template<typename T>
void releaseElsewhere(T &&value)
{
    documentThread()->start([held = std::forward<T>(value)] { Q_UNUSED(held) });
}

} // namespace heap
