#pragma once

#include "lifetime.h"

#include <QObject>
#include <QPointer>
#include <initializer_list>

class Session;

// Base of every controller behind a view: it holds the session through a QPointer (the app's
// one unless a test passes another), owns the lifetime its coroutines await through, and can
// relay chosen session signals as its own change signal. Controllers call Session's
// operations; they never add members to it.
class Controller : public QObject
{
    Q_OBJECT

public:
    explicit Controller(QObject *parent = nullptr);
    Controller(Session *session, QObject *parent);
    ~Controller() override;

    Session *session() const;
    // Binds another session (tests); drops every connection from the previous one to this.
    // Controllers that follow session signals re-follow after calling it.
    void setSession(Session *session);

protected:
    const Lifetime &lifetime() const { return m_lifetime; }
    // Ends this controller's tasks early (a view going away before the object does).
    void close() { m_lifetime.close(); }

    using SessionSignal = void (Session::*)();
    template<typename Derived>
    void follow(void (Derived::*changed)(), std::initializer_list<SessionSignal> signals_)
    {
        if (Session *s = session())
            for (SessionSignal signal : signals_)
                connect(s, signal, static_cast<Derived *>(this), changed);
    }
    // The Chinese or English text by the session's language.
    QString l(const char *zh, const char *en) const;

private:
    QPointer<Session> m_session;
    bool m_explicit = false;
    Lifetime m_lifetime;
};
