#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <functional>

namespace QKeychain {
class Job;
}

// The keychain item of one account, reached through QtKeychain one job at a time: a job
// starts only after the one before it finished, so a late write can never bring back an
// item that a later delete removed. The insecure plain-file fallback is never used.
class KeychainQueue : public QObject
{
    Q_OBJECT

public:
    KeychainQueue(QString service, QString account, QObject *parent = nullptr);
    ~KeychainQueue() override;

    // `done` gets whether the item was found and read, and its data.
    void read(std::function<void(bool ok, QByteArray data)> done);
    void write(QByteArray data, std::function<void(bool ok)> done = {});
    void remove(std::function<void(bool ok)> done = {});

    bool busy() const { return m_running != nullptr || !m_waiting.isEmpty(); }

signals:
    // After every finished job, once its callback ran.
    void jobFinished();

private:
    struct Op
    {
        enum Kind { Read, Write, Remove } kind;
        QByteArray data;
        std::function<void(bool, QByteArray)> done;
    };

    void enqueue(Op op);
    void next();
    void finish(QKeychain::Job *job);

    QString m_service;
    QString m_account;
    QQueue<Op> m_waiting;
    Op m_current{Op::Read, {}, {}};
    QKeychain::Job *m_running = nullptr;
};
