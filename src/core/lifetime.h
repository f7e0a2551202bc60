#pragma once

#include "fault.h"

#include <QCoroTask>
#include <memory>
#include <stop_token>
#include <type_traits>

// The one guard for coroutines. An owner keeps a Lifetime as a member; its tasks await
// through it (`co_await lifetime()(work())`) and resume only while the owner is alive and not
// closing, else they end with Cancelled. Closing also triggers the stop token, so requests,
// keychain jobs and host runs that took the token are aborted instead of left in flight.
class Lifetime
{
    struct State
    {
        bool open = true;
        std::stop_source stop;
    };

public:
    // What a coroutine keeps across its awaits instead of `this`.
    class Ticket
    {
    public:
        bool live() const { return m_state && m_state->open; }
        void check() const
        {
            if (!live())
                throw Cancelled();
        }
        std::stop_token token() const { return m_state ? m_state->stop.get_token() : std::stop_token(); }

    private:
        friend class Lifetime;
        explicit Ticket(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    Lifetime() = default;
    ~Lifetime() { close(); }
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    // Ends every guarded task: work in flight is stopped and nothing resumes past its await.
    void close()
    {
        if (!m_state->open)
            return;
        m_state->open = false;
        m_state->stop.request_stop();
    }
    bool closing() const { return !m_state->open; }
    std::stop_token token() const { return m_state->stop.get_token(); }
    Ticket ticket() const { return Ticket(m_state); }

    // Awaits `task`, then throws Cancelled when the owner closed meanwhile. A failure passes
    // through unchanged (a caller may still want it): a handler that touches the owner checks
    // its ticket first.
    template<typename T>
    QCoro::Task<T> operator()(QCoro::Task<T> task) const
    {
        return guarded(ticket(), std::move(task));
    }

private:
    template<typename T>
    static QCoro::Task<T> guarded(Ticket ticket, QCoro::Task<T> task)
    {
        ticket.check();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            ticket.check();
        } else {
            T value = co_await std::move(task);
            ticket.check();
            co_return value;
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
