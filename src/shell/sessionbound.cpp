/*
 * Falls back to the shared Session instance when none was given, and to the English text when
 * there is no session.
 */
#include "sessionbound.h"

#include "core/session.h"

SessionBound::SessionBound(Session *session, QObject *parent) : QObject(parent), m_session(session) {}

Session *SessionBound::session() const { return m_session ? m_session : Session::instance(); }

QString SessionBound::l(const char *zh, const char *en) const
{
    const Session *s = session();
    return s ? s->l(QString::fromUtf8(zh), QString::fromUtf8(en)) : QString::fromUtf8(en);
}
