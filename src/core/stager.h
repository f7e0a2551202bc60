#pragma once

#include "item.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>
#include <stop_token>

// Turns the files of one batch into attachment records, all or nothing. Reading, decoding
// and re-encoding run on a worker thread so that a window never waits for a disk or a large
// image; the caller's draft publishes the result. A platform failure (a missing file, a read
// error) is thrown as std::system_error, every rule as Fault("file").
class Stager
{
public:
    // Reads a regular file whole, refusing anything else (a folder, a FIFO, a device) before
    // it could block, and refusing a file longer than the byte limit even when it grew after
    // its size was checked. `limit` is the byte limit.
    static QByteArray readFile(const QString &path, qint64 limit);

    // The records of the batch, on the calling thread; `existing` are the draft's records.
    // Stops with Cancelled between files once `stop` is requested.
    static Items build(const QList<QUrl> &urls, const Items &existing, bool images,
                       std::stop_token stop = {});

    // build() on a worker thread; resumes on the caller's thread.
    static QCoro::Task<Items> buildAside(QList<QUrl> urls, Items existing, bool images,
                                         std::stop_token stop);
};
