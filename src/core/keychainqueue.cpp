/*
 * Turns read, write and remove calls into queued operations and runs them against the keychain in
 * the order they came. enqueue() calls next() when nothing is running; next() starts a QtKeychain
 * job, whose finished signal leads to finish(), which reports the result and calls next() again. A
 * failed operation gives its callback false and does not hold up those behind it.
 */
#include "keychainqueue.h"

#include <qt6keychain/keychain.h>

KeychainQueue::KeychainQueue(QString service, QString account, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_account(std::move(account))
{
}

KeychainQueue::~KeychainQueue()
{
    // A job still running finishes on its own (auto-delete) but must not call back into us.
    if (m_running)
        m_running->disconnect(this);
}

void KeychainQueue::read(std::function<void(bool, QByteArray)> done)
{
    enqueue({Op::Read, {}, std::move(done)});
}

void KeychainQueue::write(QByteArray data, std::function<void(bool)> done)
{
    enqueue({Op::Write, std::move(data), [done = std::move(done)](bool ok, const QByteArray &) {
                 // The wrapper itself is never empty, so finish() calls it even when the caller
                 // gave no callback.
                 if (done)
                     done(ok);
             }});
}

void KeychainQueue::remove(std::function<void(bool)> done)
{
    enqueue({Op::Remove, {}, [done = std::move(done)](bool ok, const QByteArray &) {
                 if (done)
                     done(ok);
             }});
}

void KeychainQueue::enqueue(Op op)
{
    m_waiting.enqueue(std::move(op));
    if (!m_running)
        next();
}

void KeychainQueue::next()
{
    if (m_running || m_waiting.isEmpty())
        return;
    m_current = m_waiting.dequeue();
    QKeychain::Job *job = nullptr;
    switch (m_current.kind) {
    case Op::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Op::Write: {
        auto *write = new QKeychain::WritePasswordJob(m_service);
        write->setBinaryData(m_current.data);
        job = write;
        break;
    }
    case Op::Remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    job->setKey(m_account);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    m_running = job;
    connect(job, &QKeychain::Job::finished, this, &KeychainQueue::finish);
    job->start();
}

void KeychainQueue::finish(QKeychain::Job *job)
{
    if (job != m_running)
        return;
    // Cleared before the callback: an operation queued from there can start the next job at once,
    // and the next() below then returns early.
    m_running = nullptr;
    const bool ok = job->error() == QKeychain::NoError;
    QByteArray data;
    if (ok && m_current.kind == Op::Read)
        data = static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData();
    // Taken out first, because a job started from within the callback overwrites m_current.
    auto done = std::move(m_current.done);
    m_current = {Op::Read, {}, {}};
    if (done)
        done(ok, data);
    emit jobFinished();
    next();
}
