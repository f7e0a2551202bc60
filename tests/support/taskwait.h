#pragma once

#include "core/fault.h"
#include "core/neterror.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs a task to its end in a nested event loop and keeps its value or its exception
// (QCoro::waitFor would hang on an exception). Gives up after `timeoutMs`; `done` is then
// false and the task may still finish later without touching the caller's stack.
template<typename T>
struct TaskOutcome
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    qint64 elapsedMs = 0;
};

struct TaskVoid
{
};

namespace taskwait_detail {

template<typename T>
QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> out, std::shared_ptr<QEventLoop *> loop)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (*loop)
        (*loop)->quit();
}

inline QCoro::Task<TaskVoid> wrap(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return TaskVoid{};
}

} // namespace taskwait_detail

template<typename T>
TaskOutcome<T> waitTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    auto out = std::make_shared<TaskOutcome<T>>();
    auto loopRef = std::make_shared<QEventLoop *>(nullptr);
    QElapsedTimer clock;
    clock.start();
    taskwait_detail::run<T>(std::move(task), out, loopRef);
    if (!out->done) {
        QEventLoop loop;
        *loopRef = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        *loopRef = nullptr;
    }
    TaskOutcome<T> copy = *out;
    copy.elapsedMs = clock.elapsed();
    return copy;
}

inline TaskOutcome<TaskVoid> waitDone(QCoro::Task<> task, int timeoutMs = 30000)
{
    return waitTask<TaskVoid>(taskwait_detail::wrap(std::move(task)), timeoutMs);
}

// What a failed request threw, as a short word for test tables: "" (no error),
// "fault:<key>", "timeout", "transport", "parse", "cancelled" or "other".
inline QString errorName(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Fault &fault) {
        return QStringLiteral("fault:") + fault.key;
    } catch (const TransportError &transport) {
        return transport.timedOut ? QStringLiteral("timeout") : QStringLiteral("transport");
    } catch (const ParseError &) {
        return QStringLiteral("parse");
    } catch (const Cancelled &) {
        return QStringLiteral("cancelled");
    } catch (...) {
        return QStringLiteral("other");
    }
}
