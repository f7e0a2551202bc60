/*
 * Reads local files and turns them into attachment records, either in the calling thread or in the
 * global thread pool. Each file goes through the bounded reader and then attachment::material(),
 * together with the records gathered so far. The first failure abandons the batch, and the pool
 * variant carries the exception back to the awaiting coroutine.
 */
#include "stager.h"

#include "attachment.h"
#include "fault.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QScopeGuard>
#include <QThreadPool>
#include <QCoroFuture>
#include <cerrno>
#include <memory>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void refuse() { throw Fault(QStringLiteral("file")); }
[[noreturn]] void failed(int code) { throw std::system_error(code, std::generic_category()); }

struct Outcome
{
    Items records;
    std::exception_ptr error;
};

} // namespace

QByteArray Stager::readFile(const QString &path, qint64 limit)
{
    // One byte past the limit tells a file that grew since its size was read.
    const qsizetype cap = qsizetype(limit) + 1;
    // With a limit of 10 the buffer takes 11 bytes: a file of 10 ends at 10 and passes, one that
    // yields an 11th is refused.
    QByteArray data(cap, Qt::Uninitialized);
    qsizetype got = 0;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat before = {};
    if (::stat(native.constData(), &before) != 0)
        failed(errno);
    if (!S_ISREG(before.st_mode) || before.st_size > limit)
        refuse();
    // Non-blocking, in case the path was swapped for a FIFO after the check above.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        failed(errno);
    // Closes the descriptor on every way out from here, the throwing ones included.
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0)
        failed(errno);
    // Device and inode must match the first check, which shows that the opened file is the one
    // whose type and size were looked at.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        refuse();
    while (got < cap) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(cap - got));
        if (n < 0) {
            // A signal interrupted the read before data came, so it is simply tried again.
            if (errno == EINTR)
                continue;
            failed(errno);
        }
        if (n == 0)
            break;
        got += n;
    }
#else
    const QFileInfo info(path);
    if (!info.exists())
        failed(ENOENT);
    if (!info.isFile() || info.size() > limit)
        refuse();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failed(EACCES);
    while (got < cap) {
        const qint64 n = file.read(data.data() + got, cap - got);
        if (n < 0)
            failed(EIO);
        if (n == 0)
            break;
        got += n;
    }
#endif
    if (got > limit)
        refuse();
    data.truncate(got);
    // The buffer was allocated for the full limit, so a small file would otherwise keep all of
    // that memory.
    data.squeeze();
    return data;
}

Items Stager::build(const QList<QUrl> &urls, const Items &existing, bool images, std::stop_token stop)
{
    // Each file is judged against the draft's records plus those made before it in this batch,
    // while only the new ones are returned.
    Items working = existing;
    Items added;
    for (const QUrl &url : urls) {
        if (stop.stop_requested())
            throw Cancelled();
        if (!url.isLocalFile())
            refuse();
        const QString path = url.toLocalFile();
        const QByteArray data = readFile(path, attachment::maxBytes);
        const Item record = attachment::material(data, QFileInfo(path).fileName(), working, images);
        working.append(record);
        added.append(record);
    }
    return added;
}

QCoro::Task<Items> Stager::buildAside(QList<QUrl> urls, Items existing, bool images, std::stop_token stop)
{
    // Shared because a QPromise can only be moved, while the lambda given to the pool has to be
    // copyable.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, urls, existing, images, stop] {
        Outcome out;
        try {
            out.records = build(urls, existing, images, stop);
        } catch (...) {
            // Caught here so that no exception leaves the pool thread; it travels as part of the
            // result.
            out.error = std::current_exception();
        }
        promise->addResult(std::move(out));
        promise->finish();
    });
    // The worker has copies of its inputs, so it does not depend on this frame while it runs.
    const Outcome out = co_await future;
    if (out.error)
        std::rethrow_exception(out.error);
    co_return out.records;
}
