#include "heap.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap {

QThreadPool *documentThread()
{
    // Its thread stays: a new one would start on whichever arena is free.
    static QThreadPool pool;
    static const bool ready = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(ready)
    return &pool;
}

QThreadPool *parseThreads()
{
    static QThreadPool pool;
    static const bool ready = [] {
        // Past three, the parse of a busy space's answer gains little and takes cores from
        // the rest of the app.
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        pool.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(ready)
    return &pool;
}

void keepLargeBlocksApart()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void returnFreePages()
{
#if defined(__GLIBC__)
    documentThread()->start([] { malloc_trim(0); });
#endif
}

} // namespace heap
