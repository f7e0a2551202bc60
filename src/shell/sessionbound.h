#pragma once

#include <QObject>
#include <initializer_list>

class Session;

// Base of the shell's small controllers: the session they read (the app's one unless a
// test gives another), its texts, and a `changed` signal raised on the session's changes.
class SessionBound : public QObject
{
public:
    explicit SessionBound(Session *session, QObject *parent = nullptr);

protected:
    using SessionSignal = void (Session::*)();
    // Connects each of the session's signals to `changed` of the derived object.
    template<typename Derived>
    void follow(void (Derived::*changed)(), std::initializer_list<SessionSignal> signals_)
    {
        if (Session *s = session())
            for (SessionSignal signal : signals_)
                connect(s, signal, static_cast<Derived *>(this), changed);
    }
    Session *session() const;
    QString l(const char *zh, const char *en) const;

private:
    Session *m_session = nullptr;
};
