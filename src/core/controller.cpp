#include "controller.h"

#include "session.h"

Controller::Controller(QObject *parent) : QObject(parent) {}

Controller::Controller(Session *session, QObject *parent)
    : QObject(parent), m_session(session), m_explicit(session != nullptr)
{
}

Controller::~Controller() = default;

Session *Controller::session() const
{
    // A controller made by QML gets the app's session; one a test built keeps its own, and
    // reads null once that one is gone rather than falling back to another.
    return m_explicit ? m_session.data() : Session::instance();
}

void Controller::setSession(Session *session)
{
    if (Session *previous = this->session())
        disconnect(previous, nullptr, this, nullptr);
    m_session = session;
    m_explicit = session != nullptr;
}

QString Controller::l(const char *zh, const char *en) const
{
    const Session *s = session();
    return s ? s->l(QString::fromUtf8(zh), QString::fromUtf8(en)) : QString::fromUtf8(en);
}
